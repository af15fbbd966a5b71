/*
 * Checks which files extract --with-dependencies copies along with a .x model, loose or packed,
 * when its textures are named by relative, absolute or foreign paths. Each case writes a model
 * naming one texture, extracts it into an empty folder and compares the files found there, the
 * summary, the status and the error text. The rule under test is that nothing outside the model's
 * game folder is copied, whichever way a texture path leads there.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/x_writer_fixture.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A .x text file of one triangle for each texture, with a Material naming it.
std::vector<uint8_t> TexturedX(const std::vector<std::string>& textures)
{
    XFixtureMesh mesh;
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    mesh.texCoords = {{0, 0}, {0, 1}, {1, 0}};
    for (const std::string& texture : textures) {
        // The index is taken before the material is added, so the first texture gets material 0.
        // All faces share the same three corners, as only the material names matter here.
        mesh.faceMaterials.push_back(static_cast<int64_t>(mesh.materials.size()));
        mesh.materials.push_back(texture);
        mesh.faces.push_back({0, 1, 2});
    }
    return XFileBytes(XMeshText(mesh));
}

std::vector<uint8_t> OneTexelTga()
{
    TgaFixture targa;
    // One texel of four bytes; everything else is left to the fixture's defaults.
    targa.pixels = {10, 20, 30, 255};
    return WriteTga(targa);
}

// Every file below a folder, as lower-cased '/'-separated paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Folders are left out, so an empty folder in the output goes unnoticed by the comparison.
        if (!entry.is_regular_file())
            continue;
        std::string relative = std::filesystem::relative(entry.path(), folder).generic_string();
        // The lambda takes unsigned char because tolower is undefined for negative values, which
        // plain char can hold.
        std::transform(relative.begin(), relative.end(), relative.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        files.push_back(relative);
    }
    // Directory iteration has no fixed order, so the result is sorted to be comparable with a
    // sorted list.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(WithDependencies, OnlyFilesBelowTheModelsGameFolderAreCopied)
{
    TempFolder dir;
    dir.Write("private/notes.txt", Bytes("the user's own"));
    dir.Write("game/models/brick.tga", OneTexelTga());
    dir.Write("game/textures/stone.tga", OneTexelTga());
    // By its text, a path through this link stays in the game folder, but it resolves to the
    // private one. Checking the path's spelling alone would let it through.
    std::filesystem::create_directory_symlink(dir / "private", dir / "game/models/linked");
    ZipWriter pack;
    pack.AddFile("models/brick.tga", OneTexelTga());
    const std::string leaves = "leaves the game folder: not copied";
    struct Case {
        std::string texture;
        bool packed;                    // the model is models/a.x of game/pack.zip, not game/models/a.x
        std::vector<std::string> files; // copied besides the model
        bool left;                      // the texture is named as leaving the game folder
    };
    // From game/models, two steps up reach the folder that holds private. From
    // game/pack.zip/models it takes three, because the pack file itself counts as a folder.
    const Case cases[] = {
        {"../../private/notes.txt", false, {}, true},
        {dir / "private/notes.txt", false, {}, true},
        {"linked/notes.txt", false, {}, true}, // a link leads out of it
        // A loose model's game folder is its own folder.
        {"../textures/stone.tga", false, {}, true},
        {dir / "game/models/brick.tga", false, {"brick.tga"}, false},
        {R"(C:\\code\\data\\brick.tga)", false, {"brick.tga"}, false}, // found by its name beside the model
        {"../../../private/notes.txt", true, {}, true},
        {"brick.tga", true, {"models/brick.tga"}, false},
        // A packed model's game folder is the one holding its pack file.
        {dir / "game/textures/stone.tga", true, {"textures/stone.tga"}, false},
        {dir / "private/notes.txt", true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture + (c.packed ? " (packed)" : ""));
        std::string model = dir / "game/models/a.x";
        if (c.packed) {
            // Starts from a copy of the pack, so each archive holds only its own case's model
            // beside the brick texture.
            ZipWriter holding = pack;
            holding.AddFile("models/a.x", TexturedX({c.texture}));
            // Removes the loose model of an earlier case; when there is none, remove just returns
            // false.
            std::filesystem::remove(model);
            dir.Write("game/pack.zip", holding.Bytes());
            model = dir / "game/pack.zip/models/a.x";
        } else {
            dir.Write("game/models/a.x", TexturedX({c.texture}));
        }
        // A new output folder for each case, so files copied earlier cannot satisfy or spoil the
        // comparison.
        TempFolder output;
        CliRun run = RunCliWith({"extract", "--with-dependencies", model, "-o", output.Path()});
        std::vector<std::string> expected = c.files;
        // A packed model keeps its path within the pack, while a loose one is written under its
        // file name alone.
        expected.push_back(c.packed ? "models/a.x" : "a.x");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesBelow(output.Path()), expected);
        // The model itself is among the copied files: a refused texture gives "1 files copied, 1
        // failed", a found one "2 files copied, 0 failed".
        std::string summary = std::to_string(expected.size()) + " files copied, " + (c.left ? "1" : "0") + " failed\n";
        EXPECT_TRUE(run.out.ends_with(summary)) << run.out;
        EXPECT_EQ(run.status, c.left ? 1 : 0) << run.err;
        // A refused file exists, so it must be reported as leaving the folder and never as
        // missing.
        EXPECT_EQ(run.err.find("missing"), std::string::npos) << run.err;
        if (c.left) {
            std::string named = ": " + leaves + " (needed by " + model + ")\n";
            EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
    }

    // Like a missing file, one that leaves the folder is named once by its file name.
    std::string model =
        dir.Write("game/models/twice.x", TexturedX({"../../private/notes.txt", dir / "private/notes.txt"}));
    TempFolder output;
    CliRun run = RunCliWith({"extract", "--with-dependencies", model, "-o", output.Path()});
    EXPECT_TRUE(run.out.ends_with("1 files copied, 1 failed\n")) << run.out;
    // Both textures lead to notes.txt, and only the first is reported, with its path joined to the
    // model's folder and the ".." steps left in.
    EXPECT_EQ(run.err, "vaultpeek-cli: " + dir.Path() + "/game/models/../../private/notes.txt: " + leaves +
                           " (needed by " + model + ")\n");
}

TEST(WithDependencies, KwxportsAbsoluteTexturePathsResolveBesideTheModel)
{
    // Debian's assimp-testmodels, which scripts/packages.sh installs.
    const std::string model = "/usr/share/assimp/models/X/kwxport_test_cubewithvcolors.x";
    ASSERT_TRUE(std::filesystem::exists(model)) << "assimp-testmodels is not installed (scripts/packages.sh)";
    TempFolder output;
    CliRun run = RunCliWith({"extract", "--with-dependencies", model, "-o", output.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The whole output is compared: the model comes first, then its three textures, and the total
    // of 4 includes the model.
    EXPECT_EQ(run.out, "kwxport_test_cubewithvcolors.x\nbottom.tga\ntop.tga\nupdown.tga\n4 files copied, 0 failed\n");
}
