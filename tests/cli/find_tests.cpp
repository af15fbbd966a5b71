/*
 * Runs the command-line tool's find command on a small library that is built afresh for each test,
 * then checks the exit status, the output and the error text. The fixture writes nested ZIP files,
 * a VPK and a loose text file into a temporary folder, and the tests hand that folder to
 * RunCliWith. The expected paths and sizes come straight from the names and byte counts the
 * fixture writes, so the two have to be changed together.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

namespace {

// A library with a ZIP holding a ZIP holding a ZIP, a VPK and loose files.
class FindInLibrary : public ::testing::Test {
protected:
    // The archives are built from the inside out, because the finished bytes of one writer become
    // a member of the next.
    void SetUp() override
    {
        ZipWriter innermost;
        innermost.AddFile("Textures/Wall.VTF", std::vector<uint8_t>(3000, 'w'));
        ZipWriter inner;
        inner.AddFile("maps/deep.bsp.txt", Bytes("deep"));
        // Stored puts the archive into its parent uncompressed. Wall.VTF is added without a
        // method, and the JSON test expects it to be reported as deflate.
        inner.AddFile("bottom.zip", innermost.Bytes(), ZipMethod::Stored);
        ZipWriter outer;
        outer.AddFile("docs/readme.txt", Bytes("read me"));
        outer.AddFile("levels/inner.zip", inner.Bytes(), ZipMethod::Stored);
        folder.Write("library/game/data.zip", outer.Bytes());
        VpkWriter vpk;
        vpk.Add("materials/floor.vtf", std::vector<uint8_t>(1024, 'f'));
        // The lower-case pattern *.txt has to find this name, and the output has to keep the
        // spelling used here.
        vpk.Add("scripts/readme.TXT", Bytes("scripts"));
        folder.Write("library/pack000.vpk", vpk.Bytes());
        folder.Write("library/notes.txt", Bytes("notes"));
    }

    std::string Library() const { return folder / "library"; }

    TempFolder folder;
};

} // namespace

TEST_F(FindInLibrary, MatchesNamesInsideNestedPackFilesWithEachFilter)
{
    // The arguments follow "find" and the library path. The output is compared as a whole, so the
    // order of the paths and their terminators count too.
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    // The size cases test the boundaries: +1k takes Wall.VTF with 3000 bytes but not floor.vtf
    // with exactly 1024, and -5 takes deep.bsp.txt with 4 bytes but not notes.txt with 5. Several
    // patterns are alternatives, so a name needs to match just one. The -0 case appends each '\0'
    // as a character, since a string made from a literal would end at the first one.
    const Case cases[] = {
        // Wildcards ignore case and name the last component.
        {{"*.txt"},
         "game/data.zip/docs/readme.txt\n"
         "game/data.zip/levels/inner.zip/maps/deep.bsp.txt\n"
         "notes.txt\n"
         "pack000.vpk/scripts/readme.TXT\n"},
        {{"*.vtf"},
         "game/data.zip/levels/inner.zip/bottom.zip/Textures/Wall.VTF\n"
         "pack000.vpk/materials/floor.vtf\n"},
        {{"readme.???", "wall*"},
         "game/data.zip/docs/readme.txt\n"
         "game/data.zip/levels/inner.zip/bottom.zip/Textures/Wall.VTF\n"
         "pack000.vpk/scripts/readme.TXT\n"},
        // A regular expression takes the whole path.
        {{"--regex", ".*/maps/.*"}, "game/data.zip/levels/inner.zip/maps/deep.bsp.txt\n"},
        {{"--regex", "readme.txt"}, ""},
        {{"--regex", "GAME/.*/README\\.txt"}, "game/data.zip/docs/readme.txt\n"},
        {{"-type", "p"},
         "game/data.zip/\n"
         "game/data.zip/levels/inner.zip/\n"
         "game/data.zip/levels/inner.zip/bottom.zip/\n"
         "pack000.vpk/\n"},
        {{"-type", "d", "*s"},
         "game/data.zip/docs/\n"
         "game/data.zip/levels/\n"
         "game/data.zip/levels/inner.zip/bottom.zip/Textures/\n"
         "game/data.zip/levels/inner.zip/maps/\n"
         "pack000.vpk/materials/\n"
         "pack000.vpk/scripts/\n"},
        {{"-type", "f", "-size", "+1k"}, "game/data.zip/levels/inner.zip/bottom.zip/Textures/Wall.VTF\n"},
        {{"-type", "f", "-size", "1024"}, "pack000.vpk/materials/floor.vtf\n"},
        {{"-size", "-5", "-type", "f"}, "game/data.zip/levels/inner.zip/maps/deep.bsp.txt\n"},
        {{"-0", "*.vtf"},
         std::string("game/data.zip/levels/inner.zip/bottom.zip/Textures/Wall.VTF") + '\0' +
             "pack000.vpk/materials/floor.vtf" + '\0'},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"find", Library()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CliRun run = RunCliWith(arguments);
        // Finding nothing is a success too: the case with empty output also expects status 0.
        EXPECT_EQ(run.status, 0) << c.arguments.back() << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.arguments.back();
    }
}

TEST_F(FindInLibrary, GivesJsonLinesAndReadsNoMember)
{
    CliRun run = RunCliWith({"find", Library(), "--json", "*.vtf"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> items;
    // Each line has to be a complete JSON document, since parse throws on anything else and so
    // fails the test.
    for (std::string line; std::getline(lines, line);)
        items.push_back(nlohmann::json::parse(line));
    // This stops the test before the indexing below could reach past the end.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["path"], "game/data.zip/levels/inner.zip/bottom.zip/Textures/Wall.VTF");
    EXPECT_EQ(items[0]["type"], "file");
    // The size is that of the unpacked data, although the member is stored deflated.
    EXPECT_EQ(items[0]["size"], 3000);
    EXPECT_EQ(items[0]["method"], "deflate");
    EXPECT_EQ(items[1]["path"], "pack000.vpk/materials/floor.vtf");
}

TEST_F(FindInLibrary, BadFiltersAndPathsAreUsageErrors)
{
    // In order: no path, an unknown type letter, an unknown size unit, a size without its value,
    // an unbalanced expression, a path that does not exist, and a loose file that is neither a
    // folder nor a pack file.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"find"},
             {"find", Library(), "-type", "x"},
             {"find", Library(), "-size", "+1q"},
             {"find", Library(), "-size"},
             {"find", Library(), "--regex", "("},
             {"find", folder / "none", "*"},
             {"find", folder / "library/notes.txt", "*"},
         }) {
        CliRun run = RunCliWith(arguments);
        // Status 2 alone is not enough: the error text must also say something.
        EXPECT_EQ(run.status, 2) << arguments.back();
        EXPECT_NE(run.err, "") << arguments.back();
    }
}
