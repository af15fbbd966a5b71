/*
 * Tests the convert, extract and info commands of the command-line tool on models and maps of a
 * sample game and on large generated grids. Converted GLB files go through a glTF validator and
 * are counted by Assimp, and those counts are compared with what info prints for the source.
 * Extraction with dependencies is compared with the files the loaders report reading, with the
 * bytes in the pack files and with what info says of the copies. The helpers in the fixture turn
 * the text of info and the contents of folders into values that can be compared.
 */
#include "model/dependencies.h"
#include "model/load_model_file.h"
#include "model/map_roots.h"
#include "model/model_stores.h"
#include "model/x_export.h"
#include "platform/output_folder.h"
#include "tests/cli/cli_test_support.h"
#include "tests/cli/sample_game_test.h"
#include "tests/model/gltf_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/md5_writer.h"
#include "tools/fixtures/x_writer_fixture.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char SAMPLE_CRATE[] = "pack001.vpk/models/sample/crate.mdl";
constexpr char SAMPLE_ROOM[] = "maps/room.bsp";
constexpr char SAMPLE_SENTRY[] = "doom3/base/pak000.pk4/Models/Md5/Characters/Sentry/Sentry.md5Mesh";

class GltfCliTest : public SampleGameTest {
protected:
    // The value of a "name: value" line of vaultpeek-cli info.
    static std::string InfoValue(const std::string& info, const std::string& name)
    {
        // The name must start the line and be followed by a colon and a space, so "animation 1"
        // does not pick up "animations". The first match wins, and a missing name gives an empty
        // string.
        std::istringstream lines(info);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.starts_with(name + ": "))
                return line.substr(name.size() + 2);
        }
        return {};
    }

    static uint32_t InfoCount(const std::string& info, const std::string& name)
    {
        // A missing line gives an empty string, which strtoul reads as 0. Text after the leading
        // digits is ignored.
        return static_cast<uint32_t>(std::strtoul(InfoValue(info, name).c_str(), nullptr, 10));
    }

    // What info says of a path, without the path line itself.
    static std::string InfoWithoutPath(const std::string& path)
    {
        CliRun run = RunCliWith({"info", path});
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a string.
        EXPECT_EQ(run.status, 0) << run.err;
        // Dropping the first line lets the output for two copies in different places be compared.
        // Without a line break, npos + 1 wraps to 0 and the whole text is returned.
        return run.out.substr(run.out.find('\n') + 1);
    }

    // Every file below a folder, as '/'-separated paths relative to it, sorted.
    static std::vector<std::string> FilesBelow(const std::string& folder)
    {
        std::vector<std::string> files;
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
            if (item.is_regular_file())
                files.push_back(std::filesystem::relative(item.path(), folder).generic_string());
        }
        // Directory iteration has no defined order, so callers can compare with a fixed list only
        // after sorting.
        std::sort(files.begin(), files.end());
        return files;
    }

    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        std::string line;
        while (std::getline(stream, line))
            lines.push_back(line);
        return lines;
    }
};

