/*
 * Checks that the command line says why a file could not be opened, read, listed or drawn. Each
 * test writes small fixtures into a TempFolder, hands their paths to RunCliWith and compares the
 * exit status and the printed text. The expected texts are mostly fragments, searched for in the
 * output or compared at its start or end, so the wording around them can change without breaking a
 * test. Info puts its state, reason and warning lines on standard output, while ls, extract, cat
 * and render report on standard error.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/md5_writer.h"
#include "tools/fixtures/mdl_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The render test looks for this on standard error to tell a machine that cannot draw from a real
// failure.
constexpr char NO_CONTEXT[] = "no OpenGL context";

// What info adds to its lines for a file that does not open as its type: how the state and
// the reason lines begin, and the exit status.
struct InfoCase {
    std::string name;
    std::vector<uint8_t> bytes;
    // Zero does not mean that the file was read: the Targa and PNG cases expect 0 beside a reason,
    // while the models and maps that fail expect 1.
    int status;
    const char* lines;
};

TEST(InfoReason, EveryImageModelOrMapThatDoesNotOpenSaysWhy)
{
    TempFolder folder;
    TgaFixture typeTwelve;
    // The reason quotes this number, so it must stay equal to the 12 in the first case.
    typeTwelve.imageType = 12;
    const InfoCase cases[] = {
        {"box.tga", WriteTga(typeTwelve), 0, "state: not read as a Targa image\nreason: Targa image type 12 is not read\n"},
        {"notes.png", Bytes("text"), 0, "state: not read as a PNG image\nreason: PNG: the file does not start"},
        {"short.dds", Bytes("DDS \x7c"), 1, "state: the picture cannot be decoded\nreason: DDS: the file has no whole"},
        {"box.mdl", WriteMdl(CrateFixture()).mdl, 1,
         "state: the model cannot be loaded\nreason: no .dx80.vtx companion beside "},
        {"binary.x", Bytes("xof 0303bin 0032 and more bytes"), 1,
         "loader: loaded through Assimp (X importer)\nstate: the model cannot be loaded\nreason: Assimp: "},
        {"faces.x", Bytes("xof 0303txt 0032\r\nMesh {\r\n3;\r\n0;0;0;,\r\n1;0;0;,\r\n0;1;0;;\r\n\r\n}\r\n"), 0,
         "warning: line 7: mesh face count missing\n"},
        {"room.blm", {'V', 'B', 'S', 'P', 19, 0, 0, 0}, 1,
         "type: map\nstate: the map cannot be read\nreason: BSP version 19.0 is not read"},
        {"loose.blm", {'V', 'B', 'S', 'P', 17, 0, 0, 0}, 1,
         "type: map\nstate: the map cannot be read\nreason: no map is mounted"},
    };
    for (const InfoCase& c : cases) {
        std::string path = folder.Write(c.name, c.bytes);
        CliRun run = RunCliWith({"info", path});
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
        EXPECT_NE(run.out.find(c.lines), std::string::npos) << c.name << "\n" << run.out;
    }
}

// An md5mesh whose one joint is followed by joint lines that cannot be read, lines 9 on.
std::vector<uint8_t> Md5MeshWithBadJoints(size_t bad)
{
    Md5MeshFixture mesh;
    mesh.joints = {{"root"}};
    // Each line has a name and a parent but three numbers where six are needed, so each gives a
    // warning of its own.
    mesh.jointLines.assign(bad, "\t\"bad\" -1 ( 0 0 0 )");
    return WriteMd5Mesh(mesh);
}

// The warning lines of bad joints on the lines first to last.
std::string JointWarnings(size_t first, size_t last)
{
    std::string lines;
    // Both ends are included: 9 and 11 give three lines.
    for (size_t line = first; line <= last; ++line)
        lines += "warning: line " + std::to_string(line) + ": a joint needs a name, a parent and six numbers\n";
    return lines;
}

TEST(InfoReason, InfoShowsEveryWarningWithItsLineUpToTenAndHowManyMore)
{
    TempFolder folder;
    struct Case {
        size_t bad;
        std::string warnings; // the lines info ends with
    };
    const Case cases[] = {
        {3, JointWarnings(9, 11)},
        {10, JointWarnings(9, 18)},
        {12, JointWarnings(9, 18) + "warning: and 2 more\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        std::string path = folder.Write("joints" + std::to_string(c.bad) + ".md5mesh", Md5MeshWithBadJoints(c.bad));
        CliRun run = RunCliWith({"info", path});
        EXPECT_EQ(run.status, 0) << run.err;
        // Comparing the end of the output also shows that no further warning follows the expected
        // ones, which a plain search would miss.
        EXPECT_TRUE(run.out.ends_with("animation 1: Base Frame, 1 frames\n" + c.warnings)) << run.out;
    }
}

TEST(PackFileReason, InfoLsAndExtractSayWhyAPackFileDidNotOpenOrWhereItsDirectoryStopped)
{
    TempFolder folder;
    ZipWriter zip;
    zip.AddFile("docs/a.txt", Bytes("a\n"));
    zip.AddFile("docs/b.txt", Bytes("b\n"));
    zip.AddFile("inner.vpk", Bytes("a member named as a pack file"), ZipMethod::Stored);
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> good = zip.Bytes(&extents);
    std::vector<uint8_t> cut = good;
    // The extents follow the order of the AddFile calls, so index 1 is docs/b.txt. Spoiling the
    // first byte of its directory record destroys the signature there, and reading stops at entry
    // 2 of 3.
    cut[extents[1].recordBegin] = 'X';
    folder.Write("good.zip", good);
    folder.Write("cut.zip", cut);
    folder.Write("foreign.vpk", Bytes("text under a pack file's name"));
    std::filesystem::create_directory(folder / "folder.zip");

    struct Case {
        const char* path;
        const char* info; // the lines info ends with
        const char* said; // what ls and extract say of it on standard error
    };
    // Both formats of the extension say why they refuse the file.
    const std::string refused = "not opened as Bloodlines Pack File or Valve Pack File";
    // The contents of foreign.vpk and inner.vpk both end in 'e', whose character code is the 101
    // quoted here, so one expected text serves both.
    const std::string reasons = "Bloodlines Pack File: the VPK footer type is 101, not 0; Valve Pack File: no Valve VPK "
                                "signature (0x55AA1234) at the start";
    const std::string vpkInfo = "state: " + refused + "\nreason: " + reasons + "\n";
    const std::string vpkSaid = ": " + refused + ": " + reasons + "\n";
    // The cases keep raw pointers into vpkInfo and vpkSaid, so those strings must outlive the
    // loop. A null said means that nothing may appear on standard error.
    const Case cases[] = {
        {"foreign.vpk", vpkInfo.c_str(), vpkSaid.c_str()},
        {"good.zip/inner.vpk", vpkInfo.c_str(), vpkSaid.c_str()},
        {"cut.zip", "format: ZIP\nwarning: the central directory stops at entry 2 of 3: no central header signature",
         ": read only in part: the central directory stops at entry 2 of 3"},
        {"good.zip", "format: ZIP\n", nullptr},
        // A folder takes no pack-file type from its name, even an empty one.
        {"folder.zip", "type: folder\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = folder / c.path;
        CliRun info = RunCliWith({"info", path});
        EXPECT_EQ(info.status, 0);
        EXPECT_NE(info.out.find(c.info), std::string::npos) << info.out;
        std::string said = c.said == nullptr ? std::string() : "vaultpeek-cli: " + path + c.said;
        CliRun ls = RunCliWith({"ls", path});
        EXPECT_EQ(ls.status, 0);
        EXPECT_EQ(ls.err.substr(0, said.size()), said);
        CliRun extract = RunCliWith({"extract", path, "-o", folder / "out"});
        EXPECT_EQ(extract.status, 0) << extract.err;
        EXPECT_EQ(extract.err.substr(0, said.size()), said);
        // Without an expected message the prefix comparisons above only compared empty strings, so
        // silence needs this check of its own.
        if (c.said == nullptr)
            EXPECT_EQ(ls.err + extract.err, "");
    }
    // A path through a file that did not open as a pack file says why after "no such file".
    CliRun cat = RunCliWith({"cat", folder / "good.zip/inner.vpk/scripts/a.txt"});
    EXPECT_EQ(cat.status, 2);
    // The / binds tighter than the +, so each path is complete before the texts are joined. The
    // second line names inner.vpk, the part of the path that did not open, and not the whole path
    // asked for.
    EXPECT_EQ(cat.err, "vaultpeek-cli: no such file or folder: " + folder / "good.zip/inner.vpk/scripts/a.txt" +
                           "\nvaultpeek-cli: " + folder / "good.zip/inner.vpk" +
                           vpkSaid);
}

TEST(RenderReason, AModelWithoutTrianglesIsAFailureThatSaysWhy)
{
    TempFolder folder;
    std::string empty = folder.Write("faces.x", Bytes("xof 0303txt 0032\r\nMesh {\r\n3;\r\n0;0;0;,\r\n}\r\n"));
    std::string broken = folder.Write("box.mdl", WriteMdl(CrateFixture()).mdl);
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {empty, "vaultpeek-cli: nothing to draw in " + empty + ": it holds no triangles to draw\nvaultpeek-cli: warning: line 4: fewer mesh"},
        {broken, "vaultpeek-cli: cannot load the model " + broken + ": no .dx80.vtx companion beside"},
        {folder.Write("notes.png", Bytes("text")), "cannot read the picture"},
    };
    for (const Case& c : cases) {
        CliRun run = RunCliWith({"render", c.path, "-o", folder / "out.png"});
        // GTEST_SKIP returns from the test, so the first case that meets this ends the remaining
        // ones too.
        if (run.err.find(NO_CONTEXT) != std::string::npos)
            GTEST_SKIP() << run.err;
        EXPECT_EQ(run.status, 1) << c.path;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
