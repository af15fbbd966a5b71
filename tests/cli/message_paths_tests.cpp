/*
 * Checks how the command line words its messages about files that it cannot fully read: paths
 * appear with forward slashes and a reason is printed once. One test builds models, a texture,
 * maps and a pack file with known defects, then runs a table of info, ls, convert and render
 * commands over them. For each run it joins both output streams, looks for backslashes and counts
 * the expected text. Runs of render are passed over where nothing can be drawn.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/md5_writer.h"
#include "tools/fixtures/mdl_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// What render says where it cannot draw at all.
constexpr const char* NO_RENDERER[] = {"no OpenGL context", "the renderer cannot start"};
// The .x files of Debian's assimp-testmodels, which scripts/packages.sh installs.
constexpr char ASSIMP_X_FOLDER[] = "/usr/share/assimp/models/X";
// Binary and compressed .x files are Assimp's.
constexpr char ASSIMP_X[] = "loader: loaded through Assimp (X importer)\n";
constexpr char NOT_MD5[] = "not an MD5 file";
constexpr char OTHER_IBSP[] = "IBSP version 47 is not read (only 46 is, Quake 3's)";
// The 8 bytes are the size given to QuakeMap for tiny.bsp, so the two must change together.
constexpr char SHORT_BSP[] = "the file is 8 bytes, shorter than the 144-byte map header";
constexpr char NO_SHADERS[] = "the map has no Shaders.bin lump";
// With 64 more bytes the other two maps have 1100, well past the 144 of SHORT_BSP, so their length
// is not what refuses them.
constexpr size_t BSP_HEADER_SIZE = 1036;

// A one-triangle md5mesh of one joint.
std::vector<uint8_t> TriangleMd5Mesh()
{
    Md5MeshFixture fixture;
    fixture.joints = {Md5JointFixture{"Origin"}};
    Md5MeshPartFixture part;
    // Each vertex has two texture coordinates, the index of its first weight and its number of
    // weights, so vertex 2 uses weight 2 alone. Each weight ties its point to joint 0 with the
    // full share of 1.
    part.vertices = {{0.0f, 0.0f, 0, 1}, {1.0f, 0.0f, 1, 1}, {0.5f, 1.0f, 2, 1}};
    part.weights = {{0, 1.0f, {0, 0, 0}}, {0, 1.0f, {1, 0, 0}}, {0, 1.0f, {0, 1, 0}}};
    part.triangles = {{0, 1, 2}};
    fixture.meshes = {part};
    return WriteMd5Mesh(fixture);
}

// The header of a map of Quake 3 ("IBSP", version 46) or a later game, padded to size with zeros.
std::vector<uint8_t> QuakeMap(size_t size, uint8_t version = 46)
{
    // The version is a little-endian 32-bit number, so one byte and three zeros hold it.
    std::vector<uint8_t> bytes = {'I', 'B', 'S', 'P', version, 0, 0, 0};
    // The size must be at least 8, or this would cut off the version. Exactly 8 leaves the magic
    // and the version alone.
    bytes.resize(size);
    return bytes;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Counting goes on after the end of each match, so overlapping ones count once. The part must
    // not be empty, because an empty one is found again at the same place and the loop would not
    // end.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// One run and what it must say once, in full: a reason or a warning that names a path; empty
// when it says nothing that a case asks for.
struct MessageRun {
    std::vector<std::string> arguments;
    // Compared as a fragment of standard output and standard error together, so it need not fill a
    // whole line.
    std::string said;
};

TEST(MessagePaths, RealPathsAreNamedWithSlashesAsGivenAndEachFailureOnce)
{
    // A missing package fails the test instead of skipping it, so the cases with its files cannot
    // drop out unnoticed.
    ASSERT_TRUE(std::filesystem::is_directory(ASSIMP_X_FOLDER))
        << "assimp-testmodels is not installed (scripts/packages.sh)";
    TempFolder folder;
    std::string mesh = folder.Write("doom/models/monster/monster.md5mesh", TriangleMd5Mesh());
    // The model does not name this file; lying in the same folder is enough for info to try it as
    // an animation and warn.
    std::string anim = folder.Write("doom/models/monster/plasma-reload.md5anim", Bytes("not an animation\n"));
    ZipWriter pack;
    pack.AddFile("models/monster/monster.md5mesh", TriangleMd5Mesh());
    // Windows tools store '\' between the folders of a member.
    pack.AddFile("models\\monster\\Plasma-Reload.md5Anim", Bytes("not an animation\n"));
    std::string zip = folder.Write("doom/pak000.pk4", pack.Bytes());
    MdlFixture crate = CrateFixture();
    // Valve's tools store a model's name with '\'.
    crate.name = "props\\crate.mdl";
    MdlFixtureFiles crateFiles = WriteMdl(crate);
    std::string mdl = folder.Write("vampire/models/props/crate.mdl", crateFiles.mdl);
    // With its companion in place this model loads, so its run is about the name alone: info shows
    // "props/crate", with a slash and without the extension.
    folder.Write("vampire/models/props/crate.dx80.vtx", crateFiles.vtx);
    TthFixture texture;
    // Only the tth part is written, so each command that needs the picture has the missing ttz to
    // report.
    std::string tth = folder.Write("textures/walls/brick.tth", WriteTth(texture).tth);
    std::string fullMap = folder.Write("quake/maps/rtcw1.bsp", QuakeMap(BSP_HEADER_SIZE + 64, 47));
    std::string shortMap = folder.Write("quake/maps/tiny.bsp", QuakeMap(8));
    std::string emptyMap = folder.Write("quake/maps/empty.bsp", QuakeMap(BSP_HEADER_SIZE + 64));
    // The slash at the end lets file names be appended, and the bare value serves as the folder
    // for one convert run.
    std::string x = std::string(ASSIMP_X_FOLDER) + "/";
    std::string out = folder / "out";
    std::string png = folder / "out.png";

    // A run with an empty text still has to pass the checks for backslashes and for "Error". The
    // exit status is not compared in this test, so a wrong one has to be caught elsewhere.
    const MessageRun runs[] = {
        {{"info", x + "fromtruespace_bin32.x"}, ASSIMP_X},
        {{"convert", x + "fromtruespace_bin32.x", "-o", out}, ""},
        {{"render", x + "fromtruespace_bin32.x", "-o", png}, ""},
        {{"info", x + "test_cube_compressed.x"}, ASSIMP_X},
        {{"convert", x, "-o", out}, ""},
        {{"render", x + "test.x", "-o", png}, ""},
        {{"info", x + "anim_test.x"}, ""},
        {{"info", mesh}, "warning: " + anim + ": " + NOT_MD5},
        {{"convert", mesh, "-o", out}, ""},
        {{"render", mesh, "-o", png}, ""},
        {{"info", zip + "/models/monster/monster.md5mesh"},
         "warning: " + zip + "/models/monster/Plasma-Reload.md5Anim: " + NOT_MD5},
        {{"convert", zip, "-o", out}, ""},
        {{"info", mdl}, "name: props/crate\n"},
        {{"info", tth}, "reason: no .ttz companion beside " + tth},
        {{"convert", folder / "textures", "-o", out}, "walls/brick.tth: no .ttz companion beside " + tth},
        {{"render", tth, "-o", png}, "cannot read the picture " + tth + ": no .ttz companion beside " + tth},
        {{"ls", fullMap}, fullMap + ": not opened as Source or Quake 3 Map: " + OTHER_IBSP},
        {{"info", fullMap}, std::string("state: not opened as Source or Quake 3 Map\nreason: ") + OTHER_IBSP},
        {{"render", fullMap, "-o", png}, "cannot load the model " + fullMap + ": " + OTHER_IBSP},
        {{"convert", fullMap, "-o", out}, std::string("rtcw1.bsp: ") + OTHER_IBSP},
        {{"ls", shortMap}, shortMap + ": not opened as Source or Quake 3 Map: " + SHORT_BSP},
        {{"info", shortMap}, std::string("reason: ") + SHORT_BSP},
        {{"render", shortMap, "-o", png}, "cannot load the model " + shortMap + ": " + SHORT_BSP},
        {{"info", emptyMap}, std::string("reason: ") + NO_SHADERS},
        {{"render", emptyMap, "-o", png}, "cannot load the model " + emptyMap + ": " + NO_SHADERS},
        {{"convert", emptyMap, "-o", out}, std::string("empty.blm: ") + NO_SHADERS},
    };
    for (const MessageRun& run : runs) {
        SCOPED_TRACE(run.arguments[0] + " " + run.arguments[1]);
        CliRun result = RunCliWith(run.arguments);
        // Joining the streams lets a reason that is printed on both of them count as two, which
        // the check below refuses.
        std::string printed = result.out + result.err;
        bool drawsNothing = std::any_of(std::begin(NO_RENDERER), std::end(NO_RENDERER), [&](const char* said) {
            return result.err.find(said) != std::string::npos;
        });
        // Only this run is passed over, so the other commands are still checked on a machine
        // without a display.
        if (run.arguments[0] == "render" && drawsNothing)
            continue;
        EXPECT_EQ(printed.find('\\'), std::string::npos) << printed;
        EXPECT_EQ(printed.find("Error"), std::string::npos) << printed;
        // The guard is needed for Occurrences as well, which must not be given an empty text.
        if (!run.said.empty())
            EXPECT_EQ(Occurrences(printed, run.said), 1u) << printed;
    }
}

} // namespace
