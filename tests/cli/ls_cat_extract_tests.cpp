/*
 * Drives ls, cat and extract over real folders, pack files and pack files inside pack files, and
 * checks the printed text, the exit status and the files on disk. The fixture builds one small
 * game folder for each test, and the tests address it with paths that run straight through a pack
 * file into its members. Archives with member names that point outside the target folder, and
 * wrong command lines, are covered as well.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A game folder with two numbered VPK files, a ZIP holding a ZIP, and loose files.
class CliOnGameFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two VPK files share no member, so a file found through the wrong one can be told by
        // its content.
        VpkWriter first;
        first.Add("materials/walls/brick.tth", Bytes("brick"));
        first.Add("scripts/readme.txt", Bytes("hello"));
        folder.Write("game/pack000.vpk", first.Bytes());
        VpkWriter second;
        second.Add("models/chair.mdl", Bytes("chair"));
        folder.Write("game/pack001.vpk", second.Bytes());

        ZipWriter inner;
        inner.AddFile("deep.txt", Bytes("deep"));
        ZipWriter outer;
        outer.AddFile("docs/a.txt", Bytes("aaa"), ZipMethod::Stored);
        // Stored and not deflated, so the inner archive lies in the outer one byte for byte.
        outer.AddFile("inner.zip", inner.Bytes(), ZipMethod::Stored);
        folder.Write("game/data.zip", outer.Bytes());
        folder.Write("game/notes.txt", Bytes("notes"));
    }

    // GoogleTest makes a new fixture object for each test, so no test sees the files that another
    // one wrote.
    TempFolder folder;
};

} // namespace

TEST_F(CliOnGameFolder, ListsRecursivelyIntoPackFiles)
{
    CliRun run = RunCliWith({"ls", "-R", folder / "game"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The recursive listing enters the pack files that lie in the real folder but not inner.zip,
    // which is itself a member: it appears without a slash and without its deep.txt. Each VPK
    // lists its own members only.
    EXPECT_EQ(run.out, "data.zip/\n"
                       "data.zip/docs/\n"
                       "data.zip/docs/a.txt\n"
                       "data.zip/inner.zip\n"
                       "notes.txt\n"
                       "pack000.vpk/\n"
                       "pack000.vpk/materials/\n"
                       "pack000.vpk/materials/walls/\n"
                       "pack000.vpk/materials/walls/brick.tth\n"
                       "pack000.vpk/scripts/\n"
                       "pack000.vpk/scripts/readme.txt\n"
                       "pack001.vpk/\n"
                       "pack001.vpk/models/\n"
                       "pack001.vpk/models/chair.mdl\n");

    // With -l the size stands before the name, padded on the left with spaces.
    run = RunCliWith({"ls", "-l", folder / "game/pack000.vpk/scripts"});
    EXPECT_EQ(run.out, "         5 readme.txt\n");
    // Named directly, the nested archive does open, although the recursive listing above stops
    // before it.
    run = RunCliWith({"ls", folder / "game/data.zip/inner.zip"});
    EXPECT_EQ(run.out, "deep.txt\n");
}

TEST_F(CliOnGameFolder, CatsMembersOfPackFilesAndTheirSiblings)
{
    struct Case {
        std::string path;
        std::string content;
    };
    // The second case finds "scripts" under another case and with a backslash as separator. The
    // third asks pack000.vpk for a file that only pack001.vpk holds, and gets it from that
    // sibling.
    const Case cases[] = {
        {"game/notes.txt", "notes"},
        {"game/pack000.vpk/SCRIPTS\\readme.txt", "hello"},
        {"game/pack000.vpk/models/chair.mdl", "chair"},
        {"game/data.zip/docs/a.txt", "aaa"},
        {"game/data.zip/inner.zip/deep.txt", "deep"},
    };
    for (const Case& c : cases) {
        CliRun run = RunCliWith({"cat", folder / c.path});
        EXPECT_EQ(run.status, 0) << c.path << ": " << run.err;
        EXPECT_EQ(run.out, c.content) << c.path;
    }
}

TEST_F(CliOnGameFolder, MissingPathsExitWithTwo)
{
    for (const char* command : {"ls", "cat"}) {
        // This name is in neither of the two VPK files, so looking in the sibling cannot find it
        // either.
        std::string missing = folder / "game/pack000.vpk/none.txt";
        CliRun run = RunCliWith({command, missing});
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_EQ(run.err, "vaultpeek-cli: no such file or folder: " + missing + "\n");
    }
    CliRun run = RunCliWith({"extract", folder / "nothing", "-o", folder / "out"});
    EXPECT_EQ(run.status, 2);
    // The summary is printed even if no source was found, and the missing path is not counted as
    // failed; only the status tells of it.
    EXPECT_EQ(run.out, "0 files copied, 0 failed\n");
}

TEST_F(CliOnGameFolder, ExtractsFilesFoldersAndPackFilesAsTrees)
{
    CliRun run = RunCliWith({"extract", folder / "game/pack000.vpk", folder / "game/data.zip/docs/a.txt",
                             folder / "game/pack001.vpk/models", "-o", folder / "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Two files from pack000.vpk, one from the ZIP and one from the models folder make 4. The
    // chair in the sibling of pack000.vpk is not pulled in by extracting that file.
    EXPECT_EQ(run.out, "4 files copied, 0 failed\n");
    // A pack file keeps its folders below the target. A single file lands there under its bare
    // name, and a folder gives its contents without its own name, so the chair is not under
    // models.
    EXPECT_EQ(ReadBytes(folder / "out/materials/walls/brick.tth"), Bytes("brick"));
    EXPECT_EQ(ReadBytes(folder / "out/scripts/readme.txt"), Bytes("hello"));
    EXPECT_EQ(ReadBytes(folder / "out/a.txt"), Bytes("aaa"));
    EXPECT_EQ(ReadBytes(folder / "out/chair.mdl"), Bytes("chair"));
}

TEST_F(CliOnGameFolder, HostileMemberNamesStayInsideTheOutputFolder)
{
    ZipWriter hostile;
    hostile.AddFile("../../escaped.txt", Bytes("x"), ZipMethod::Stored);
    hostile.AddFile("/abs/rooted.txt", Bytes("y"), ZipMethod::Stored);
    hostile.AddFile("C:\\drive.txt", Bytes("z"), ZipMethod::Stored);
    hostile.AddFile("a//b///c.txt", Bytes("w"), ZipMethod::Stored);
    hostile.AddFile("\\\\server\\share\\unc.txt", Bytes("u"), ZipMethod::Stored);
    folder.Write("hostile.zip", hostile.Bytes());

    // Every member is listed, read and written under its name with the parts that would
    // leave the folder taken off.
    CliRun run = RunCliWith({"extract", folder / "hostile.zip", "-o", folder / "out/inner"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "5 files copied, 0 failed\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "out/escaped.txt"));
    std::vector<std::string> written;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder / "out/inner")) {
        if (item.is_regular_file())
            written.push_back(std::filesystem::relative(item.path(), folder / "out/inner").string());
    }
    // A directory iterator gives no fixed order, so the names are sorted before they are compared
    // with the full list.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"a/b/c.txt", "abs/rooted.txt", "drive.txt", "escaped.txt",
                                                 "server/share/unc.txt"}));
    EXPECT_EQ(ReadBytes(folder / "out/inner/escaped.txt"), Bytes("x"));
    // Backslashes are shown escaped, as control characters are.
    for (const char* stored : {"../../escaped.txt", "/abs/rooted.txt", "C:\\\\drive.txt", "\\\\\\\\server"})
        EXPECT_NE(run.err.find(std::string("stored as ") + stored), std::string::npos) << stored << run.err;
    EXPECT_NE(run.err.find("written inside it"), std::string::npos);
    // Members are reached by the name after it was cut, the same one that extract wrote.
    EXPECT_EQ(RunCliWith({"cat", folder / "hostile.zip/escaped.txt"}).out, "x");
}

TEST(Cli, HelpVersionAndUsage)
{
    // The whole line is compared, so this has to change together with the version.
    EXPECT_EQ(RunCliWith({"--version"}).out, "vaultpeek-cli 3.2.0\n");
    CliRun help = RunCliWith({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("extract PATH... -o DIR"), std::string::npos);
    // Status 2 stands for a wrong command line here: an unknown command, extract without -o, and
    // an unknown option.
    EXPECT_EQ(RunCliWith({"frobnicate"}).status, 2);
    EXPECT_EQ(RunCliWith({"extract", "x"}).status, 2);
    EXPECT_EQ(RunCliWith({"ls", "-z", "x"}).status, 2);
}
