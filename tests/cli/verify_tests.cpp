/*
 * Checks the command line program's verify command on archives that the fixture writers build in
 * memory and TempFolder puts on disk. Sound archives must end with status 0, damaged ones with 1,
 * and missing or unsuitable paths with 2. To damage an archive, a test asks its writer for the
 * extents of the members, changes chosen bytes there and writes the result. The output names what
 * is damaged and ends with a summary of members, pack files and damage.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/bsa_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Offset of the compressed size in a central directory record: signature 4, two versions 4, flags
// 2, method 2, time and date 4 and CRC 4 bytes come before it.
constexpr size_t ZIP_CENTRAL_COMPRESSED_SIZE = 20;
// A VPK record ends with the member's data offset and size.
constexpr size_t VPK_RECORD_SIZE_FROM_END = 4;

// Whole lines are added until the size is reached and the excess is cut off: Text(100) collects
// eight lines of 14 bytes, 112 in all, and keeps 100. The numbering keeps the lines different, and
// equal sizes give equal bytes.
std::vector<uint8_t> Text(size_t size)
{
    std::string text;
    for (size_t i = 0; text.size() < size; ++i)
        text += "member line " + std::to_string(i) + "\n";
    text.resize(size);
    return Bytes(text);
}

// Holds a stored member, one with the writer's default method and an empty folder, so each of
// these goes through the check.
std::vector<uint8_t> SoundZip()
{
    ZipWriter zip;
    zip.AddFile("docs/stored.txt", Text(3000), ZipMethod::Stored);
    zip.AddFile("docs/deflated.txt", Text(40000));
    zip.AddFolder("empty");
    return zip.Bytes();
}

std::vector<uint8_t> SoundVpk()
{
    VpkWriter vpk;
    vpk.Add("scripts/a.txt", Text(100));
    vpk.Add("scripts/b.txt", Text(200));
    return vpk.Bytes();
}

std::vector<uint8_t> SoundBsa()
{
    BsaWriter bsa(BSA_ARCHIVE_FLAG_COMPRESSED);
    bsa.Add("meshes", "chair.nif", Text(5000));
    return bsa.Bytes();
}

} // namespace

TEST(Verify, SoundPackFilesOfEachFormatBelowAFolderPass)
{
    TempFolder folder;
    folder.Write("game/data.zip", SoundZip());
    folder.Write("game/deep/pack000.vpk", SoundVpk());
    folder.Write("game/deep/Data/meshes.bsa", SoundBsa());
    folder.Write("game/readme.txt", Bytes("not a pack file"));

    CliRun run = RunCliWith({"verify", folder / "game"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The zip counts 3, the VPK 2 and the BSA 1, so the zip's empty folder is a member as well.
    // The text file is passed over silently here, though naming such a file directly is an error.
    EXPECT_EQ(run.out, "6 members checked in 3 pack files, 0 damaged\n");
    EXPECT_EQ(run.err, "");
}

TEST(Verify, EachDamagedMemberIsNamedWithItsReason)
{
    struct Case {
        const char* name;
        // A function instead of finished bytes, so each archive is made only when the loop reaches
        // its case.
        std::function<std::vector<uint8_t>()> write;
        std::vector<std::string> lines; // after the archive's path
        const char* summary;
    };
    const Case cases[] = {
        {"flipped.zip",
         [] {
             ZipWriter zip;
             zip.AddFile("good.txt", Text(100), ZipMethod::Stored);
             zip.AddFile("flipped.txt", Text(3000), ZipMethod::Stored);
             std::vector<MemberExtent> extents;
             std::vector<uint8_t> bytes = zip.Bytes(&extents);
             // Flips a single bit of the second member's stored data. All sizes and the directory
             // remain right, so nothing but the checksum can reveal it.
             bytes[extents[1].dataEnd - 100] ^= 0x20;
             return bytes;
         },
         {"/flipped.txt: damaged: CRC mismatch"},
         "2 members checked in 1 pack files, 1 damaged\n"},
        {"cut.zip",
         [] {
             ZipWriter zip;
             zip.AddFile("cut.txt", Text(40000));
             std::vector<MemberExtent> extents;
             std::vector<uint8_t> bytes = zip.Bytes(&extents);
             // Halves the compressed size in the directory, so the member's data ends too early.
             // memcpy is used because the field need not be aligned. The expected line leaves the
             // reason open.
             uint32_t storedSize = 0;
             std::memcpy(&storedSize, &bytes[extents[0].recordBegin + ZIP_CENTRAL_COMPRESSED_SIZE], 4);
             storedSize /= 2;
             std::memcpy(&bytes[extents[0].recordBegin + ZIP_CENTRAL_COMPRESSED_SIZE], &storedSize, 4);
             return bytes;
         },
         {"/cut.txt: damaged: "},
         "1 members checked in 1 pack files, 1 damaged\n"},
        {"corrupt.bsa",
         [] {
             BsaWriter bsa(BSA_ARCHIVE_FLAG_COMPRESSED);
             bsa.Add("meshes", "chair.nif", Text(5000));
             bsa.Add("meshes", "table.nif", Text(5000));
             std::vector<MemberExtent> extents;
             std::vector<uint8_t> bytes = bsa.Bytes(&extents);
             // Spares the first 8 bytes of the member and overwrites the rest, without touching
             // the directory or the other member, so only table.nif may be reported.
             for (size_t i = extents[1].dataBegin + 8; i < extents[1].dataEnd; ++i)
                 bytes[i] = 0xFF;
             return bytes;
         },
         {"/meshes/table.nif: damaged: "},
         "2 members checked in 1 pack files, 1 damaged\n"},
        // A format without checksums: a member that reaches past the end of the file is cut
        // to what exists when the directory is read.
        {"past_end.vpk",
         [] {
             VpkWriter vpk;
             vpk.Add("scripts/a.txt", Text(100));
             vpk.Add("scripts/b.txt", Text(200));
             std::vector<MemberExtent> extents;
             std::vector<uint8_t> bytes = vpk.Bytes(&extents);
             // One GiB is far beyond the end of this small file. The report is about the archive
             // and not a member, and both members still count as checked.
             uint32_t huge = 1 << 30;
             std::memcpy(&bytes[extents[1].recordEnd - VPK_RECORD_SIZE_FROM_END], &huge, 4);
             return bytes;
         },
         {": read only in part: "},
         "2 members checked in 1 pack files, 1 damaged\n"},
        {"no_end.zip",
         [] {
             // The directory of a zip lies at its end, so the first half alone cannot be opened.
             // It counts as damaged, but not as a pack file.
             std::vector<uint8_t> bytes = SoundZip();
             bytes.resize(bytes.size() / 2);
             return bytes;
         },
         {": not opened as ZIP Archive: "},
         "0 members checked in 0 pack files, 1 damaged\n"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        std::string archive = folder.Write(c.name, c.write());
        // The archive is given once by its own path and once through its folder, with the same
        // report expected. A new folder for each case keeps other archives out of the count.
        for (const std::string& given : {archive, folder.Path()}) {
            CliRun run = RunCliWith({"verify", given});
            EXPECT_EQ(run.status, 1) << c.name << ": " << run.out << run.err;
            for (const std::string& line : c.lines)
                EXPECT_TRUE(Contains(run.out, archive + line)) << c.name << ": " << run.out;
            EXPECT_TRUE(run.out.ends_with(c.summary)) << c.name << ": " << run.out;
        }
    }
}

TEST(Verify, PackFilesInsidePackFilesAndSeveralPathsAreChecked)
{
    TempFolder folder;
    ZipWriter inner;
    inner.AddFile("deep.txt", Text(500), ZipMethod::Stored);
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> innerBytes = inner.Bytes(&extents);
    // The inner archive is damaged before the outer one is written, so the outer checksum fits the
    // damaged bytes and only deep.txt is wrong.
    innerBytes[extents[0].dataEnd - 1] ^= 1;
    ZipWriter outer;
    outer.AddFile("inner.zip", innerBytes, ZipMethod::Stored);
    std::string archive = folder.Write("outer.zip", outer.Bytes());
    std::string vpk = folder.Write("pack000.vpk", SoundVpk());

    CliRun run = RunCliWith({"verify", archive + "/inner.zip", vpk});
    EXPECT_EQ(run.status, 1) << run.err;
    // One member of inner.zip and two of the VPK make 3. The outer archive is only the way to the
    // inner one and is not counted.
    EXPECT_EQ(run.out, archive + "/inner.zip/deep.txt: damaged: CRC mismatch\n"
                                 "3 members checked in 2 pack files, 1 damaged\n");
}

TEST(Verify, MissingPathsAndOtherFilesExitWithTwo)
{
    TempFolder folder;
    std::string vpk = folder.Write("pack000.vpk", SoundVpk());
    std::string text = folder.Write("notes.txt", Bytes("notes"));
    // A missing path sets the status to 2 but does not stop the run: the VPK before it is still
    // checked and summed up.
    CliRun run = RunCliWith({"verify", vpk, folder / "none"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "2 members checked in 1 pack files, 0 damaged\n");
    EXPECT_EQ(run.err, "vaultpeek-cli: no such file or folder: " + folder / "none" + "\n");
    run = RunCliWith({"verify", text});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vaultpeek-cli: not a folder or pack file: " + text + "\n");
    EXPECT_EQ(RunCliWith({"verify"}).status, 2);
}