// Used where paths reported by the loaders are compared with copied files, which may differ in
// case.
std::string Lower(std::string text)
{
    // Taking the character as unsigned char matters: tolower is undefined for negative values
    // other than EOF, which bytes above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

TEST_F(GltfCliTest, ModelsBecomeGlbFilesThatAssimpCountsAsInfoDoes)
{
    // The GLB name is the model's file name in lower case with a new extension, as Guard.mdl gives
    // guard.glb.
    struct Case {
        const char* model;
        const char* glb;
    };
    const Case cases[] = {
        {SAMPLE_CRATE, "crate.glb"},
        {"pack001.vpk/Models/Characters/Guard.mdl", "guard.glb"},
        {SAMPLE_SENTRY, "sentry.glb"},
        {"redemption/Resources.nob/3D/Models/Statue.nod", "statue.glb"},
    };
    for (const Case& c : cases) {
        CliRun run = RunCliWith({"convert", Game(c.model), "--to", "gltf", "-o", output.Path()});
        EXPECT_EQ(run.status, 0) << c.model << run.err;
        EXPECT_EQ(run.out, "1 written, 0 failed\n") << c.model;
        std::string glb = output / c.glb;
        EXPECT_TRUE(PassesGltfValidator(glb)) << c.model;
        std::string info = RunCliWith({"info", Game(c.model)}).out;
        AssimpCounts counts = ReadAssimpCounts(glb);
        // The counts are compared with info run on the source model, so the converter and info
        // have to agree with each other and no numbers are fixed here.
        EXPECT_EQ(counts.vertices, InfoCount(info, "vertices")) << c.model << counts.output;
        EXPECT_EQ(counts.faces, InfoCount(info, "triangles")) << c.model << counts.output;
        // Assimp makes a mesh of every primitive: one for each material of the model's mesh.
        EXPECT_EQ(InfoCount(info, "meshes"), 1u) << c.model;
        EXPECT_EQ(counts.meshes, InfoCount(info, "materials")) << c.model << counts.output;
        // Every animation but the bind pose, and a bone for each of the skeleton's.
        uint32_t animations = InfoCount(info, "animations");
        // The test for 0 keeps the unsigned subtraction from wrapping to 4294967295 for a model
        // without animations. With 4 listed, the GLB must hold 3.
        EXPECT_EQ(counts.animations, animations > 0 ? animations - 1 : 0) << c.model << counts.output;
        EXPECT_EQ(counts.bones, InfoCount(info, "skeleton")) << c.model << counts.output;
    }
}

TEST_F(GltfCliTest, OnlyToGltfWritesGlbFilesAndAMapIsOneFile)
{
    // The pack file yields three models and the map one file, which makes the 4 written.
    CliRun run = RunCliWith({"convert", Game("pack001.vpk"), Game(SAMPLE_ROOM), "--to", "gltf", "-o", output.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "4 written, 0 failed\n");
    // Models found inside the pack file keep their folders, in lower case, while the map named
    // directly lands at the top of the output folder.
    EXPECT_EQ(FilesBelow(output.Path()), (std::vector<std::string>{"models/characters/guard.glb",
                                                                   "models/props/crate.glb", "models/sample/crate.glb",
                                                                   "room.glb"}));
    for (const std::string& file : FilesBelow(output.Path()))
        EXPECT_TRUE(PassesGltfValidator(output / file)) << file;

    TempFolder plain;
    // Without --to the same model still converts successfully but produces no GLB.
    run = RunCliWith({"convert", Game(SAMPLE_CRATE), "-o", plain.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(plain / "crate.glb"));
    // An unknown format has to be answered with the list of known ones, so this text changes
    // whenever a format is added.
    EXPECT_NE(RunCliWith({"convert", Game(""), "--to", "fbx", "-o", plain.Path()}).err.find("known: tga, x, gltf"),
              std::string::npos);
}

TEST_F(GltfCliTest, AModelWithItsDependenciesIsCopiedInTheGamesLayout)
{
    CliRun run = RunCliWith({"extract", "--with-dependencies", Game(SAMPLE_CRATE), "-o", output.Path()});
    EXPECT_EQ(run.status, 0) << run.err;
    // Two materials with three files each, plus the model and its .vtx file, make the 8 in the
    // summary line.
    const std::vector<std::string> expected = {
        "materials/models/sample/crate_metal.ttz", "materials/models/sample/crate_metal.tth",
        "materials/models/sample/crate_metal.vmt", "materials/models/sample/crate_wood.ttz",
        "materials/models/sample/crate_wood.tth",  "materials/models/sample/crate_wood.vmt",
        "models/sample/crate.dx80.vtx",            "models/sample/crate.mdl",
    };
    std::vector<std::string> listed = Lines(run.out);
    // back() on an empty vector is undefined, so the test must stop here if nothing was printed.
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.back(), "8 files copied, 0 failed");
    listed.pop_back();
    // The model as stored comes first.
    EXPECT_EQ(listed.front(), "models/sample/crate.mdl");
    // Only the first place in the listing is fixed. The rest may come in any order, so both lists
    // are sorted before they are compared.
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listed, sorted);
    // The listing alone could name files that were not written, so the folder itself is checked as
    // well.
    EXPECT_EQ(FilesBelow(output.Path()), sorted);
    // Each copy holds the member's bytes as the pack file stores them.
    TempFolder temp;
    // Reads the originals directly from the pack file. It is declared after the temporary folder
    // it is given, so it is destroyed before that folder.
    FileSystem fileSystem;
    ASSERT_TRUE(fileSystem.Init(16, temp.Path()));
    for (const std::string& file : expected) {
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> original = fileSystem.ReadWholeFile(Game("pack001.vpk/" + file), &size);
        ASSERT_TRUE(original) << file;
        // The size comes from the read above, so a copy that is cut short or padded fails as well.
        EXPECT_EQ(ReadBytes(output / file), std::vector<uint8_t>(original.get(), original.get() + size)) << file;
    }
}

// Builds the expected set by loading the map with a read observer in place, then extracts the same
// map and requires the copied files, the printed list and the observed reads to be the same set.
TEST_F(GltfCliTest, AMapWithItsDependenciesCopiesWhatItsLoadersReadAndNamesWhatIsMissing)
{
    // The loaders' own report of what they read while the map loads, as paths below the game
    // folder with the members of its pack files where the pack files lie: the lumps are read
    // from inside the map's own file.
    std::set<std::string> read;
    {
        TempFolder temp;
        FileSystem fileSystem;
        ASSERT_TRUE(fileSystem.Init(16, temp.Path()));
        Scene scene;
        ASSERT_TRUE(scene.Init());
        std::string game = Lower(Game(""));
        // Called for reads during the load. It captures the set and the game path by reference, so
        // both have to stay alive until the observer is cleared.
        fileSystem.SetReadObserver([&](const std::string& path, bool found) {
            std::string relative = Lower(path);
            std::replace(relative.begin(), relative.end(), '\\', '/');
            // Cuts off the game folder by length, which relies on the reported path starting with
            // it. Both are lower case by now.
            relative.erase(0, game.size());
            // Removes the pack file's own name, so pack001.vpk/materials/a.vmt becomes
            // materials/a.vmt, which is where the extracted copy lies.
            if (relative.starts_with("pack00"))
                relative.erase(0, relative.find('/') + 1);
            // Reads of different lumps all collapse to the map file, and the set keeps it once.
            if (relative.starts_with("maps/room.bsp/"))
                relative = "maps/room.bsp";
            // Failed lookups are left out, because a file that was not found cannot be copied.
            if (found)
                read.insert(relative);
        });
        MapRoots mapRoots;
        LoadError error;
        // A negative result means the load failed. The test stops then, since the set of reads
        // would be incomplete.
        ASSERT_GE(LoadModelFile(StoresContext(fileSystem, scene, mapRoots),
                                ModelSourcePath(Game(SAMPLE_ROOM)).c_str(), error),
                  0)
            << error.text;
        // Clears the observer while the objects it refers to still exist.
        fileSystem.SetReadObserver({});
    }
    // Fixing the number keeps the set comparisons below from passing on two empty sets. The
    // summary line must give the same 26.
    EXPECT_EQ(read.size(), 26u);

    CliRun run = RunCliWith({"extract", "--with-dependencies", Game(SAMPLE_ROOM), "-o", output.Path()});
    // The two missing materials make the status 1, yet the other files are still copied.
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> listed = Lines(run.out);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.back(), "26 files copied, 2 failed");
    listed.pop_back();
    EXPECT_EQ(listed.front(), "maps/room.bsp");
    std::set<std::string> copied;
    for (const std::string& file : FilesBelow(output.Path()))
        copied.insert(Lower(file));
    // Equality works in both directions: a file the loaders read must not be left out, and one
    // they did not read must not be copied.
    EXPECT_EQ(copied, read);
    std::set<std::string> listedLower;
    for (const std::string& line : listed)
        listedLower.insert(Lower(line));
    EXPECT_EQ(listedLower, read);
    // The sample has no VMT for the sky and the nodraw surfaces the map names.
    for (const char* missing : {"materials/tools/toolsskybox.vmt", "materials/tools/toolsnodraw.vmt"})
        EXPECT_NE(run.err.find(std::string("missing: ") + Game("pack001.vpk/") + missing), std::string::npos) << run.err;

    // The copy is the map the original is.
    EXPECT_EQ(InfoWithoutPath(output / SAMPLE_ROOM), InfoWithoutPath(Game(SAMPLE_ROOM)));
}

