/*
 * Builds BSA archives in memory, some of them damaged on purpose, and checks what the driver
 * recognises, lists and reads from them. A writer lays out the members and can report where each
 * one's record and data lie; the tests use these extents to patch single fields or to cut the file
 * at a chosen place. The bytes then go either to the driver directly, for probing and for refusal
 * reasons, or into a pack folder whose file system lists and reads the members by path. Damage is
 * expected to cost the affected members or the whole listing, while sizes stay bounded by the
 * file.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/bsa_writer.h"
#include "tools/fixtures/deflate.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/canonical_name.h"
#include "vfs/drivers/drivers.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Byte offsets into the archive for the fields that the tests overwrite. They must match the
// layout that the writer produces, or a patch would land in another field.
constexpr size_t BSA_VERSION_FIELD = 4;
constexpr size_t BSA_FOLDER_COUNT_FIELD = 16;
constexpr size_t BSA_FILE_NAMES_LENGTH_FIELD = 28;
// The folder records follow the 36-byte header, and the file count comes after the 8-byte name
// hash of the first record, at offset 44.
constexpr size_t BSA_FIRST_FOLDER_FILE_COUNT = 36 + 8;
// Deflate cannot expand data by more than about 1032 to 1, so a member's size can be bounded by
// the length of its stream, whatever size the archive claims.
constexpr uint32_t BSA_LARGEST_INFLATE_RATIO = 1032;

// Repeated text compresses well and has a size that is easy to check: "helmet " 40 times is 280
// bytes, "boots " 30 times is 180.
std::vector<uint8_t> Repeated(const std::string& text, size_t times)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < times; ++i)
        bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A small archive of the usual shape: compressed by default, one member stored.
BsaWriter GameArchive()
{
    // The archive flag makes compression the default; the last argument of Add inverts it for one
    // member, so door.wav is stored. Tests rely on the order of the members: door.wav is the
    // third, at index 2 of the extents.
    BsaWriter bsa(BSA_ARCHIVE_FLAG_COMPRESSED);
    bsa.Add("meshes\\armor", "helmet.nif", Repeated("helmet ", 40));
    bsa.Add("meshes\\armor", "boots.nif", Repeated("boots ", 30));
    bsa.Add("sound\\fx", "door.wav", Bytes("RIFF door, stored"), true);
    bsa.Add("textures", "sky.dds", Repeated("DDS sky ", 50));
    return bsa;
}

} // namespace

// Each case differs from the good archive in one respect, so a wrong answer points to the check
// that failed. The 35-byte case is one byte short of a header, and the last case has good content
// under an extension that is not taken.
TEST(BsaDriver, FileIdAndVersionDecideWhetherAFileIsABsa)
{
    std::vector<uint8_t> good = GameArchive().Bytes();
    std::vector<uint8_t> version104 = good;
    PutU32(version104, BSA_VERSION_FIELD, 104);
    std::vector<uint8_t> otherId = good;
    otherId[3] = ' ';
    const ProbeCase cases[] = {
        {"version 103", "Oblivion - Meshes.bsa", good, true},
        {"version 104", "Fallout - Meshes.bsa", version104, false},
        {"no zero byte after the id", "other.bsa", otherId, false},
        {"shorter than the header", "short.bsa", std::vector<uint8_t>(good.begin(), good.begin() + 35), false},
        {"another extension", "archive.bsb", good, false},
    };
    ExpectProbes(CreateBsaDriver, cases);
}

// A folder name such as meshes\armor is one string in the archive but must appear as two levels.
// Sizes in the listing are those of the unpacked content, and paths are found whatever their case
// and with either slash.
TEST(BsaDriver, FolderNamesWithPartsGiveNestedFolders)
{
    PackFolder bsa("archive.bsa", GameArchive().Bytes());
    FileSystem& fileSystem = bsa.fileSystem;
    EXPECT_EQ(ListNames(fileSystem, bsa.path), (std::vector<std::string>{"meshes/", "sound/", "textures/"}));
    EXPECT_EQ(ListNames(fileSystem, bsa.path + "/Meshes"), (std::vector<std::string>{"armor/"}));
    EXPECT_EQ(ListItems(fileSystem, bsa.path + "/meshes/armor"),
              (std::vector<ListingRow>{{"boots.nif", 180}, {"helmet.nif", 280}}));
    EXPECT_EQ(ReadMember(fileSystem, bsa.path + "\\MESHES\\ARMOR\\HELMET.NIF"), Repeated("helmet ", 40));
    EXPECT_EQ(ReadText(fileSystem, bsa.path + "/sound/fx/door.wav"), "RIFF door, stored");
}

// The second member comes after the long names, so reading it shows that the reader did not lose
// its place in the folder or file names.
TEST(BsaDriver, LongFolderAndFileNamesAreKept)
{
    std::string folder = "meshes\\" + std::string(200, 'f');
    std::string file = std::string(250, 'n') + ".nif";
    BsaWriter writer;
    writer.Add(folder, file, Bytes("long"));
    writer.Add("short", "after.txt", Bytes("after"));
    PackFolder bsa("archive.bsa", writer.Bytes());
    EXPECT_EQ(ReadText(bsa.fileSystem, bsa.path + "/" + folder + "/" + file), "long");
    EXPECT_EQ(ReadText(bsa.fileSystem, bsa.path + "/short/after.txt"), "after");
}

// A member is compressed when exactly one of the two flags is set, so the four cases cover the
// whole truth table.
TEST(BsaDriver, TheFileBitInvertsTheArchiveCompressionFlag)
{
    struct Case {
        uint32_t archiveFlags;
        bool bit30;
        bool compressed;
    };
    const Case cases[] = {
        {BSA_ARCHIVE_FLAG_COMPRESSED, false, true},
        {BSA_ARCHIVE_FLAG_COMPRESSED, true, false},
        {0, true, true},
        {0, false, false},
    };
    const std::vector<uint8_t> content = Repeated("abcabcabc ", 60);
    for (const Case& item : cases) {
        BsaWriter writer(item.archiveFlags);
        writer.Add("data", "member.txt", content, item.bit30);
        std::vector<MemberExtent> extents;
        PackFolder bsa("archive.bsa", writer.Bytes(&extents));
        std::string member = bsa.path + "/data/member.txt";
        std::string what = "flags " + std::to_string(item.archiveFlags) + ", bit 30 " + std::to_string(item.bit30);
        EXPECT_EQ(ListItems(bsa.fileSystem, bsa.path + "/data"),
                  (std::vector<ListingRow>{{"member.txt", static_cast<uint32_t>(content.size())}}))
            << what;
        EXPECT_EQ(ReadMember(bsa.fileSystem, member), content) << what;
        PackEntry* entry = bsa.fileSystem.ResolveEntry(member);
        ASSERT_NE(entry, nullptr);
        uint32_t stored = static_cast<uint32_t>(extents[0].dataEnd - extents[0].dataBegin);
        // A compressed member begins with 4 bytes that hold its original size, and the zlib stream
        // follows. The entry must therefore point 4 bytes further in and be 4 bytes shorter; a
        // stored member uses its whole extent.
        EXPECT_EQ(entry->storedSize, item.compressed ? stored - 4 : stored) << what;
        EXPECT_EQ(entry->location, item.compressed ? extents[0].dataBegin + 4 : extents[0].dataBegin) << what;
    }
}

// Equal sizes must not be taken as a sign that a member is stored; only the flags decide that.
TEST(BsaDriver, ACompressedMemberAsLongAsItsStreamIsStillInflated)
{
    // Random bytes followed by enough zeros that the zlib stream is exactly as long as the
    // content, so that the sizes alone look like a stored member.
    std::mt19937 random(5);
    // Random bytes do not compress, so their stream is longer than they are. Each zero added
    // lengthens the content by one byte but the stream hardly at all, which lets the two lengths
    // meet. The fixed seed gives the same bytes on each run.
    std::vector<uint8_t> head(300);
    for (uint8_t& byte : head)
        byte = static_cast<uint8_t>(random());
    std::vector<uint8_t> content;
    for (size_t zeros = 0; zeros < 400 && content.empty(); ++zeros) {
        std::vector<uint8_t> candidate = head;
        candidate.resize(head.size() + zeros);
        if (CompressZlib(candidate).size() == candidate.size())
            content = candidate;
    }
    // Without a match the test would prove nothing, so it stops here if no number of zeros below
    // 400 gave equal lengths.
    ASSERT_FALSE(content.empty());
    BsaWriter writer(BSA_ARCHIVE_FLAG_COMPRESSED);
    writer.Add("data", "alike.bin", content);
    writer.Add("data", "other.bin", Bytes("other"), true);
    PackFolder bsa("archive.bsa", writer.Bytes());
    PackEntry* entry = bsa.fileSystem.ResolveEntry(bsa.path + "/data/alike.bin");
    ASSERT_NE(entry, nullptr);
    // Confirms that the entry really has the ambiguous sizes before the content is compared.
    EXPECT_EQ(entry->storedSize, entry->size);
    EXPECT_EQ(ReadMember(bsa.fileSystem, bsa.path + "/data/alike.bin"), content);
    EXPECT_EQ(ReadText(bsa.fileSystem, bsa.path + "/data/other.bin"), "other");
}

// The content is 200 bytes. A stated size of 100 is too small for the stream and the read must
// fail, while a stated 3 GB is only too generous: the size is capped and the read still returns
// the 200 bytes.
TEST(BsaDriver, DamagedStreamsAndSizesThatTheFileCannotHoldReadAsNothing)
{
    const std::vector<uint8_t> content = Repeated("0123456789", 20);
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>& bytes, const MemberExtent& member);
        bool readable;
    };
    const Case cases[] = {
        {"whole", [](std::vector<uint8_t>&, const MemberExtent&) {}, true},
        {"stream damaged",
         [](std::vector<uint8_t>& bytes, const MemberExtent& member) { bytes[member.dataBegin + 8] ^= 0xFF; }, false},
        {"original size smaller than the stream gives",
         [](std::vector<uint8_t>& bytes, const MemberExtent& member) { PutU32(bytes, member.dataBegin, 100); }, false},
        {"original size of 3 GB, bounded by what the stream can give",
         [](std::vector<uint8_t>& bytes, const MemberExtent& member) { PutU32(bytes, member.dataBegin, 0xC0000000); },
         true},
        {"stored size cut by the end of the file",
         [](std::vector<uint8_t>& bytes, const MemberExtent&) { bytes.resize(bytes.size() - 3); }, false},
    };
    for (const Case& item : cases) {
        BsaWriter writer(BSA_ARCHIVE_FLAG_COMPRESSED);
        writer.Add("data", "digits.txt", content);
        std::vector<MemberExtent> extents;
        std::vector<uint8_t> bytes = writer.Bytes(&extents);
        item.damage(bytes, extents[0]);
        PackFolder bsa("archive.bsa", bytes);
        std::string member = bsa.path + "/data/digits.txt";
        uint32_t size = bsa.fileSystem.FileSize(member);
        // Holds for damaged members too, so that a caller who allocates by FileSize is not led to
        // reserve gigabytes for a small file.
        EXPECT_LE(size, BSA_LARGEST_INFLATE_RATIO * bytes.size()) << item.what;
        uint32_t got = 0;
        std::unique_ptr<uint8_t[]> read = bsa.fileSystem.ReadWholeFile(member, &got);
        EXPECT_EQ(read != nullptr, item.readable) << item.what;
        if (item.readable) {
            // Built from the returned count, so the comparison checks the length that was read as
            // well as the bytes.
            EXPECT_EQ(std::vector<uint8_t>(read.get(), read.get() + got), content) << item.what;
        }
    }
}

TEST(BsaDriver, StoredSizesAreBoundedByTheFile)
{
    BsaWriter writer;
    writer.Add("data", "first.txt", Bytes("first"));
    writer.Add("data", "huge.txt", Bytes("huge"));
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = writer.Bytes(&extents);
    // The second member's size word claims 1 GB.
    PutU32(bytes, extents[1].recordBegin + 8, 0x3FFFFFFF);
    PackFolder bsa("archive.bsa", bytes);
    EXPECT_EQ(ListItems(bsa.fileSystem, bsa.path + "/data"),
              (std::vector<ListingRow>{{"first.txt", 5}, {"huge.txt", 4}}));
    EXPECT_EQ(ReadText(bsa.fileSystem, bsa.path + "/data/huge.txt"), "huge");
}

// Names are stored in a block behind all folder and file records. Damage to the records can
// therefore cost every member, while damage inside the names leaves those read before it.
TEST(BsaDriver, CountsAndLengthsBeyondTheFileKeepTheMembersBeforeThem)
{
    BsaWriter writer;
    writer.Add("first", "a.txt", Bytes("a"));
    writer.Add("first", "b.txt", Bytes("b"));
    writer.Add("second", "c.txt", Bytes("c"));
    std::vector<MemberExtent> extents;
    const std::vector<uint8_t> good = writer.Bytes(&extents);
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>& bytes, const std::vector<MemberExtent>& members);
        std::vector<std::string> members;
    };
    const Case cases[] = {
        {"folder count far beyond the file",
         [](std::vector<uint8_t>& bytes, const std::vector<MemberExtent>&) {
             PutU32(bytes, BSA_FOLDER_COUNT_FIELD, 0xFFFFFFFF);
         },
         {}},
        {"first folder's file count far beyond the file: its records run on until the names end",
         [](std::vector<uint8_t>& bytes, const std::vector<MemberExtent>&) {
             // With the count too large, the record of c.txt is taken as one more file of the
             // first folder, which is why it is expected as first/c.txt and not second/c.txt.
             PutU32(bytes, BSA_FIRST_FOLDER_FILE_COUNT, 0xFFFFFFFF);
         },
         {"first/a.txt", "first/b.txt", "first/c.txt"}},
        {"name block shorter than its names",
         [](std::vector<uint8_t>& bytes, const std::vector<MemberExtent>&) {
             // "a.txt" and its zero byte take 6 bytes; the 2 that are left cannot hold "b.txt", so
             // only the first name is complete.
             PutU32(bytes, BSA_FILE_NAMES_LENGTH_FIELD, 8);
         },
         {"first/a.txt"}},
        {"names without terminators",
         [](std::vector<uint8_t>& bytes, const std::vector<MemberExtent>& members) {
             // From this point to the end of the file no zero byte is left to end the name of
             // b.txt, while the name of a.txt lies before it and stays whole.
             std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(members[1].recordEnd - 1), bytes.end(), 'x');
         },
         {"first/a.txt"}},
        {"file cut inside the second folder's block",
         [](std::vector<uint8_t>& bytes, const std::vector<MemberExtent>& members) {
             // Only the hash of the third file record remains, and the name block behind it is
             // gone, so not even the first folder's files have names.
             bytes.resize(members[2].recordBegin + 8);
         },
         {}},
    };
    for (const Case& item : cases) {
        std::vector<uint8_t> bytes = good;
        item.damage(bytes, extents);
        PackFolder bsa("archive.bsa", bytes);
        std::vector<std::string> expected;
        for (const std::string& name : item.members) {
            expected.push_back(name);
            std::replace(expected.back().begin(), expected.back().end(), '\\', '/');
        }
        EXPECT_EQ(FilesBelow(bsa.fileSystem, bsa.path), expected) << item.what;
    }
}

// Folders are numbered from 1 in the messages and files are counted as completed ones, so "0 of
// its 2" means that the first file already failed. An archive without damage must give an empty
// reason.
TEST(BsaDriver, RefusalsAndDamageSayWhereAndWhy)
{
    std::vector<MemberExtent> extents;
    const std::vector<uint8_t> good = GameArchive().Bytes(&extents);
    auto changed = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, at, value);
        return bytes;
    };
    // The file ends inside the record of sound\fx\door.wav, before the name block.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(extents[2].recordBegin + 8));
    BsaWriter longName;
    // With its extension the name has 304 characters, above the limit of 259 that the message
    // states.
    longName.Add("data", std::string(300, 'n') + ".nif", Bytes("long"));
    ZipWriter zip;
    zip.AddFile("readme.txt", Bytes("not a BSA"));
    const ReasonCase cases[] = {
        {"a ZIP archive", "mod.bsa", zip.Bytes(), "no BSA signature (BSA\\0) at the start"},
        {"shorter than the header", "short.bsa", std::vector<uint8_t>(good.begin(), good.begin() + 35),
         "the file is 35 bytes, shorter than the 36-byte header"},
        {"version 104", "Fallout - Meshes.bsa", changed(BSA_VERSION_FIELD, 104),
         "BSA version 104 is not read (103 is)"},
        {"folder count far beyond the file", "folders.bsa", changed(BSA_FOLDER_COUNT_FIELD, 0xFFFFFFFF),
         "the folders end after 0 of 4294967295: the file ends"},
        {"file cut inside the second folder's block", "cut.bsa", cut,
         "folder 1 ends after 0 of its 2 files: the file ends"},
        {"name block shorter than its first name", "names.bsa", changed(BSA_FILE_NAMES_LENGTH_FIELD, 8),
         "folder 1 ends after 0 of its 2 files: a name runs past the end of the name block"},
        {"a file name longer than a path", "long.bsa", longName.Bytes(),
         "folder 1 ends after 0 of its 1 files: a name is longer than 259 characters"},
        {"whole", "Oblivion - Meshes.bsa", good, ""},
    };
    ExpectReasons(CreateBsaDriver, cases);
}

// The inner archive is addressed as if it were a folder of the outer one, in lower case although
// the ZIP spells it Data/Armor.bsa.
TEST(BsaDriver, ABsaInsideAZipIsListedAndRead)
{
    BsaWriter bsa(BSA_ARCHIVE_FLAG_COMPRESSED);
    bsa.Add("meshes\\armor", "helmet.nif", Repeated("helmet ", 40));
    ZipWriter zip;
    zip.AddFile("Data/Armor.bsa", bsa.Bytes());
    PackFolder pack("mod.zip", zip.Bytes());
    std::string bsaPath = pack.path + "/data/armor.bsa";
    EXPECT_EQ(ListNames(pack.fileSystem, bsaPath + "/meshes"), (std::vector<std::string>{"armor/"}));
    EXPECT_EQ(ListItems(pack.fileSystem, bsaPath + "/meshes/armor"), (std::vector<ListingRow>{{"helmet.nif", 280}}));
    EXPECT_EQ(ReadMember(pack.fileSystem, bsaPath + "/meshes/armor/helmet.nif"), Repeated("helmet ", 40));
}

// The members mix compressed and stored data, so damage can reach both ways of reading.
TEST(BsaDriver, DamagedCopiesNeverBreakTheReader)
{
    BsaWriter bsa(BSA_ARCHIVE_FLAG_COMPRESSED);
    bsa.Add("meshes\\armor", "helmet.nif", Repeated("helmet ", 40));
    bsa.Add("meshes\\armor", "boots.nif", Bytes("stored boots"), true);
    bsa.Add("sound", "wind.wav", std::vector<uint8_t>(200, 0x07));
    bsa.Add("textures\\sky", "clouds.dds", Repeated("clouds ", 30));
    MutationPlan plan;
    plan.fileName = "damaged.bsa";
    std::vector<uint8_t> bytes = bsa.Bytes(&plan.members);
    // The 36 header bytes are marked as shared because they describe the archive as a whole and
    // not one member.
    plan.sharedBegin = 0;
    plan.sharedEnd = 36;
    plan.seed = 41;
    RunPackMutations(bytes, plan);
}
