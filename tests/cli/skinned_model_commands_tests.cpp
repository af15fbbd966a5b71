/*
 * Drives info, render, convert and extract over an animated Doom 3 character and a Redemption
 * statue, the statue both inside a pack and as a loose file. Every test gets a sample game folder
 * of its own from SetUp, and the commands are judged by their printed text, the pictures they
 * render or the files they write.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr char SENTRY[] = "/doom3/base/pak000.pk4/models/md5/characters/sentry/sentry.md5mesh";
constexpr char STATUE_IN_PACK[] = "/redemption/Resources.nob/3d/Models/statue.nod";
constexpr char LOOSE_STATUE[] = "/redemption/3d/Models/statue.nod";

// The sample game folder with its Doom 3 character and Redemption statue.
class SkinnedModelCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here also keeps the test body from running without the sample files.
        ASSERT_EQ(std::system((std::string(VAULTPEEK_SAMPLE_TOOL) + " " + game + " >/dev/null").c_str()), 0);
    }

    // The picture of a render, or empty when no GL context can be made here.
    std::vector<uint8_t> Render(const std::string& model, std::vector<std::string> options)
    {
        // The counter gives each render a file of its own, so that a failed one cannot be mistaken
        // for an earlier picture.
        std::string output = folder / ("render" + std::to_string(++renders) + ".png");
        std::vector<std::string> arguments = {"render", model, "-o", output, "--size", "128"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        CliRun run = RunCliWith(arguments);
        if (run.err.find("the renderer cannot start") != std::string::npos)
            return {};
        // ASSERT macros return without a value and so cannot be used in a function that returns
        // one; a failure is recorded and the file is still read.
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadBytes(output);
    }

    TempFolder folder;
    // Built from folder, which must therefore be declared before it.
    std::string game = folder / "game";
    int renders = 0;
};

} // namespace

TEST_F(SkinnedModelCommandsTest, InfoListsTheAnimationsOfAnMd5Model)
{
    CliRun run = RunCliWith({"info", game + SENTRY});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("format: Doom 3 md5mesh"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("skeleton: 5 bones"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("animation 1: Base Frame, 1 frames"), std::string::npos) << run.out;
    // Members of a pack file are listed in its own letter case.
    for (const char* name : {"idle, 8 frames", "wave, 8 frames"}) {
        std::string lower = run.out;
        // std::tolower is defined only for EOF and the values of unsigned char, hence the inner
        // cast.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(lower.find(name), std::string::npos) << run.out;
    }

    run = RunCliWith({"info", game + STATUE_IN_PACK});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("format: Redemption NOD"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Stone_Plinth.tga"), std::string::npos) << run.out;
}

TEST_F(SkinnedModelCommandsTest, RenderDrawsTheNamedAnimationFrame)
{
    // The picture without options is the one the others are measured against. Once it has been
    // drawn a GL context is known to work, so an empty picture later on is a failure and no reason
    // to skip.
    std::vector<uint8_t> loaded = Render(game + SENTRY, {});
    if (loaded.empty())
        GTEST_SKIP() << "no GL context";
    CliRun unknown = RunCliWith({"render", game + SENTRY, "-o", folder / "unknown.png", "--animation", "dance"});
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.err.find("no animation dance"), std::string::npos) << unknown.err;
    // The bind pose draws the model as loaded; a frame of the wave moves the arm.
    EXPECT_EQ(Render(game + SENTRY, {"--animation", "Base Frame"}), loaded);
    std::vector<uint8_t> waving = Render(game + SENTRY, {"--animation", "wave", "--frame", "2"});
    // An empty picture would pass the next check as well, since it too differs from the loaded
    // one.
    EXPECT_FALSE(waving.empty());
    EXPECT_NE(waving, loaded);
    // Two frames of one animation must differ, which shows that --frame takes effect.
    EXPECT_NE(Render(game + SENTRY, {"--animation", "wave", "--frame", "6"}), waving);
    EXPECT_FALSE(Render(game + STATUE_IN_PACK, {"--yaw", "30"}).empty());
}

TEST_F(SkinnedModelCommandsTest, ConvertWritesSkinnedModelsAsDotX)
{
    std::string output = folder / "out";
    CliRun run = RunCliWith({"convert", game + SENTRY, game + STATUE_IN_PACK, "-o", output, "--to", "x"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> bytes = ReadBytes(output + "/sentry.x");
    std::string sentry(bytes.begin(), bytes.end());
    EXPECT_NE(sentry.find("XSkinMeshHeader"), std::string::npos);
    for (const char* bone : {"origin", "pelvis", "chest", "head", "right_arm"})
        EXPECT_NE(sentry.find("Frame " + std::string(bone)), std::string::npos) << bone;
    // Skin weights of every bone that moves vertices; the origin moves none.
    for (const char* bone : {"pelvis", "chest", "head", "right_arm"})
        EXPECT_NE(sentry.find("\"" + std::string(bone) + "\";"), std::string::npos) << bone;
    // The quoted form with a semicolon names the bone of a skin weights block; the bone's own
    // frame is written without quotes and was found above.
    EXPECT_EQ(sentry.find("\"origin\";"), std::string::npos);
    bytes = ReadBytes(output + "/statue.x");
    std::string statue(bytes.begin(), bytes.end());
    EXPECT_NE(statue.find("\"Stone_Plinth.tga\""), std::string::npos);
    // statue.x names its plinth texture without a folder, so the textures must lie beside the
    // model.
    EXPECT_FALSE(ReadBytes(output + "/Stone_Plinth.tga").empty());
    EXPECT_FALSE(ReadBytes(output + "/Gem_Glow.tga").empty());
}

// The tests run in the build folder, not in the game's: the materials are found below the
// folder that holds the model's 3d folder.
TEST_F(SkinnedModelCommandsTest, ALooseNodModelFindsAndTakesAlongItsMaterials)
{
    CliRun run = RunCliWith({"info", game + LOOSE_STATUE});
    EXPECT_EQ(run.status, 0) << run.err;
    // info is expected to spell bronze_metal.tga and gem_glow.tga in lower case, while the copies
    // checked below carry capitals, so the two lists are not interchangeable.
    for (const char* texture : {"redemption/3d/Materials/Stone_Plinth.tga",
                                "redemption/Materials/General/bronze_metal.tga",
                                "redemption/Materials/Vienna/gem_glow.tga"})
        EXPECT_NE(run.out.find(texture), std::string::npos) << texture << "\n" << run.out;
    EXPECT_EQ(run.err, "");

    std::string output = folder / "statue";
    run = RunCliWith({"extract", "--with-dependencies", game + LOOSE_STATUE, "-o", output});
    EXPECT_EQ(run.status, 0) << run.err;
    // The six are the model, three Targa textures and two NAM files, each looked up by name below.
    EXPECT_TRUE(run.out.ends_with("6 files copied, 0 failed\n")) << run.out;
    // The material a NAM file describes is not missing as a Targa file.
    EXPECT_EQ(run.err, "");
    for (const char* copied : {"3d/Models/statue.nod", "3d/Materials/Stone_Plinth.tga", "Materials/Prague/Bronze.nam",
                               "Materials/General/Bronze_Metal.tga", "Materials/Vienna/Gem_Glow.nam",
                               "Materials/Vienna/Gem_Glow.tga"})
        EXPECT_FALSE(ReadBytes(output + "/" + copied).empty()) << copied;
}
