/*
 * Builds small maps in memory and checks how the driver presents their lumps as files. The map
 * header appears as a .blm member, each lump with content as a named member, and the pack file
 * lump as a ZIP archive that can be entered like a folder. The writer reports extents under the
 * lump number as text, so tests look up "3" for the vertices or "40" for the pack file to find the
 * fields they patch. Lumps that run past the end of the file are cut to the bytes that exist, and
 * the driver gives a reason for them.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/bsp_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/drivers/drivers.h"

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr size_t BSP_LUMP_EMPTY2 = 28;

// Called again to get the expected bytes of the lump, so each call must build the same archive.
ZipWriter MapPackFile()
{
    ZipWriter zip;
    zip.AddFile("materials/b.vtf", Bytes("embedded texture"));
    zip.AddFile("materials/c.vmt", Bytes("embedded material"), ZipMethod::Stored);
    return zip;
}

BspWriter SampleMap()
{
    BspWriter map;
    map.SetLump(BSP_LUMP_ENTITIES, Bytes("{\n\"classname\" \"worldspawn\"\n}\n"));
    map.SetLump(BSP_LUMP_VERTICES, std::vector<uint8_t>(36, 1));
    // The explicit length of 12 keeps both names with their zero bytes; without it the string
    // would end after BRICK.
    map.SetLump(BSP_LUMP_TEXTURE_STRINGS, Bytes(std::string("BRICK\0STONE\0", 12)));
    map.SetLump(BSP_LUMP_PACKFILE, MapPackFile().Bytes());
    return map;
}

} // namespace

// The lump set to no bytes must not appear. The listing is sorted without regard to case, which
// puts la_hub_1.blm between Entities.txt and PackFile.zip.
TEST(BspLumpDriver, ListsTheHeaderAndTheNonEmptyLumps)
{
    BspWriter map = SampleMap();
    map.SetLump(BSP_LUMP_EMPTY2, {});
    std::vector<uint8_t> bytes = map.Bytes();
    PackFolder pack("maps/la_hub_1.bsp", bytes);
    EXPECT_EQ(ListItems(pack.fileSystem, pack.path), (std::vector<ListingRow>{
                                                         {"Entities.txt", static_cast<uint32_t>(map.Lump(0).size())},
                                                         {"la_hub_1.blm", 1036},
                                                         {"PackFile.zip", static_cast<uint32_t>(map.Lump(40).size())},
                                                         {"TextureStrings.txt", 12},
                                                         {"Vertices.bin", 36},
                                                     }));
    // The header is 1036 bytes: 8 for ident and version, 64 lump entries of 16 bytes, and 4 for
    // the map revision. The .blm member must be an exact copy of them.
    std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 1036);
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/la_hub_1.blm"), header);
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/Vertices.bin"), map.Lump(BSP_LUMP_VERTICES));
    // The same entry must come back for both spellings, not just one with equal content.
    EXPECT_EQ(pack.fileSystem.ResolveEntry(pack.path + "/packfile.zip"),
              pack.fileSystem.ResolveEntry(pack.path + "\\PackFile.zip"));
}

// The file with the wrong ident still ends with its ZIP lump, yet under a .bsp name no driver may
// take it. The same map named .bin goes to the ZIP driver.
TEST(BspLumpDriver, OnlyMapsThatBeginWithTheIdentAreTaken)
{
    std::vector<uint8_t> good = SampleMap().Bytes();
    std::vector<uint8_t> wrongIdent = good;
    wrongIdent[0] = 'X';
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int driver;
    };
    const Case cases[] = {
        {"good.bsp", good, DriverIndexOfIcon("DirBSP")},
        {"GOOD.BSP", good, DriverIndexOfIcon("DirBSP")},
        {"ident.bsp", wrongIdent, -1},
        {"short.bsp", std::vector<uint8_t>(good.begin(), good.begin() + 1035), -1},
        // Not a map by its name, but its last lump is a ZIP archive.
        {"map.bin", good, DriverIndexOfIcon("DirZIP")},
    };
    PackFolder folder;
    for (const Case& item : cases)
        EXPECT_EQ(folder.fileSystem.ProbeDriver(folder.Write(item.name, item.bytes)), item.driver) << item.name;
}

// The dots are in the folder name only. Cutting at the last dot of the whole path would damage the
// name, so the header member must be called room.blm.
TEST(BspLumpDriver, MapWithoutADotInItsNameKeepsTheWholeName)
{
    TempFolder folder;
    std::string path = folder.Write("maps.bsp.d/room", SampleMap().Bytes());
    ListedPack map = OpenAndList(CreateBspLumpDriver, path);
    ASSERT_FALSE(map.names.empty());
    EXPECT_EQ(map.names[0], "room.blm");
}

TEST(BspLumpDriver, LumpsBeyondTheEndReadTheBytesThatExist)
{
    BspWriter map = SampleMap();
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = map.Bytes(&extents);
    std::map<std::string, MemberExtent> byLump;
    for (const MemberExtent& extent : extents)
        byLump[extent.name] = extent;
    // The last lump loses its end; the vertices claim 3 GB.
    const MemberExtent& packLump = byLump["40"];
    bytes.resize(packLump.dataEnd - 10);
    // A lump entry begins with the 4-byte offset, so its length is at +4. The offset stays right,
    // and the lump is expected to reach from there to the end of the shortened file.
    PutU32(bytes, byLump["3"].recordBegin + 4, 0xC0000000);
    PackFolder pack("cut.bsp", bytes);
    EXPECT_EQ(pack.fileSystem.FileSize(pack.path + "/PackFile.zip"), packLump.dataEnd - packLump.dataBegin - 10);
    EXPECT_EQ(pack.fileSystem.FileSize(pack.path + "/Vertices.bin"), bytes.size() - byLump["3"].dataBegin);
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/Vertices.bin").size(), bytes.size() - byLump["3"].dataBegin);
}

// Reading inside the lump makes the file system write it to its temporary folder and mount that
// copy.
TEST(BspLumpDriver, PackFileLumpIsCopiedOnceAndMountedAsAZip)
{
    PackFolder map("maps/la_hub_1.bsp", SampleMap().Bytes());
    EXPECT_EQ(ReadText(map.fileSystem, map.path + "/PackFile.zip/materials/b.vtf"), "embedded texture");
    EXPECT_EQ(map.fileSystem.Mount(0).driverIndex, DriverIndexOfIcon("DirZIP"));
    std::string copy = map.fileSystem.Mount(0).path;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // copy's path begins with the temporary folder.
    EXPECT_EQ(copy.rfind(map.fileSystem.TempFolderPath(), 0), 0u) << copy;
    EXPECT_EQ(ReadBytes(copy), MapPackFile().Bytes());
    int64_t copied = platform::ModificationTime(copy);
    EXPECT_EQ(ReadText(map.fileSystem, map.path + "\\packfile.zip\\MATERIALS\\C.VMT"), "embedded material");
    EXPECT_EQ(ListNames(map.fileSystem, map.path + "/PackFile.zip/materials"),
              (std::vector<std::string>{"b.vtf", "c.vmt"}));
    // The second access spells the path differently; an unchanged time shows that it used the
    // existing copy and did not write another.
    EXPECT_EQ(platform::ModificationTime(copy), copied);
}

// A written map is loaded again and changed, so the test covers both the new contents and those
// that must survive the rewrite: b.vtf in the pack file and the vertices.
TEST(BspLumpDriver, LumpsAndPackFileMembersAddedToAWrittenMapAreListed)
{
    BspWriter map;
    ASSERT_TRUE(map.Load(SampleMap().Bytes()));
    ZipWriter packFile;
    ASSERT_TRUE(packFile.Load(map.Lump(BSP_LUMP_PACKFILE)));
    packFile.AddFile("materials/added.vmt", Bytes("added"), ZipMethod::Stored);
    map.SetLump(BSP_LUMP_PACKFILE, packFile.Bytes());
    map.SetLump(BSP_LUMP_FACES, std::vector<uint8_t>(56, 2));
    PackFolder pack("maps/more.bsp", map.Bytes());
    EXPECT_EQ(pack.fileSystem.FileSize(pack.path + "/Faces.bin"), 56u);
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/PackFile.zip/materials/added.vmt"), "added");
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/PackFile.zip/materials/b.vtf"), "embedded texture");
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/Vertices.bin"), std::vector<uint8_t>(36, 1));
}

TEST(BspLumpDriver, DamagedCopiesNeverBreakTheReader)
{
    const std::map<std::string, std::string> lumpNames = {
        {"0", "Entities.txt"}, {"3", "Vertices.bin"}, {"43", "TextureStrings.txt"}, {"40", "PackFile.zip"}};
    MutationPlan plan;
    plan.fileName = "damaged.bsp";
    std::vector<uint8_t> bytes = SampleMap().Bytes(&plan.members);
    // The writer names members by lump number but the listing uses file names, so they are
    // translated first. A lump missing from the table makes at() throw.
    for (MemberExtent& member : plan.members)
        member.name = lumpNames.at(member.name);
    // The header member is no lump, so the writer does not report it and it is added here with the
    // 1036 header bytes as its data.
    plan.members.push_back({"damaged.blm", 0, 4, 0, 1036});
    plan.sharedBegin = 0;
    plan.sharedEnd = 4;
    plan.smallestFile = 1036;
    // Lumps are read as they are stored, without unpacking, so none can give more bytes than the
    // file has.
    plan.expansion = 1;
    plan.seed = 31;
    RunPackMutations(bytes, plan);
}

TEST(BspLumpDriver, SaysWhyItRefusesAFileAndWhichLumpsTheFileCuts)
{
    std::vector<MemberExtent> extents;
    const std::vector<uint8_t> good = SampleMap().Bytes(&extents);
    std::map<std::string, MemberExtent> byLump;
    for (const MemberExtent& extent : extents)
        byLump[extent.name] = extent;
    std::vector<uint8_t> wrongIdent = good;
    wrongIdent[0] = 'X';
    const MemberExtent& packLump = byLump["40"];
    std::vector<uint8_t> cutLump(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(packLump.dataEnd - 10));
    std::vector<uint8_t> overlong = good;
    PutU32(overlong, byLump["3"].recordBegin + 4, 0xC0000000);

    // The message must give the length stated in the header, not the 10 bytes fewer that are left,
    // together with the real size of the cut file.
    const std::string lumpCut = "the member PackFile.zip (" + std::to_string(packLump.dataEnd - packLump.dataBegin) +
                                " bytes at offset " + std::to_string(packLump.dataBegin) +
                                ") runs past the end of the file (" + std::to_string(cutLump.size()) + " bytes)";
    // 0xC0000000 is 3221225472. Only the length field was changed, so the file size in the message
    // is that of the good map.
    const std::string pastTheEnd = "the member Vertices.bin (3221225472 bytes at offset " +
                                   std::to_string(byLump["3"].dataBegin) + ") runs past the end of the file (" +
                                   std::to_string(good.size()) + " bytes)";
    // The cases keep pointers into the two strings above, which must live until the check is done.
    const ReasonCase cases[] = {
        {"another ident", "ident.bsp", wrongIdent, "the file does not begin with the map ident \"VBSP\""},
        {"cut inside the header", "short.bsp", std::vector<uint8_t>(good.begin(), good.begin() + 1035),
         "the file is 1035 bytes, shorter than the 1036-byte map header"},
        {"cut inside the last lump", "cut.bsp", cutLump, lumpCut.c_str()},
        {"a lump longer than the file", "long.bsp", overlong, pastTheEnd.c_str()},
        {"whole", "whole.bsp", good, ""},
    };
    ExpectReasons(CreateBspLumpDriver, cases);
}