TEST_F(GltfCliTest, CopiedModelsLoadAgainWithTheirCounts)
{
    // The copy is the path below the output folder, in the spelling the pack file uses for its
    // members.
    struct Case {
        const char* model;
        const char* copy;
        std::vector<std::string> lines; // what info must say the same of both
    };
    const Case cases[] = {
        // Loose .mdl files find no VMT materials (those are looked up in pack files).
        {SAMPLE_CRATE, "models/sample/crate.mdl", {"format", "name", "meshes", "vertices", "triangles", "skeleton"}},
        {SAMPLE_SENTRY, "Models/Md5/Characters/Sentry/Sentry.md5Mesh",
         {"format", "name", "meshes", "vertices", "triangles", "materials", "skeleton", "animations", "animation 1",
          "animation 2", "animation 3"}},
    };
    for (const Case& c : cases) {
        // A new folder for each model keeps files copied for one from serving as dependencies of
        // the other.
        TempFolder copy;
        CliRun run = RunCliWith({"extract", "--with-dependencies", Game(c.model), "-o", copy.Path()});
        EXPECT_EQ(run.status, 0) << c.model << run.err;
        std::string original = RunCliWith({"info", Game(c.model)}).out;
        std::string copied = RunCliWith({"info", copy / c.copy}).out;
        for (const std::string& line : c.lines) {
            // Without this check, a line missing from both outputs would compare as two empty
            // strings and pass.
            EXPECT_FALSE(InfoValue(original, line).empty()) << c.model << " " << line;
            EXPECT_EQ(InfoValue(copied, line), InfoValue(original, line)) << c.model << " " << line;
        }
    }
}

