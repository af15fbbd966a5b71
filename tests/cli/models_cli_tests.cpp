/*
 * Tests convert, info and render on models and textures of the sample game, running the command
 * line and then reading back what it wrote. Exported files are checked by their text and by bytes
 * at worked-out offsets. Rendered PNG files are decoded into a Picture and reduced to shares of
 * background, blue and orange, so that the checks hold without a reference image. Tests that draw
 * are skipped where no OpenGL context can be made, and that check has to come before the one on
 * the exit status.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/cli/sample_game_test.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char SAMPLE_MODEL[] = "pack001.vpk/models/sample/crate.mdl";
constexpr char NO_CONTEXT[] = "no OpenGL context";

class ModelsCliTest : public SampleGameTest {
protected:
    bool Exists(const std::string& name) const { return std::filesystem::exists(output / name); }
};

// Rows lie top down without padding, three bytes to a pixel, so rgb holds width * height * 3
// bytes. A picture that could not be read keeps a width and height of 0.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;

    // There is no bounds check, so callers assert the size first. In a picture 256 wide, At(128,
    // 128) points at byte (128 * 256 + 128) * 3 = 98688. The pointer is good only as long as the
    // picture is.
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[(size_t{y} * width + x) * 3]; }
};

// Failure is reported by an empty picture and not by an exception; the size assertions in the
// tests turn it into a test failure before a pixel is touched.
Picture ReadPng(const std::string& path)
{
    Picture picture;
    png_image image;
    // libpng's simplified reader requires a zeroed structure with its version set before the first
    // call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // Beginning the read fills in the file's own format. The wanted one must replace it before
    // PNG_IMAGE_SIZE, which works out the buffer from it, and before the pixels are read.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows packed without gaps, which is the layout At counts on.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return picture;
    picture = {image.width, image.height, std::move(rgb)};
    return picture;
}

// Shares of the picture's pixels: the background of the thumbnail camera, and the two colours
// of the sample crate's textures, whatever the light.
struct Coverage {
    double background = 0;
    double blue = 0;
    double orange = 0;
};

// Puts a pixel in at most one class, testing for background first; one that fits none, such as a
// dark edge, is left out, so the shares may add up to less than 1. For example, 40, 100, 210 is
// blue, because 210 is above both 40 + 60 and 100. An empty picture gives 0 for each share, as the
// loops do not run.
Coverage Measure(const Picture& picture)
{
    Coverage coverage;
    double total = static_cast<double>(picture.width) * picture.height;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.At(x, y);
            int r = p[0], g = p[1], b = p[2];
            // 0xCE is 206, so each channel may lie from 204 to 208, which leaves room for rounding
            // while drawing.
            if (std::abs(r - 0xCE) <= 2 && std::abs(g - 0xCE) <= 2 && std::abs(b - 0xCE) <= 2)
                coverage.background += 1 / total;
            else if (b > r + 60 && b > g)
                coverage.blue += 1 / total;
            else if (r > b + 60 && r > g && g > b)
                coverage.orange += 1 / total;
        }
    }
    return coverage;
}

} // namespace

TEST_F(ModelsCliTest, AModelBecomesAnXFileWithItsTexturesBeside)
{
    CliRun run = RunCliWith({"convert", Game(SAMPLE_MODEL), "-o", output.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1 written, 0 failed\n");
    std::vector<uint8_t> x = ReadBytes(output / "crate.x");
    // An assertion and not an expectation, because the next line takes 16 bytes from the start
    // without looking at the length.
    ASSERT_GT(x.size(), 3111u);
    EXPECT_EQ(std::string(x.begin(), x.begin() + 16), "xof 0303txt 0032");
    std::string text(x.begin(), x.end());
    EXPECT_NE(text.find("\"crate_wood.tga\";"), std::string::npos);
    EXPECT_NE(text.find("\"crate_metal.tga\";"), std::string::npos);
    std::vector<uint8_t> wood = ReadBytes(output / "crate_wood.tga");
    // An 18-byte TGA header and 32 * 32 pixels of 4 bytes make 4114 bytes; the offsets below rely
    // on this size.
    ASSERT_EQ(wood.size(), 18u + 32 * 32 * 4);
    // Rows are stored bottom up; the bottom row is a seam, darker, the one above it is not.
    EXPECT_EQ(wood[18], 20);
    // A row takes 32 * 4 = 128 bytes, so byte 146 begins the second stored row and byte 148 is the
    // red of its first pixel.
    EXPECT_EQ(wood[18 + 32 * 4], 40);
    EXPECT_EQ(wood[18 + 32 * 4 + 2], 200) << "blue, green, red of the wood";
    EXPECT_TRUE(Exists("crate_metal.tga"));
}

TEST_F(ModelsCliTest, ToChoosesOneKindAndWithoutItEveryFileBecomesWhatItCan)
{
    struct Case {
        std::vector<std::string> options;
        bool model;
        bool texture;
    };
    const Case cases[] = {
        {{"--to", "x"}, true, false},
        {{"--to", "tga"}, false, true},
        {{}, true, true},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, or files left by one case would hide what the next fails
        // to write or should not write.
        TempFolder out;
        std::vector<std::string> arguments = {"convert", Game("pack001.vpk"), "-o", out.Path()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        CliRun run = RunCliWith(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(std::filesystem::exists(out / "models/sample/crate.x"), c.model) << run.out;
        // This copy of the texture is written along with the model, so it follows c.model even
        // with "--to tga". The file of the same name under materials comes from converting the
        // texture itself and follows c.texture.
        EXPECT_EQ(std::filesystem::exists(out / "models/sample/crate_wood.tga"), c.model) << run.out;
        EXPECT_EQ(std::filesystem::exists(out / "materials/models/sample/crate_wood.tga"), c.texture) << run.out;
    }
}

TEST_F(ModelsCliTest, ASkinnedModelKeepsItsLastAnimation)
{
    CliRun run = RunCliWith(
        {"convert", Game("doom3/base/pak000.pk4/models/md5/characters/sentry/sentry.md5mesh"), "-o", output.Path()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> x = ReadBytes(output / "sentry.x");
    std::string text(x.begin(), x.end());
    EXPECT_NE(text.find("\r\nAnimationSet wave\r\n{"), std::string::npos) << "three animations: the last";
    EXPECT_NE(text.find("SkinWeights"), std::string::npos);
}

TEST_F(ModelsCliTest, AModelThatDoesNotLoadIsAFailure)
{
    output.Write("in/broken.mdl", Bytes("IDST but nothing else"));
    CliRun run = RunCliWith({"convert", output / "in/broken.mdl", "-o", output / "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "0 written, 1 failed\n");
    EXPECT_FALSE(Exists("out/broken.x"));
}

TEST_F(ModelsCliTest, InfoTellsWhatAModelHolds)
{
    CliRun run = RunCliWith({"info", Game(SAMPLE_MODEL)});
    EXPECT_EQ(run.status, 0) << run.err;
    // Materials are reported with the full path of the texture found for them, so the expected
    // text is built from the game's own folder. Materials 1 and 3 share a texture and are still
    // listed separately.
    std::string textures = Game("pack001.vpk/materials/models/sample/");
    EXPECT_EQ(run.out, "path: " + Game(SAMPLE_MODEL) +
                           "\ndescription: Bloodlines Model\ntype: model\nformat: Bloodlines MDL\nname: sample/crate\n"
                           "meshes: 1\nvertices: 24\ntriangles: 12\nmaterials: 3\n"
                           "material 1: texture " + textures + "crate_wood.tth\n"
                           "material 2: texture " + textures + "crate_metal.tth\n"
                           "material 3: texture " + textures + "crate_wood.tth\n"
                           "skeleton: none\n");

    output.Write("broken.mdl", Bytes("IDST"));
    run = RunCliWith({"info", output / "broken.mdl"});
    EXPECT_EQ(run.status, 1);
    // The match ends at "Assimp: " so that the test does not depend on the library's wording of
    // the reason. The format is still named although loading failed.
    EXPECT_NE(run.out.find("type: model\nformat: Quake or Half-Life MDL\nloader: loaded through Assimp (MDL importer)\n"
                           "state: the model cannot be loaded\nreason: Assimp: "),
              std::string::npos)
        << run.out;
}

TEST_F(ModelsCliTest, RenderDrawsTheModelWithTheThumbnailCamera)
{
    CliRun run = RunCliWith({"render", Game(SAMPLE_MODEL), "-o", output / "crate.png"});
    if (run.err.find(NO_CONTEXT) != std::string::npos)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = ReadPng(output / "crate.png");
    // Without --size the picture is 256 pixels square. These two assertions also guard the At call
    // below against a PNG that could not be read.
    ASSERT_EQ(picture.width, 256u);
    ASSERT_EQ(picture.height, 256u);
    Coverage coverage = Measure(picture);
    EXPECT_GT(coverage.background, 0.02) << "the crate is narrower than the view";
    EXPECT_LT(coverage.background, 0.4);
    EXPECT_GT(coverage.blue, 0.4) << "the metal side faces the camera";
    EXPECT_GT(coverage.orange, 0.05) << "a wooden side shows to its left";
    const uint8_t* centre = picture.At(128, 128);
    EXPECT_GT(centre[2], centre[0] + 60);

    run = RunCliWith({"render", Game(SAMPLE_MODEL), "-o", output / "turned.png", "--size", "64", "--yaw", "45"});
    ASSERT_EQ(run.status, 0) << run.err;
    Picture turned = ReadPng(output / "turned.png");
    ASSERT_EQ(turned.width, 64u);
    Coverage side = Measure(turned);
    // Shares do not depend on the picture's size, so the 64-pixel picture can be compared with the
    // 256-pixel one directly.
    EXPECT_GT(side.orange, coverage.orange + 0.1) << "turned the other way, the wood comes round";
}

TEST_F(ModelsCliTest, RenderDrawsATextureAsTheFlatPreview)
{
    CliRun run = RunCliWith({"render", Game("pack001.vpk/materials/models/sample/crate_metal.tth"), "-o",
                             output / "metal.png", "--size", "32"});
    if (run.err.find(NO_CONTEXT) != std::string::npos)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = ReadPng(output / "metal.png");
    ASSERT_EQ(picture.width, 32u);
    // A texel a little inside the corner; the tolerance of 2 allows for rounding on the way
    // through the renderer.
    const uint8_t* texel = picture.At(3, 3);
    EXPECT_NEAR(texel[0], 40, 2);
    EXPECT_NEAR(texel[1], 100, 2);
    EXPECT_NEAR(texel[2], 210, 2);
    // Comparing with exactly 0.0 is sound here: the share starts at 0 and changes only when a
    // pixel is counted, so a single background pixel would show.
    EXPECT_EQ(Measure(picture).background, 0.0) << "a square picture fills the view";
}

TEST_F(ModelsCliTest, RenderRefusesWhatItCannotDraw)
{
    output.Write("notes.txt", Bytes("text"));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    // Status 2 stands for a command line that cannot be carried out as given, a missing input
    // included; status 1 for an input that was found but could not be drawn or saved.
    const Case cases[] = {
        {{"render", Game(SAMPLE_MODEL)}, 2, "usage: vaultpeek-cli render"},
        {{"render", Game(SAMPLE_MODEL), "-o", output / "a.png", "--size", "5"}, 2, "usage: vaultpeek-cli render"},
        {{"render", Game(SAMPLE_MODEL), "-o", output / "a.png", "--yaw", "left"}, 2, "usage: vaultpeek-cli render"},
        {{"render", output / "missing.mdl", "-o", output / "a.png"}, 2, "no such file or folder"},
        {{"render", output / "notes.txt", "-o", output / "a.png"}, 1, "not a texture, model or map"},
        {{"render", Game(SAMPLE_MODEL), "-o", output / "a.png", "--animation", "walk"}, 1, "has no animations"},
        {{"render", Game(SAMPLE_MODEL), "-o", output / "no/such/folder/a.png"}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        CliRun run = RunCliWith(c.arguments);
        // Arguments may be refused before a context is needed, so the check is made after each
        // run. Skipping leaves the whole test, but cases already passed through have had their
        // expectations checked.
        if (run.err.find(NO_CONTEXT) != std::string::npos)
            GTEST_SKIP() << run.err;
        EXPECT_EQ(run.status, c.status) << c.message << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Six of the cases name a.png as their output and fail, so not even an empty file may be left
    // there.
    EXPECT_FALSE(Exists("a.png"));
}
