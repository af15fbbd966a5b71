/*
 * Compares archives and folders with the diff command and checks its lines and status: 0 for no
 * difference, 1 for differences, 2 for trouble. The fixture writes an old and a new archive, and
 * one expected listing serves for comparing them directly, comparing with an unpacked folder and
 * extracting what changed. Further archives are made inside the tests for large files, unusual
 * names and wrong arguments.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Two builds of a game's archive: one file kept, one removed, one added, one grown, and one
// of the same size with other bytes (and so another CRC-32).
class DiffOfTwoBuilds : public ::testing::Test {
protected:
    // kept.txt has the same bytes in both archives but is stored uncompressed in the new one, so a
    // difference in packing alone must not be reported. grown.cfg is spelled in different case on
    // the two sides and must still be matched as one file.
    void SetUp() override
    {
        ZipWriter old;
        old.AddFile("docs/kept.txt", Bytes("kept the same"));
        old.AddFile("docs/removed.txt", Bytes("gone"));
        old.AddFile("Scripts/grown.cfg", Bytes("short"), ZipMethod::Stored);
        old.AddFile("scripts/same_size.cfg", Bytes("value 1"));
        oldZip = folder.Write("old.zip", old.Bytes());
        ZipWriter next;
        next.AddFile("docs/kept.txt", Bytes("kept the same"), ZipMethod::Stored);
        next.AddFile("docs/added.txt", Bytes("new"));
        next.AddFile("scripts/GROWN.cfg", Bytes("much longer"));
        next.AddFile("scripts/same_size.cfg", Bytes("value 2"), ZipMethod::Stored);
        newZip = folder.Write("new.zip", next.Bytes());
    }

    TempFolder folder;
    std::string oldZip;
    std::string newZip;
};

// A changed file appears under the new archive's spelling, with its old and new size: "short" is 5
// bytes and "much longer" 11. For same_size.cfg the sizes are equal and the M rests on the content
// alone.
const char EXPECTED_DIFF[] = "+ docs/added.txt\n"
                             "- docs/removed.txt\n"
                             "M scripts/GROWN.cfg (5 -> 11)\n"
                             "M scripts/same_size.cfg (7 -> 7)\n";

} // namespace

TEST_F(DiffOfTwoBuilds, TwoZipsDifferByAddedRemovedAndChangedFilesSortedByPath)
{
    CliRun run = RunCliWith({"diff", oldZip, newZip});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, EXPECTED_DIFF);
    EXPECT_EQ(run.err, "");
    // An archive compared with itself prints nothing and gives 0, so scripts can go by the status.
    run = RunCliWith({"diff", oldZip, oldZip});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(DiffOfTwoBuilds, AFolderIsComparedWithAPackFileByItsBytes)
{
    // The folder stores no CRC-32, so files of one size are compared by their bytes.
    CliRun extracted = RunCliWith({"extract", newZip, "-o", folder / "unpacked"});
    // The folder is the source of both comparisons below, so the test cannot go on when the
    // extraction failed.
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    CliRun run = RunCliWith({"diff", folder / "unpacked", newZip});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");

    // The unpacked folder stands in for the new archive and must give the very same listing,
    // spelling and order included.
    run = RunCliWith({"diff", oldZip, folder / "unpacked"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, EXPECTED_DIFF);

    // A byte changed in the middle of a large file, and one more at the end of another.
    std::vector<uint8_t> large(700000, 'x');
    ZipWriter big;
    big.AddFile("large.bin", large);
    big.AddFile("tail.bin", Bytes("tail"), ZipMethod::Stored);
    std::string bigZip = folder.Write("big.zip", big.Bytes());
    // The size stays 700000, so the change is found only if the comparison reads on to byte
    // 350000. tail.bin is still equal here and must not be listed.
    large[350000] = 'y';
    folder.Write("big/large.bin", large);
    folder.Write("big/tail.bin", Bytes("tail"));
    run = RunCliWith({"diff", folder / "big", bigZip});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "M large.bin (700000 -> 700000)\n");
    // "tale" has the length of "tail", so again only the bytes differ. The large file is put back
    // as it was, which leaves one line to expect, and the pack file is now the first argument.
    folder.Write("big/tail.bin", Bytes("tale"));
    large[350000] = 'x';
    folder.Write("big/large.bin", large);
    run = RunCliWith({"diff", bigZip, folder / "big"});
    EXPECT_EQ(run.out, "M tail.bin (4 -> 4)\n");
}

TEST_F(DiffOfTwoBuilds, ExtractChangedWritesTheAddedAndChangedFilesOfB)
{
    CliRun run = RunCliWith({"diff", oldZip, newZip, "--extract-changed", folder / "update"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, EXPECTED_DIFF);
    // removed.txt has nothing to write, and kept.txt did not change, so three files remain,
    // spelled as in B.
    EXPECT_EQ(FilesIn(folder / "update"),
              (std::vector<std::string>{"docs/added.txt", "scripts/GROWN.cfg", "scripts/same_size.cfg"}));
    EXPECT_EQ(ReadBytes(folder / "update/scripts/same_size.cfg"), Bytes("value 2"));

    // Names that would leave the folder are written inside it, as extract writes them.
    ZipWriter hostile;
    // Taken literally from out/inner, two steps up would end at escaped.txt in the temporary
    // folder, and one step up at out/escaped.txt. Both places are checked to be empty, and the
    // file must be inside out/inner.
    hostile.AddFile("../../escaped.txt", Bytes("x"), ZipMethod::Stored);
    std::string hostileZip = folder.Write("hostile.zip", hostile.Bytes());
    run = RunCliWith({"diff", oldZip, hostileZip, "--extract-changed", folder / "out/inner"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "out/escaped.txt"));
    EXPECT_EQ(ReadBytes(folder / "out/inner/escaped.txt"), Bytes("x"));
}

TEST_F(DiffOfTwoBuilds, MissingPathsAndFilesAreTrouble)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    std::string text = folder.Write("notes.txt", Bytes("notes"));
    // The rows are a missing path, a file that is neither folder nor pack file, and a missing
    // second argument. The whole error text is compared, so nothing else may be printed with it.
    const Case cases[] = {
        {{"diff", oldZip, folder / "none.zip"}, "vaultpeek-cli: no such file or folder: " + folder / "none.zip" + "\n"},
        {{"diff", text, oldZip}, "vaultpeek-cli: not a folder or pack file: " + text + "\n"},
        {{"diff", oldZip}, "usage: vaultpeek-cli diff A B [--extract-changed DIR]\n"},
    };
    for (const Case& c : cases) {
        CliRun run = RunCliWith(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
    }
}
