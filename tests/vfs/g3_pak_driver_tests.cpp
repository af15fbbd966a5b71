/*
 * Tests the G3 pack driver on packs built in memory, some whole and some damaged at a chosen spot.
 * WriteG3Pak turns a list of members into a complete pack; G3PakDirectoryWriter spells out a
 * directory record by record so that a test can break it, and AssembleG3Pak joins that directory
 * to a payload. PackFolder writes the bytes under a chosen name, and its FileSystem then probes,
 * lists or reads them. The refusal texts are tested on CreateG3PakDriver instead, and the mutation
 * tests at the end work on damaged copies of one small pack.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/deflate.h"
#include "tools/fixtures/g3_pak_writer.h"
#include "vfs/drivers/drivers.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every file entry of the hand-made directories points at these bytes.
const std::vector<uint8_t> SHARED_DATA = Bytes("0123456789");
// The payload handed to AssembleG3Pak begins right after the header record, so its first byte has
// this offset.
constexpr uint64_t SHARED_OFFSET = G3PAK_HEADER_RECORD;

// Stored size and size are both 10, so the entry reads back as the plain bytes. Entries may point
// at the same range, which lets a directory hold several names over one payload.
void SharedFile(G3PakDirectoryWriter& directory, std::string_view name)
{
    directory.File(name, SHARED_OFFSET, SHARED_DATA.size(), SHARED_DATA.size());
}

} // namespace

TEST(G3PakDriver, ListsFoldersAndReadsStoredAndCompressedMembers)
{
    // Stored and compressed members are mixed at the root, in a folder and in a folder's
    // subfolder, so both ways of reading are met at more than one depth.
    const std::vector<G3PakMember> members = {
        {"Strings/info.txt", Bytes("stored text\n"), false},
        {"Strings/de/info.txt", Bytes("komprimierter Text, komprimierter Text\n"), true},
        {"Templates/hero.tple", Pattern(12000, 1), true},
        {"tiny.txt", Bytes("ab"), true},
        {"readme.txt", Bytes("Read me.\n"), false},
        {"notes.txt", Pattern(3000, 2), true},
    };
    PackFolder fixture;
    std::string pack = fixture.Write("templates.pak", WriteG3Pak(members));
    FileSystem& fileSystem = fixture.fileSystem;

    // The root folder's counts are 2 (Strings, Templates) and 3 (the files at the root).
    EXPECT_EQ(ListNames(fileSystem, pack),
              (std::vector<std::string>{"notes.txt", "readme.txt", "Strings/", "Templates/", "tiny.txt"}));
    // The pack spells the folder "Strings"; asking for it in lower case shows that lookups ignore
    // case.
    EXPECT_EQ(ListNames(fileSystem, pack + "/strings"), (std::vector<std::string>{"de/", "info.txt"}));
    for (const G3PakMember& member : members) {
        SCOPED_TRACE(member.path);
        EXPECT_EQ(ReadMember(fileSystem, pack + "/" + member.path), member.data);
        EXPECT_EQ(fileSystem.FileSize(pack + "/" + member.path), member.data.size());
    }
    // Two bytes cannot shrink: the zlib header and checksum alone add six. A stored size above the
    // size is therefore legitimate and must not be taken for damage.
    const PackEntry* tiny = fileSystem.ResolveEntry(pack + "/tiny.txt");
    ASSERT_TRUE(tiny);
    EXPECT_GT(tiny->storedSize, tiny->size);
    // The opposite of tiny.txt: 12000 patterned bytes do shrink, so storedSize has to be the
    // packed length and not a copy of size.
    const PackEntry* hero = fileSystem.ResolveEntry(pack + "/templates/hero.tple");
    ASSERT_TRUE(hero);
    EXPECT_LT(hero->storedSize, hero->size);
}

TEST(G3PakDriver, ReadWithASmallerMaximumGivesTheFirstBytes)
{
    PackFolder fixture;
    std::string pack = fixture.Write(
        "templates.pak", WriteG3Pak({{"stored.bin", Pattern(5000, 1), false}, {"packed.bin", Pattern(5000, 2), true}}));
    for (const char* name : {"stored.bin", "packed.bin"}) {
        // The first letter selects the seed the member was written with, 1 for stored.bin and 2
        // for packed.bin, so a read that returned the other member would fail.
        const std::vector<uint8_t> expected = Pattern(5000, name[0] == 's' ? 1 : 2);
        // One byte, a small part, and one byte short of the whole 5000. For packed.bin the read
        // has to stop while the stream still has output to give.
        for (uint32_t maximum : {1u, 100u, 4999u}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(maximum));
            ExpectReadStopsAtTheMaximum(fixture.fileSystem, pack + "/" + name, expected, maximum);
        }
    }
}

TEST(G3PakDriver, TakesOnlyTaggedFilesWithAnExtensionStartingWithP)
{
    struct Case {
        const char* name;
        const char* fileName;
        // Changes a well-formed pack before it is written. Where it does nothing, the file name
        // alone decides the result.
        std::function<void(std::vector<uint8_t>&)> edit;
        bool taken;
    };
    // An end of 0x100000000 has zeros in its low 32 bits: cut to 32 bits it would be 0 and lie
    // before the start. The pack is still taken, so the bounds must be compared as 64-bit values,
    // and an end past the file's own end is no ground for refusal here.
    const std::vector<Case> cases = {
        {"a .pak file", "a.pak", [](std::vector<uint8_t>&) {}, true},
        {"a patch volume", "a.p00", [](std::vector<uint8_t>&) {}, true},
        {"another extension", "a.bin", [](std::vector<uint8_t>&) {}, false},
        {"another tag", "a.pak", [](std::vector<uint8_t>& bytes) { bytes[7] = '1'; }, false},
        {"directory end at its start", "a.pak",
         [](std::vector<uint8_t>& bytes) {
             // Both bounds become 1000. The end has to be past the start, so equal bounds are
             // refused as well.
             PutU64(bytes, 40, 1000);
             PutU64(bytes, 32, 1000);
         },
         false},
        {"directory end before its start", "a.pak", [](std::vector<uint8_t>& bytes) { PutU64(bytes, 40, 48); }, false},
        {"directory end above 4 GiB", "a.pak", [](std::vector<uint8_t>& bytes) { PutU64(bytes, 40, 0x100000000ull); },
         true},
        {"shorter than a header", "a.pak", [](std::vector<uint8_t>& bytes) { bytes.resize(47); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases use the name a.pak, so a new folder per case keeps one case's file and
        // mounts away from the next.
        PackFolder fixture;
        std::vector<uint8_t> bytes = WriteG3Pak({{"readme.txt", Bytes("x"), false}});
        c.edit(bytes);
        // ProbeDriver answers with the index of the driver that takes the file, or -1 when none
        // does.
        EXPECT_EQ(fixture.fileSystem.ProbeDriver(fixture.Write(c.fileName, bytes)), c.taken ? DriverIndexOfIcon("DirG3") : -1);
    }
}

// Two kinds of damage are told apart. If a count, a length or the nesting breaks, the place of the
// next record is unknown, so reading ends and the earlier members stay. If only one entry's name,
// sizes or offset are unusable, that entry is dropped and two.txt after it is still listed.
TEST(G3PakDriver, DamagedDirectoriesKeepTheMembersReadBeforeTheDamage)
{
    struct Case {
        const char* name;
        std::function<void(G3PakDirectoryWriter&)> directory;
        std::vector<std::string> listed;
    };
    // A folder is written as head, subfolder count, subfolders, file count, files. The outer
    // folders' file counts therefore come after the whole nest, and after.txt is reached only once
    // the nest has been walked. Depth 100 puts 102 folders on one path, counting the root and the
    // innermost, and is read to the end; depth 1000 stops inside the nest and leaves only
    // A\first.txt.
    auto nested = [](uint32_t depth) {
        // The depth is captured by copy because the returned function runs after this factory's
        // parameter is gone.
        return [depth](G3PakDirectoryWriter& directory) {
            directory.FolderHead("");
            directory.Count(2);
            directory.FolderHead("A");
            directory.Count(0);
            directory.Count(1);
            // The file entry spells out its own path. deep.txt below is written without one and is
            // listed as DEEP.TXT, so the folder heads add nothing to a member's name.
            SharedFile(directory, "A\\first.txt");
            for (uint32_t i = 0; i < depth; ++i) {
                directory.FolderHead("d");
                directory.Count(1);
            }
            directory.FolderHead("d");
            directory.Count(0);
            directory.Count(1);
            SharedFile(directory, "deep.txt");
            // The outer "d" folders still owe their file counts. Without these zeros the root's
            // count would be read as one of theirs.
            for (uint32_t i = 0; i < depth; ++i)
                directory.Count(0);
            directory.Count(1);
            SharedFile(directory, "after.txt");
        };
    };
    // The count is written as given, whatever number of entries follows, so a case can claim more
    // files than it supplies. Reading must not rely on it: with 0xFFFFFFFF claimed, both real
    // entries are still listed.
    auto rootWithFiles = [](uint32_t count, const std::function<void(G3PakDirectoryWriter&)>& files) {
        return [count, files](G3PakDirectoryWriter& directory) {
            directory.FolderHead("");
            directory.Count(0);
            directory.Count(count);
            files(directory);
        };
    };
    // The distance is measured from the current end of the directory, so the call must come right
    // after the entry it changes and before another is added.
    auto patchLast = [](G3PakDirectoryWriter& directory, size_t fromEnd, uint32_t value) {
        directory.bytes.PutU32At(directory.bytes.Size() - fromEnd, value);
    };
    const std::vector<Case> cases = {
        {"folders nested as deep as real ones", nested(100), {"AFTER.TXT", "A\\FIRST.TXT", "DEEP.TXT"}},
        {"folders nested deeper than any real one", nested(1000), {"A\\FIRST.TXT"}},
        {"a count claims more entries than the block holds",
         rootWithFiles(0xFFFFFFFF, [](G3PakDirectoryWriter& d) { SharedFile(d, "one.txt"); SharedFile(d, "two.txt"); }),
         {"ONE.TXT", "TWO.TXT"}},
        {"a name length past the block",
         rootWithFiles(3,
                       [&](G3PakDirectoryWriter& d) {
                           SharedFile(d, "one.txt");
                           SharedFile(d, "two.txt");
                           // An entry's last 16 bytes are the name length (4), "two.txt" with its
                           // terminator (8) and 4 more bytes, so this overwrites the length.
                           // three.txt is intact but cannot be found behind a name of unknown
                           // extent.
                           patchLast(d, 4 + 8 + 4, 0x7FFFFFF0);
                           SharedFile(d, "three.txt");
                       }),
         {"ONE.TXT"}},
        {"a name length up to the end of the block without its terminator",
         rootWithFiles(2,
                       [&](G3PakDirectoryWriter& d) {
                           SharedFile(d, "one.txt");
                           SharedFile(d, "two.txt");
                           // Twelve bytes follow the length field, so a length of 12 ends exactly
                           // at the block's end and leaves no byte for the terminator. A check of
                           // the length alone would let it through.
                           patchLast(d, 4 + 8 + 4, 8 + 4);
                       }),
         {"ONE.TXT"}},
        {"file entries with an empty name",
         rootWithFiles(2, [](G3PakDirectoryWriter& d) { SharedFile(d, ""); SharedFile(d, "two.txt"); }),
         {"TWO.TXT"}},
        {"a stored member far larger than the file",
         rootWithFiles(2,
                       [](G3PakDirectoryWriter& d) {
                           // The two sizes agree, so only a comparison with the file's real length
                           // shows that the entry is unusable.
                           d.File("huge.bin", SHARED_OFFSET, 0xC0000000, 0xC0000000);
                           SharedFile(d, "two.txt");
                       }),
         {"TWO.TXT"}},
        {"a compressed member whose size its stored bytes cannot inflate to",
         rootWithFiles(2,
                       [](G3PakDirectoryWriter& d) {
                           // Deflate expands at most about 1032 to 1, so 10 stored bytes give some
                           // 10 KB at best, far below the 3 GiB claimed. The entry has to be
                           // dropped before memory of that size is requested.
                           d.File("bomb.bin", SHARED_OFFSET, SHARED_DATA.size(), 0xC0000000);
                           SharedFile(d, "two.txt");
                       }),
         {"TWO.TXT"}},
        {"a data offset past the file",
         rootWithFiles(2,
                       [](G3PakDirectoryWriter& d) {
                           d.File("far.bin", 0x7FFFFFFF, SHARED_DATA.size(), SHARED_DATA.size());
                           SharedFile(d, "two.txt");
                       }),
         {"TWO.TXT"}},
        {"a folder cut after its head", [](G3PakDirectoryWriter& d) { d.FolderHead(""); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G3PakDirectoryWriter directory;
        c.directory(directory);
        PackFolder fixture;
        std::string pack = fixture.Write("templates.pak", AssembleG3Pak(SHARED_DATA, directory.bytes.bytes));
        // MountedNames gives names in canonical form, upper case with backslashes, which is why
        // the expected lists differ from the names written above.
        EXPECT_EQ(MountedNames(fixture.fileSystem, pack), c.listed);
        for (const std::string& name : c.listed)
            EXPECT_EQ(ReadMember(fixture.fileSystem, pack + "/" + name), SHARED_DATA) << name;
    }
}

// An end beyond the file is tolerated and both members are found, since the records themselves
// tell where the directory stops. A start beyond the file leaves nothing to read.
TEST(G3PakDriver, DirectoryBoundsOutsideTheFile)
{
    struct Case {
        const char* name;
        uint64_t start;
        uint64_t end;
        bool listed;
    };
    const std::vector<uint8_t> original = WriteG3Pak({{"a.txt", Bytes("aa"), false}, {"b.txt", Bytes("bbbb"), true}});
    uint64_t start = GetU64(original, 32);
    // In the last case the start is still below the end, so the order of the bounds is fine and
    // only the file's length rules the directory out.
    const Case cases[] = {
        {"directory end past the end of the file", start, 0xFFFFFFF0, true},
        {"directory end beyond 32 bits", start, 0x1FFFFFFF0ull, true},
        {"directory start past the end of the file", 0x7FFFFFF0, 0xFFFFFFF0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = original;
        PutU64(bytes, 32, c.start);
        PutU64(bytes, 40, c.end);
        PackFolder fixture;
        std::string pack = fixture.Write("templates.pak", bytes);
        const std::vector<std::string> expected =
            c.listed ? std::vector<std::string>{"A.TXT", "B.TXT"} : std::vector<std::string>{};
        EXPECT_EQ(MountedNames(fixture.fileSystem, pack), expected);
        // For a pack without a listing, ReadMember is expected to give an empty vector.
        EXPECT_EQ(ReadMember(fixture.fileSystem, pack + "/b.txt"), c.listed ? Bytes("bbbb") : std::vector<uint8_t>{});
    }
}

TEST(G3PakDriver, RefusalsAndDamageSayWhereAndWhy)
{
    const std::vector<uint8_t> good = WriteG3Pak({{"readme.txt", Bytes("x"), false}});
    // Works on a copy, so the bounds of the good pack stay usable for the other cases.
    auto withBounds = [&](uint64_t start, uint64_t end) {
        std::vector<uint8_t> bytes = good;
        PutU64(bytes, 32, start);
        PutU64(bytes, 40, end);
        return bytes;
    };
    // The root folder's files after its head and counts, entries 2 and on.
    auto rootFiles = [](uint32_t count, const std::function<void(G3PakDirectoryWriter&)>& files) {
        G3PakDirectoryWriter directory;
        directory.FolderHead("");
        directory.Count(0);
        directory.Count(count);
        files(directory);
        return AssembleG3Pak(SHARED_DATA, directory.bytes.bytes);
    };
    // The root is entry 1 and the "d" folders follow as entries 2, 3 and so on, each one level
    // deeper. Entry 131 is thus the first at level 131, one above the limit of 130. The file
    // counts are left unwritten because reading stops long before them.
    G3PakDirectoryWriter deep;
    deep.FolderHead("");
    for (int i = 0; i < 200; ++i) {
        deep.Count(1);
        deep.FolderHead("d");
    }
    G3PakDirectoryWriter headOnly;
    headOnly.FolderHead("");
    const ReasonCase cases[] = {
        {"bytes of another kind", "a.pak", Pattern(100, 1), "no Gothic 3 tag (G3V0) at byte 4"},
        {"shorter than a header", "a.pak", std::vector<uint8_t>(good.begin(), good.begin() + 47),
         "the file is 47 bytes, shorter than the 48-byte header"},
        {"directory end before its start", "a.pak", withBounds(GetU64(good, 32), 48),
         "the directory end 48 is not past its start"},
        {"directory start past the end of the file", "a.pak", withBounds(0x7FFFFFF0, 0xFFFFFFF0),
         "the directory starts at byte 2147483632, past the end of the file"},
        {"a folder cut after its head", "a.pak", AssembleG3Pak(SHARED_DATA, headOnly.bytes.bytes),
         "the directory block ends at entry 1: a count runs past its end"},
        {"a name length past the block", "a.pak",
         rootFiles(3,
                   [](G3PakDirectoryWriter& d) {
                       SharedFile(d, "one.txt");
                       SharedFile(d, "two.txt");
                       // With the root as entry 1 and one.txt as entry 2, the broken name belongs
                       // to entry 3, the number the message has to give.
                       d.bytes.PutU32At(d.bytes.Size() - (4 + 8 + 4), 0x7FFFFFF0);
                   }),
         "the directory block ends at entry 3: a string runs past its end"},
        {"folders nested deeper than any path", "a.pak", AssembleG3Pak(SHARED_DATA, deep.bytes.bytes),
         "the directory block ends at entry 131: folders nest deeper than 130 levels"},
        {"a data offset past the file", "a.pak",
         rootFiles(1,
                   [](G3PakDirectoryWriter& d) {
                       d.File("far.bin", 0x7FFFFFFF, SHARED_DATA.size(), SHARED_DATA.size());
                   }),
         "entry 2 is left out: its 10 bytes at byte 2147483647 run past the end of the file"},
        {"a size its stored bytes cannot inflate to", "a.pak",
         rootFiles(1,
                   [](G3PakDirectoryWriter& d) {
                       d.File("bomb.bin", SHARED_OFFSET, SHARED_DATA.size(), 0xC0000000);
                   }),
         "entry 2 is left out: its size 3221225472 is more than its 10 stored bytes inflate to"},
        {"whole", "templates.pak", good, ""},
    };
    // The pack named "whole" expects an empty text: a reason must not appear when nothing is
    // wrong.
    ExpectReasons(CreateG3PakDriver, cases);
}

TEST(G3PakDriver, DamagedZlibStreamsReadAsNothing)
{
    std::vector<uint8_t> data = Pattern(4000, 5);
    std::vector<uint8_t> stream = CompressZlib(data);
    std::vector<uint8_t> broken = stream;
    // This byte lies in the middle of the stream; the next change falls in the last four bytes,
    // where zlib keeps its checksum.
    broken[broken.size() / 2] ^= 0x55;
    broken[broken.size() - 2] ^= 0x55;
    G3PakDirectoryWriter directory;
    directory.FolderHead("");
    directory.Count(0);
    directory.Count(3);
    // good.bin and cut.bin start at the same byte, but cut.bin claims only half of the stream.
    // broken.bin begins where the good stream ends, so the payload below must hold the two streams
    // in that order.
    directory.File("good.bin", G3PAK_HEADER_RECORD, stream.size(), data.size());
    directory.File("broken.bin", G3PAK_HEADER_RECORD + stream.size(), broken.size(), data.size());
    directory.File("cut.bin", G3PAK_HEADER_RECORD, stream.size() / 2, data.size());
    std::vector<uint8_t> payload = stream;
    payload.insert(payload.end(), broken.begin(), broken.end());
    PackFolder fixture;
    std::string pack = fixture.Write("templates.pak", AssembleG3Pak(payload, directory.bytes.bytes));
    EXPECT_EQ(ReadMember(fixture.fileSystem, pack + "/good.bin"), data);
    // ReadWholeFile has to report failure for a damaged or cut stream instead of handing back the
    // part that did inflate.
    EXPECT_FALSE(fixture.fileSystem.ReadWholeFile(pack + "/broken.bin"));
    EXPECT_FALSE(fixture.fileSystem.ReadWholeFile(pack + "/cut.bin"));
}

namespace {

// The members are small, at most 600 bytes, because the mutation tests write and mount the pack
// again for their damaged copies.
const std::vector<G3PakMember> MUTATION_MEMBERS = {
    {"Strings/info.txt", Bytes("stored text\n"), false},
    {"Strings/de/info.txt", Bytes("komprimierter Text, komprimierter Text\n"), true},
    {"Templates/hero.tple", Pattern(600, 1), true},
    {"tiny.txt", Bytes("ab"), true},
    {"readme.txt", Pattern(300, 2), false},
};

} // namespace

// The header's tag and directory bounds are what every member depends on.
TEST(G3PakDriverMutations, DamagedCopiesMountAndReadSafely)
{
    MutationPlan plan;
    plan.fileName = "damaged.pak";
    // This call also fills plan.members, so it must come before the plan is used.
    std::vector<uint8_t> original = WriteG3Pak(MUTATION_MEMBERS, &plan.members);
    plan.sharedBegin = 0;
    plan.sharedEnd = G3PAK_HEADER_RECORD;
    plan.seed = 0x63;
    RunPackMutations(original, plan);
}

TEST(G3PakDriverMutations, NoMemberClaimsMoreThanTheFileCanHold)
{
    // Whatever the damage, a listed entry may not promise more than the damaged file could
    // deliver, since callers may size buffers by these numbers.
    const std::vector<uint8_t> original = WriteG3Pak(MUTATION_MEMBERS);
    auto check = [](const std::vector<uint8_t>& damaged, FileSystem& fileSystem, const std::string&) {
        for (const PackEntry& entry : fileSystem.Mount(0).entries) {
            ASSERT_LE(entry.storedSize, damaged.size()) << entry.name.View();
            // 1032 is the highest ratio deflate reaches. The product is taken in 64 bits, as a
            // large stored size times 1032 would overflow 32.
            ASSERT_LE(entry.size, uint64_t{entry.storedSize} * 1032 + damaged.size()) << entry.name.View();
        }
    };
    ForEachMountedMutation(original, "damaged.pak", 2000, 0x64, check);
}
