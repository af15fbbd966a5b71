/*
 * Runs the thumbnailer through the command in its desktop entry and looks at the PNG it writes.
 * ExecLine turns the entry into a shell command, Shell runs it, and ReadPicture decodes the output
 * into a size and a number of colours. A test on files that cannot be drawn expects a failing
 * status and no output file.
 */
#include "image/image.h"
#include "image/png.h"
#include "tests/cli/sample_game_test.h"
#include "tests/desktop/desktop_test_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

constexpr char EXEC_KEY[] = "Exec=";

// The thumbnailer entry's Exec line with its codes replaced as file managers replace them:
// %s the size, %i the input's path, %u its URI, %o the output's path.
std::string ExecLine(uint32_t size, const std::string& input, const std::string& output)
{
    std::string entry = DataFile("vaultpeek.thumbnailer");
    // The newline in front ties the match to the start of a line, so a key that merely ends in
    // "Exec=" is not taken.
    size_t start = entry.find(std::string("\n") + EXEC_KEY);
    if (start == std::string::npos)
        return {};
    start += 1 + std::strlen(EXEC_KEY);
    std::string line = entry.substr(start, entry.find('\n', start) - start);
    const std::pair<std::string, std::string> codes[] = {
        {"%s", std::to_string(size)}, {"%i", Quoted(input)}, {"%u", Quoted("file://" + input)}, {"%o", Quoted(output)}};
    for (const auto& [code, value] : codes) {
        // The search resumes behind the inserted value, so a code inside that value is not
        // replaced again and the loop ends.
        for (size_t at = line.find(code); at != std::string::npos; at = line.find(code, at + value.size()))
            line.replace(at, code.size(), value);
    }
    // The build's folder goes in front of PATH because the entry's command is looked up there;
    // this way the built program runs before an installed one.
    return "PATH=" + Quoted(VAULTPEEK_THUMBNAILER_FOLDER) + ":\"$PATH\" " + line;
}

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t colours = 0; // distinct pixel values
};

Picture ReadPicture(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    Image image;
    LoadError error;
    Picture picture;
    // On a failed decode the picture keeps its zeros, so the caller's size checks fail instead of
    // this function.
    if (DecodePng(LoadContext{}, "thumbnail.png", bytes.data(), static_cast<uint32_t>(bytes.size()), image, error) !=
        Decoded::Picture)
        return picture;
    std::unique_ptr<uint8_t[]> pixels = image.DecodeToArgb(0, picture.width, picture.height);
    const auto* words = reinterpret_cast<const uint32_t*>(pixels.get());
    // The set keeps each 32-bit pixel value once. One factor is widened first so that the product
    // is not computed in 32 bits.
    picture.colours = std::set<uint32_t>(words, words + size_t{picture.width} * picture.height).size();
    return picture;
}

struct ThumbnailCase {
    const char* what;
    const char* path; // in the sample game folder, or in its extracted pack000-2 folder
    uint32_t size;
    uint32_t width;
    uint32_t height;
};

// Pictures come fitted into the size with their proportions, models and maps fill it.
const ThumbnailCase CASES[] = {
    {"VTF", "materials/walls/brick.vtf", 32, 32, 32},
    {"TTH", "materials/models/crate.tth", 24, 24, 24},
    {"PNG with alpha", "images/png/landscape_rgba.png", 40, 40, 40},
    {"MDL", "extracted/models/props/barrel.mdl", 128, 128, 128},
    {"NOD", "redemption/3d/Models/statue.nod", 96, 96, 96},
    {"map", "maps/room.bsp", 128, 128, 128},
};

class ThumbnailerTest : public SampleGameTest {};

TEST_F(ThumbnailerTest, TheEntrysExecLineDrawsEachKindAsFileManagersRunIt)
{
    // The MDL case lies in this pack, so it is extracted before the loop.
    ASSERT_EQ(Shell(std::string(VAULTPEEK_CLI) + " extract " + Quoted(Game("pack002.vpk")) + " -o " +
                    Quoted(Game("extracted")) + " >/dev/null"),
              0);
    for (const ThumbnailCase& thumbnail : CASES) {
        SCOPED_TRACE(thumbnail.what);
        // The case's name becomes the file name, so "PNG with alpha" also runs the command with
        // spaces in its output path.
        std::string png = output / (std::string(thumbnail.what) + ".png");
        ASSERT_EQ(Shell(ExecLine(thumbnail.size, Game(thumbnail.path), png)), 0);
        Picture picture = ReadPicture(png);
        EXPECT_EQ(picture.width, thumbnail.width);
        EXPECT_EQ(picture.height, thumbnail.height);
        // A background with something drawn over it.
        EXPECT_GE(picture.colours, 3u) << "a blank thumbnail";
    }
}

TEST_F(ThumbnailerTest, AFileThatCannotBeDrawnGivesAFailureAndNoFile)
{
    // An archive, a file that does not exist and a folder: three different ways for an input to
    // have no picture.
    const char* undrawable[] = {"data.zip", "materials/walls/missing.vtf", "maps"};
    for (const char* path : undrawable) {
        SCOPED_TRACE(path);
        std::string png = output / "none.png";
        EXPECT_NE(Shell(ExecLine(128, Game(path), png) + " 2>/dev/null"), 0);
        EXPECT_FALSE(std::filesystem::exists(png));
    }
    // The map is one that is drawn at size 128 above, so the size of 0 alone causes the failure,
    // and it has a status of its own, 2.
    EXPECT_EQ(Shell(ExecLine(0, Game("maps/room.bsp"), output / "none.png") + " 2>/dev/null"), 2);
}

} // namespace