// Separates two kinds of failure: status 1 when a file exists but cannot be handled as a model or
// map, and status 2 when the path does not exist or the arguments are incomplete.
TEST_F(GltfCliTest, WithDependenciesTakesOnlyModelsAndMaps)
{
    CliRun run = RunCliWith({"extract", "--with-dependencies", Game("pack000.vpk/Readme.txt"), "-o", output.Path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not a model or map"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "0 files copied, 1 failed\n");
    // The extension is right but the content is not, so this gets as far as the loader and must
    // pass on its error text together with the path.
    std::string junk = output.Write("in/junk.mdl", Bytes("not a model"));
    run = RunCliWith({"extract", "--with-dependencies", junk, "-o", output / "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot load the model or map " + junk + ": Assimp: "), std::string::npos)
        << run.err;
    run = RunCliWith({"extract", "--with-dependencies", Game("missing.mdl"), "-o", output.Path()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no such file or folder"), std::string::npos) << run.err;
    // Leaving out -o is a usage error even though the model itself is good.
    run = RunCliWith({"extract", "--with-dependencies", Game(SAMPLE_CRATE)});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: vaultpeek-cli extract PATH... -o DIR [--with-dependencies]"), std::string::npos) << run.err;
}

// Calls CopyDependency directly, because this needs a target path of the test's own making.
TEST_F(GltfCliTest, ACopyNeverLeavesTheOutputFolder)
{
    TempFolder temp;
    FileSystem fileSystem;
    ASSERT_TRUE(fileSystem.Init(16, temp.Path()));
    // Followed literally from output/inside, this target would lie outside the output folder
    // altogether. The ".." parts must be dropped, leaving outside/Readme.txt below inside.
    Dependency escaping = {Game("pack000.vpk/Readme.txt"), "../../outside/Readme.txt"};
    platform::OutputFolder inside(output / "inside");
    std::string reason;
    ASSERT_TRUE(CopyDependency(fileSystem, escaping, inside, reason)) << reason;
    // Lists the whole output folder rather than just inside, so a copy placed next to it would
    // show up too.
    EXPECT_EQ(FilesBelow(output.Path()), std::vector<std::string>{"inside/outside/Readme.txt"});
    // A link in the way is not followed.
    std::filesystem::create_directory_symlink(output / "elsewhere", output / "inside/linked");
    // The target has no ".." in it, so only the link in its first folder can make the copy fail.
    // The failure has to come with a reason.
    EXPECT_FALSE(CopyDependency(fileSystem, {Game("pack000.vpk/Readme.txt"), "linked/Readme.txt"}, inside, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(std::filesystem::exists(output / "elsewhere/Readme.txt"));
}

// Large grids have to be split into several meshes. The test checks that the split loses no
// triangles, first in info and then in the GLB file.
TEST_F(GltfCliTest, InfoAndGlbHoldEveryTriangleOfAModelPastTheMeshLimits)
{
    struct Case {
        const char* name;
        const char* glb;
        std::vector<uint8_t> bytes;
        uint32_t sourceTriangles;
        uint32_t sourceVertices;
    };
    // The fixtures are kept in variables because the expected counts are read from them, so a
    // change of grid size needs no new numbers below.
    Md5MeshFixture md5 = Md5GridFixture(400, 400);
    XFixtureMesh x = XGridMesh(400, 250);
    const Case cases[] = {
        {"grid.md5mesh", "grid.glb", WriteMd5Mesh(md5), static_cast<uint32_t>(md5.meshes[0].triangles.size()),
         static_cast<uint32_t>(md5.meshes[0].vertices.size())},
        {"grid.x", "grid.glb", XFileBytes(XMeshText(x)), static_cast<uint32_t>(x.faces.size()),
         static_cast<uint32_t>(x.positions.size())},
    };
    for (const Case& c : cases) {
        std::string source = output.Write(c.name, c.bytes);
        CliRun info = RunCliWith({"info", source});
        ASSERT_EQ(info.status, 0) << c.name << info.err;
        // The split must not cause a warning either.
        EXPECT_EQ(info.err, "") << c.name;
        EXPECT_EQ(InfoCount(info.out, "triangles"), c.sourceTriangles) << c.name << info.out;
        // Shows that the model really was split. If it fits into one mesh, the grid is too small
        // for this test.
        EXPECT_GT(InfoCount(info.out, "meshes"), 1u) << c.name << info.out;
        // Vertices that two meshes share are in both.
        EXPECT_GE(InfoCount(info.out, "vertices"), c.sourceVertices) << c.name << info.out;

        // Both sources convert to grid.glb, so each case gets its own folder and cannot pass on
        // the other's file.
        TempFolder converted;
        CliRun convert = RunCliWith({"convert", source, "--to", "gltf", "-o", converted.Path()});
        ASSERT_EQ(convert.status, 0) << c.name << convert.err;
        std::string glb = converted / c.glb;
        EXPECT_TRUE(PassesGltfValidator(glb)) << c.name;
        AssimpCounts counts = ReadAssimpCounts(glb);
        EXPECT_EQ(counts.faces, c.sourceTriangles) << c.name << counts.output;
        // Compared with info rather than the source, because vertices on the seams between meshes
        // are counted more than once.
        EXPECT_EQ(counts.vertices, InfoCount(info.out, "vertices")) << c.name << counts.output;
    }
}
