/*
 * These tests build TPK files in memory, overwrite single 32-bit fields, and check which members
 * the driver still finds and what reason it gives for stopping. The directory is a linked
 * structure: folder nodes link to the next folder and to their first file, and file nodes link to
 * the next file. The writer reports the offsets of those nodes, which lets a test bend one link
 * and predict what is lost. The rule behind the expected results is that a bad link ends its own
 * list, while members already read stay.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/tpk_writer.h"
#include "vfs/drivers/drivers.h"

#include <gtest/gtest.h>

namespace {

// The first two offsets count from the start of the file, where the header stands. The other three
// count from the start of a file's node, whose first four bytes are the link to the next file.
constexpr size_t TPK_DIRECTORY_SIZE_FIELD = 4;
constexpr size_t TPK_SECOND_SIZE_FIELD = 8;
constexpr size_t TPK_FILE_SIZE = 4;
constexpr size_t TPK_FILE_REFERENCE = 12;
constexpr size_t TPK_FILE_NAME = 16;

// The folder without files stands in the middle, so the node lists have sound at index 0, empty at
// 1 and textures at 2, and a reader has to step over the empty one to reach the last.
TpkWriter GamePack()
{
    TpkWriter tpk;
    tpk.AddFolder("sound");
    tpk.Add("door.wav", Bytes("RIFF door"));
    tpk.Add("wind.wav", std::vector<uint8_t>(100, 0x57));
    tpk.AddFolder("empty");
    tpk.AddFolder("textures");
    tpk.Add("sky.tga", Bytes("sky texture"));
    tpk.Add("ground.tga", Bytes("ground texture"));
    return tpk;
}

} // namespace

TEST(TpkDriver, SignatureAndSizeFieldsDecideWhetherAFileIsATpk)
{
    const std::vector<uint8_t> good = GamePack().Bytes();
    // Each call patches a fresh copy, so the cases do not affect one another.
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, at, value);
        return bytes;
    };
    auto size = static_cast<uint32_t>(good.size());
    // Both size fields must be strictly below the file size: one less passes, an equal value is
    // refused. The value 0x204B4150 is stored as the bytes "PAK" and a space, so only the zero
    // byte after the signature is wrong.
    const ProbeCase cases[] = {
        {"written by the fixture writer", "game.dat", good, true},
        {"directory size just below the file size", "below.dat", with(TPK_DIRECTORY_SIZE_FIELD, size - 1), true},
        {"directory size equal to the file size", "equal.dat", with(TPK_DIRECTORY_SIZE_FIELD, size), false},
        {"second size equal to the file size", "second.dat", with(TPK_SECOND_SIZE_FIELD, size), false},
        {"no zero byte after the signature", "sig.dat", with(0, 0x204B4150), false},
        {"shorter than the header", "short.dat", std::vector<uint8_t>(good.begin(), good.begin() + 11), false},
        {"another extension", "game.pak", good, false},
    };
    ExpectProbes(CreateTpkDriver, cases);
}

TEST(TpkDriver, FoldersAndTheirFilesBecomeMembers)
{
    PackFolder tpk("game.dat", GamePack().Bytes());
    // The folder without files gives no folder.
    EXPECT_EQ(ListNames(tpk.fileSystem, tpk.path), (std::vector<std::string>{"sound/", "textures/"}));
    EXPECT_EQ(ListItems(tpk.fileSystem, tpk.path + "/sound"),
              (std::vector<ListingRow>{{"door.wav", 9}, {"wind.wav", 100}}));
    EXPECT_EQ(ReadText(tpk.fileSystem, tpk.path + "/sound/door.wav"), "RIFF door");
    // Backslashes and capitals reach the same member as the stored spelling.
    EXPECT_EQ(ReadText(tpk.fileSystem, tpk.path + "\\TEXTURES\\GROUND.TGA"), "ground texture");
}

TEST(TpkDriver, DataOffsetsAreReadThroughTheirReference)
{
    TpkWriter tpk;
    tpk.AddFolder("sound");
    tpk.Add("first.wav", Bytes("first"));
    // The third argument places this member's data at offset 4096, away from the data of the
    // first.
    tpk.Add("placed.wav", Bytes("at 4096"), 4096);
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = tpk.Bytes(&extents);
    ASSERT_EQ(extents[1].dataBegin, 4096u);
    // Two reads are needed: the node's reference gives a place in the directory, and the value
    // there gives the offset of the data.
    EXPECT_EQ(GetU32(bytes, GetU32(bytes, extents[1].recordBegin + TPK_FILE_REFERENCE)), 4096u);
    PackFolder mounted("game.dat", bytes);
    EXPECT_EQ(ReadText(mounted.fileSystem, mounted.path + "/sound/placed.wav"), "at 4096");
    EXPECT_EQ(ReadText(mounted.fileSystem, mounted.path + "/sound/first.wav"), "first");
}

TEST(TpkDriver, LinksThatLoopOrLeaveTheDirectoryEndTheirList)
{
    std::vector<MemberExtent> extents;
    TpkNodes nodes;
    const std::vector<uint8_t> good = GamePack().Bytes(&extents, &nodes);
    uint32_t directorySize = GetU32(good, TPK_DIRECTORY_SIZE_FIELD);
    // The expected paths are in sorted order, so ground.tga precedes sky.tga although it was added
    // after it.
    const std::vector<std::string> all = {"sound/door.wav", "sound/wind.wav", "textures/ground.tga",
                                          "textures/sky.tga"};
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        std::vector<std::string> files;
    };
    // A link back to a node already read ends the list, so a loop at the last node loses nothing,
    // while one at the first loses all that follow. When wind.wav links into the textures files,
    // sound collects sky.tga and ground.tga first, and textures then finds them taken. A node at
    // directorySize - 6 has only six bytes left and does not fit. A data reference at
    // directorySize - 2 leaves two of its four bytes, which drops that member but not the next.
    // Cutting at node + 18 leaves two characters of the name, which starts at 16.
    const Case cases[] = {
        {"last folder links back to the first", nodes.folders[2], nodes.folders[0], all},
        {"folder links to itself", nodes.folders[0], nodes.folders[0], {"sound/door.wav", "sound/wind.wav"}},
        {"last file links back to the first", nodes.files[0][1], nodes.files[0][0], all},
        {"file links to itself", nodes.files[0][0], nodes.files[0][0],
         {"sound/door.wav", "textures/ground.tga", "textures/sky.tga"}},
        {"file links to another folder's files, which stay in the first folder met", nodes.files[0][1],
         nodes.files[2][0], {"sound/door.wav", "sound/ground.tga", "sound/sky.tga", "sound/wind.wav"}},
        {"folder at the directory size", nodes.folders[0], directorySize, {"sound/door.wav", "sound/wind.wav"}},
        {"file at the directory size", nodes.files[0][0], directorySize,
         {"sound/door.wav", "textures/ground.tga", "textures/sky.tga"}},
        {"file far beyond the file", nodes.folders[2] + 4, 0xFFFFFFF0, {"sound/door.wav", "sound/wind.wav"}},
        {"folder straddling the directory end", nodes.folders[1], directorySize - 6,
         {"sound/door.wav", "sound/wind.wav"}},
        {"data reference outside the directory", nodes.files[0][0] + TPK_FILE_REFERENCE, directorySize - 2,
         {"sound/wind.wav", "textures/ground.tga", "textures/sky.tga"}},
        {"directory size cutting the last name", TPK_DIRECTORY_SIZE_FIELD, nodes.files[2][1] + 18,
         {"sound/door.wav", "sound/wind.wav", "textures/sky.tga"}},
    };
    for (const Case& item : cases) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, item.at, item.value);
        PackFolder tpk("game.dat", bytes);
        EXPECT_EQ(FilesBelow(tpk.fileSystem, tpk.path), item.files) << item.what;
    }
}

TEST(TpkDriver, SizesAreBoundedByTheFile)
{
    TpkWriter writer;
    writer.AddFolder("data");
    writer.Add("huge.bin", Bytes("huge"));
    writer.Add("beyond.bin", Bytes("beyond"));
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = writer.Bytes(&extents);
    // A size of 3 GiB is cut to what the file holds from the start of the data. The data of
    // beyond.bin follows directly and ends the file, so the read gives 4 + 6 = 10 bytes,
    // "hugebeyond".
    PutU32(bytes, extents[0].recordBegin + TPK_FILE_SIZE, 0xC0000000);
    // Here the data offset itself lies past the end of the file. The member stays listed, but with
    // size 0.
    PutU32(bytes, extents[1].recordEnd - 4, 0xFFFFFF00);
    PackFolder tpk("game.dat", bytes);
    EXPECT_EQ(tpk.fileSystem.FileSize(tpk.path + "/data/huge.bin"), bytes.size() - extents[0].dataBegin);
    EXPECT_EQ(ReadText(tpk.fileSystem, tpk.path + "/data/huge.bin"), "hugebeyond");
    EXPECT_EQ(tpk.fileSystem.FileSize(tpk.path + "/data/beyond.bin"), 0u);
    EXPECT_NE(tpk.fileSystem.ResolveEntry(tpk.path + "/data/beyond.bin"), nullptr);
}

// The limit is 259 characters for folder, separator and name: 200 + 1 + 58 = 259 still fits, and a
// name of 59 makes 260. The file after the long one shows that only that member is skipped and the
// list goes on.
TEST(TpkDriver, MemberPathsLongerThanThePathBufferAreLeftOut)
{
    TpkWriter writer;
    writer.AddFolder(std::string(200, 'f'));
    writer.Add(std::string(58, 'n'), Bytes("fits"));
    writer.Add(std::string(59, 'n'), Bytes("too long"));
    writer.Add("after.txt", Bytes("after"));
    PackFolder tpk("game.dat", writer.Bytes());
    std::string folder = tpk.path + "/" + std::string(200, 'f') + "/";
    EXPECT_EQ(ReadText(tpk.fileSystem, folder + std::string(58, 'n')), "fits");
    EXPECT_EQ(tpk.fileSystem.ResolveEntry(folder + std::string(59, 'n')), nullptr);
    EXPECT_EQ(ReadText(tpk.fileSystem, folder + "after.txt"), "after");
}

TEST(TpkDriver, DamagedCopiesNeverBreakTheReader)
{
    TpkWriter tpk;
    tpk.AddFolder("sound");
    tpk.Add("door.wav", Bytes("RIFF door"));
    tpk.Add("wind.wav", std::vector<uint8_t>(200, 0x07));
    tpk.AddFolder("empty");
    // A folder name that holds a separator itself, so the damaged copies also cover nested
    // folders.
    tpk.AddFolder("textures\\sky");
    tpk.Add("clouds.tga", std::vector<uint8_t>(150, 0x42));
    tpk.Add("readme.txt", Bytes("read me first"));
    MutationPlan plan;
    plan.fileName = "damaged.dat";
    std::vector<uint8_t> bytes = tpk.Bytes(&plan.members);
    // A file cut inside its directory is not taken at all, since its directory size is no
    // longer below the file size; the header itself comes before every member's record.
    plan.sharedBegin = GetU32(bytes, TPK_DIRECTORY_SIZE_FIELD);
    // The range is the single byte at the directory size. With that byte present the file is one
    // longer than its directory and is accepted; without it the two sizes are equal and the file
    // is refused.
    plan.sharedEnd = plan.sharedBegin + 1;
    plan.seed = 43;
    RunPackMutations(bytes, plan);
}

TEST(TpkDriver, SaysWhyItRefusesAFileAndWhereItsDirectoryStops)
{
    std::vector<MemberExtent> extents;
    TpkNodes nodes;
    const std::vector<uint8_t> good = GamePack().Bytes(&extents, &nodes);
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, at, value);
        return bytes;
    };
    const auto fileSize = static_cast<uint32_t>(good.size());
    const std::string size = std::to_string(fileSize);
    const uint32_t directorySize = GetU32(good, TPK_DIRECTORY_SIZE_FIELD);

    const std::string directoryTooLarge =
        "the directory size " + size + " is not below the file size (" + size + " bytes)";
    const std::string secondTooLarge =
        "the second size field " + size + " is not below the file size (" + size + " bytes)";
    // Entries are counted from 1: the first folder is read, and its link to itself is then met as
    // entry 2.
    const std::string folderLoop = "the folder list stops at entry 2: its node at offset " +
                                   std::to_string(nodes.folders[0]) + " is one already read (the links loop)";
    // 4294967280 is 0xFFFFFFF0, the link written over the folder's first file, so the list stops
    // at entry 1.
    const std::string fileOutside =
        "the file list of the folder textures stops at entry 1: its node at offset 4294967280 lies outside the "
        "directory";
    // The reported offset is that of the name, 16 bytes into the node, not of the node itself.
    const std::string nameCut = "the file list of the folder textures stops at entry 2: its name at offset " +
                                std::to_string(nodes.files[2][1] + TPK_FILE_NAME) +
                                " does not end within the directory or within 259 characters";
    const std::string referenceOutside = "the member sound\\door.wav is left out: its data reference " +
                                         std::to_string(directorySize - 2) + " lies outside the directory";
    // 3221225472 is 0xC0000000. The message gives the size as stored, not the shortened one that
    // the member is listed with.
    const std::string pastTheEnd = "the member sound\\door.wav (3221225472 bytes at offset " +
                                   std::to_string(extents[0].dataBegin) + ") runs past the end of the file (" + size +
                                   " bytes)";
    // The messages name members with a backslash, as in sound\door.wav. The last case expects no
    // reason at all, so a folder without files does not count as damage.
    const ReasonCase cases[] = {
        {"no zero byte after the signature", "sig.dat", with(0, 0x204B4150),
         "the file does not begin with \"PAK\" and a zero byte"},
        {"cut inside the header", "short.dat", std::vector<uint8_t>(good.begin(), good.begin() + 11),
         "the file is 11 bytes, shorter than the 12-byte header"},
        {"directory size equal to the file size", "equal.dat", with(TPK_DIRECTORY_SIZE_FIELD, fileSize),
         directoryTooLarge.c_str()},
        {"second size equal to the file size", "second.dat", with(TPK_SECOND_SIZE_FIELD, fileSize),
         secondTooLarge.c_str()},
        {"folder links to itself", "loop.dat", with(nodes.folders[0], nodes.folders[0]), folderLoop.c_str()},
        {"file far beyond the file", "far.dat", with(nodes.folders[2] + 4, 0xFFFFFFF0), fileOutside.c_str()},
        {"directory size cutting the last name", "name.dat", with(TPK_DIRECTORY_SIZE_FIELD, nodes.files[2][1] + 18),
         nameCut.c_str()},
        {"data reference outside the directory", "reference.dat",
         with(nodes.files[0][0] + TPK_FILE_REFERENCE, directorySize - 2), referenceOutside.c_str()},
        {"a member longer than the file", "long.dat", with(extents[0].recordBegin + TPK_FILE_SIZE, 0xC0000000),
         pastTheEnd.c_str()},
        {"whole, with a folder of no files", "game.dat", good, ""},
    };
    ExpectReasons(CreateTpkDriver, cases);
}
