/*
 * Checks reading of VPK files whose 9-byte footer, at the very end, gives the member count, the
 * directory's offset and a type byte that must be 0. The directory lies between the data and the
 * footer, and each record is a name length, the name, a data offset and a size. Files come from
 * VpkWriter or are put together with ByteWriter and Footer, then are mounted in a PackFolder or
 * opened with the driver alone. Many positions are counted back from the end of the file, because
 * the footer is the only part with a known place.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/byte_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "vfs/drivers/drivers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Nothing is checked here, so that a test can write a footer the reader has to refuse.
std::vector<uint8_t> Footer(uint32_t fileCount, uint32_t directoryOffset, uint8_t type)
{
    ByteWriter out;
    out.U32(fileCount);
    out.U32(directoryOffset);
    out.U8(type);
    return out.bytes;
}

// The extents follow the order of the Add calls, so index 1 is models/chair.mdl.
std::vector<uint8_t> SmallVpk(std::vector<MemberExtent>* extents = nullptr)
{
    VpkWriter vpk;
    vpk.Add("materials/Walls/Brick.vtf", Bytes("brick"));
    vpk.Add("models/chair.mdl", Bytes("chair model"));
    vpk.Add("readme.txt", Bytes("read me"));
    return vpk.Bytes(extents);
}

} // namespace

TEST(VpkDriver, FooterDecidesWhetherAFileIsAVpk)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // Ten bytes of data put the footer at offset 10. A directory offset of 10 leaves no room
    // before it and is refused, while 9 is the largest one accepted. With a bare footer even
    // offset 0 is not before it.
    std::vector<uint8_t> data = Bytes("0123456789");
    ByteWriter withType;
    withType.Append(data);
    withType.Append(Footer(0, 0, 1));
    ByteWriter atFooter;
    atFooter.Append(data);
    atFooter.Append(Footer(0, 10, 0));
    ByteWriter beforeFooter;
    beforeFooter.Append(data);
    beforeFooter.Append(Footer(0, 9, 0));
    const Case cases[] = {
        {"footer only, directory offset 0", Footer(0, 0, 0), false},
        {"shorter than a footer", Bytes("abcd"), false},
        {"type 1", withType.bytes, false},
        {"directory at the footer", atFooter.bytes, false},
        {"directory just before the footer", beforeFooter.bytes, true},
        {"written by the fixture writer", SmallVpk(), true},
    };
    TempFolder folder;
    for (const Case& item : cases)
        EXPECT_EQ(ProbeWithNewDriver(CreateVpkDriver, folder.Write("x.vpk", item.bytes)), item.accepted) << item.what;
}

TEST(VpkDriver, EmptyDirectoryMountsWithNoMembers)
{
    ByteWriter bytes;
    // The text moves the footer to offset 7, so that directory offset 0 lies before it. The count
    // of 0 then ends the reading before the text could be taken for a record.
    bytes.Text("padding");
    bytes.Append(Footer(0, 0, 0));
    PackFolder pack("empty.vpk", bytes.bytes);
    ASSERT_TRUE(pack.fileSystem.MountPackFile(pack.path));
    EXPECT_TRUE(pack.fileSystem.Mount(0).entries.empty());
    EXPECT_TRUE(ListItems(pack.fileSystem, pack.path).empty());
}

TEST(VpkDriver, MixedCaseNamesAreFoundCanonicallyAndListedInDisplayForm)
{
    PackFolder pack("pack000.vpk", SmallVpk());
    // Capitals and backslashes must reach the same member as the stored spelling does.
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "\\MATERIALS\\WALLS\\BRICK.VTF"), "brick");
    EXPECT_EQ(ListNames(pack.fileSystem, pack.path), (std::vector<std::string>{"materials/", "models/", "readme.txt"}));
    EXPECT_EQ(ListNames(pack.fileSystem, pack.path + "/materials"), (std::vector<std::string>{"Walls/"}));
    EXPECT_EQ(ListItems(pack.fileSystem, pack.path + "/materials/walls"), (std::vector<ListingRow>{{"Brick.vtf", 5}}));
}

TEST(VpkDriver, DirectoryEndsAtTheEndOfTheFile)
{
    std::vector<uint8_t> bytes = SmallVpk();
    // A count larger than the directory, and a last record cut short by the footer.
    bytes[bytes.size() - 9] = 0xFF;
    // The count is little-endian and starts 9 bytes from the end, so the two low bytes turn 3 into
    // 65535. The reader then comes to the footer after three records and has to stop there,
    // keeping those three.
    bytes[bytes.size() - 8] = 0xFF;
    PackFolder pack("counted.vpk", bytes);
    EXPECT_EQ(ListNames(pack.fileSystem, pack.path), (std::vector<std::string>{"materials/", "models/", "readme.txt"}));
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/readme.txt"), "read me");
}

TEST(VpkDriver, SizesAreBoundedByTheFile)
{
    // Members whose data reaches past the end of a small file: the size is what exists.
    ByteWriter bytes;
    bytes.Text("0123456789");
    // The directory starts at 10. A record takes 12 bytes and its name, here 20 + 20 + 22 = 62, so
    // with the footer the file has 81 bytes.
    size_t directory = bytes.Size();
    struct Record {
        const char* name;
        uint32_t offset;
        uint32_t size;
        uint32_t listed;
    };
    // fits.bin lies within the data. long.bin starts at 6 and is cut to 81 - 6 = 75 bytes, and
    // beyond.bin starts past the end and so has none.
    const Record records[] = {
        {"fits.bin", 2, 4, 4},
        {"long.bin", 6, 0xC0000000, 0},
        {"beyond.bin", 0xFFFFFF00, 16, 0},
    };
    for (const Record& record : records) {
        // The length counts no terminator, and none is written: the offset follows the last letter
        // of the name.
        bytes.U32(static_cast<uint32_t>(std::strlen(record.name)));
        bytes.Text(record.name);
        bytes.U32(record.offset);
        bytes.U32(record.size);
    }
    bytes.Append(Footer(3, static_cast<uint32_t>(directory), 0));
    uint32_t fileSize = static_cast<uint32_t>(bytes.Size());
    PackFolder pack("sizes.vpk", bytes.bytes);
    EXPECT_EQ(pack.fileSystem.FileSize(pack.path + "/fits.bin"), 4u);
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/fits.bin"), "2345");
    EXPECT_EQ(pack.fileSystem.FileSize(pack.path + "/long.bin"), fileSize - 6);
    // The 75 bytes run on through the directory and the footer, so only the first four, the end of
    // the data itself, are compared.
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/long.bin").substr(0, 4), "6789");
    EXPECT_EQ(pack.fileSystem.FileSize(pack.path + "/beyond.bin"), 0u);
    // A member with no bytes left is still listed.
    EXPECT_NE(pack.fileSystem.ResolveEntry(pack.path + "/beyond.bin"), nullptr);
}

TEST(VpkDriver, NamesLongerThanAPathBufferAreKept)
{
    // The name has 5 + 300 + 4 = 309 characters. The record of short.txt comes after it, so it is
    // found only if the whole name is stepped over.
    std::string name = "deep/" + std::string(300, 'n') + ".txt";
    VpkWriter vpk;
    vpk.Add(name, Bytes("long"));
    vpk.Add("short.txt", Bytes("short"));
    PackFolder pack("long.vpk", vpk.Bytes());
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/" + name), "long");
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/short.txt"), "short");
}

TEST(VpkDriver, EveryOpenFileServesItsOwnMembers)
{
    TempFolder folder;
    // All twenty stay open until the second loop has read them, so anything shared between opened
    // files would show as a wrong name or number.
    std::vector<ListedPack> opened;
    // More than a mount list holds: the format itself keeps nothing of the files it opens.
    for (int i = 0; i < 20; ++i) {
        VpkWriter vpk;
        vpk.Add("file" + std::to_string(i) + ".txt", Bytes(std::to_string(i)));
        opened.push_back(OpenAndList(CreateVpkDriver, folder.Write("p" + std::to_string(i) + ".vpk", vpk.Bytes())));
    }
    for (int i = 0; i < 20; ++i) {
        const ListedPack& listed = opened[i];
        ASSERT_EQ(listed.entries.size(), 1u) << i;
        EXPECT_EQ(listed.names[0], "file" + std::to_string(i) + ".txt");
        char buffer[8] = {};
        uint32_t got = listed.pack->Read(listed.entries[0], reinterpret_cast<uint8_t*>(buffer), sizeof buffer);
        // Read gives a count and the text has no terminator of its own, so the string is made of
        // exactly that many characters.
        EXPECT_EQ(std::string(buffer, got), std::to_string(i));
    }
}

TEST(VpkDriver, MembersAddedToAWrittenFileAreListed)
{
    VpkWriter more;
    // Load takes the members back out of written bytes; Bytes then writes old and new ones as one
    // file.
    ASSERT_TRUE(more.Load(SmallVpk()));
    more.Add("added/new.txt", Bytes("new"));
    PackFolder pack("more.vpk", more.Bytes());
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/added/new.txt"), "new");
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/models/chair.mdl"), "chair model");
}

TEST(VpkDriver, DamagedCopiesNeverBreakTheReader)
{
    VpkWriter vpk;
    vpk.Add("materials/walls/brick.vtf", std::vector<uint8_t>(300, 0x42));
    vpk.Add("models/props/chair.mdl", Bytes("chair model data"));
    vpk.Add("readme.txt", Bytes("read me first"));
    vpk.Add("sound/wind.wav", std::vector<uint8_t>(200, 0x07));
    MutationPlan plan;
    plan.fileName = "damaged.vpk";
    std::vector<uint8_t> bytes = vpk.Bytes(&plan.members);
    // The 9 bytes of the footer serve every member, so damage to them may cost all of them.
    plan.sharedBegin = bytes.size() - 9;
    plan.sharedEnd = bytes.size();
    plan.expansion = 1;
    plan.seed = 23;
    RunPackMutations(bytes, plan);
}

TEST(VpkDriver, SaysWhyItRefusesAFileAndWhereItsDirectoryStops)
{
    std::vector<MemberExtent> extents;
    const std::vector<uint8_t> good = SmallVpk(&extents);
    const size_t footer = good.size() - 9;
    std::vector<uint8_t> foreign = Pattern(5000, 3);
    // The last byte of the file is where the footer's type is read, so setting it fixes the
    // message whatever Pattern gives.
    foreign.back() = 3;
    ByteWriter atFooter;
    atFooter.Append(Bytes("0123456789"));
    atFooter.Append(Footer(0, 10, 0));
    std::vector<uint8_t> oneMore = good;
    // The fourth entry is then read from the footer's own bytes, where the count stands as the
    // name length. With 4, the entry needs 4 + 4 + 8 = 16 bytes and only 9 are left. With 65535,
    // the name alone runs past the end, which gives the other message.
    PutU32(oneMore, footer, 4);
    std::vector<uint8_t> manyMore = good;
    PutU32(manyMore, footer, 0xFFFF);
    std::vector<uint8_t> overlong = good;
    // The size is the last field of a record; 0xC0000000 is the 3221225472 in the message.
    PutU32(overlong, extents[1].recordEnd - 4, 0xC0000000);

    const std::string entryCut =
        "the directory stops at entry 4 of 4: the file ends inside the entry at offset " + std::to_string(footer);
    const std::string nameLength = "the directory stops at entry 4 of 65535: the name length 65535 at offset " +
                                   std::to_string(footer) + " runs past the end of the file";
    const std::string pastTheEnd = "the member models/chair.mdl (3221225472 bytes at offset " +
                                   std::to_string(extents[1].dataBegin) + ") runs past the end of the file (" +
                                   std::to_string(good.size()) + " bytes)";
    const ReasonCase cases[] = {
        {"foreign bytes", "foreign.vpk", foreign, "the VPK footer type is 3, not 0"},
        {"cut shorter than a footer", "short.vpk", Bytes("abcd"),
         "the file is 4 bytes, shorter than the 9-byte VPK footer"},
        {"the directory at the footer", "footer.vpk", atFooter.bytes,
         "the directory offset 10 is not before the footer at offset 10"},
        {"a count one larger than the directory", "one.vpk", oneMore, entryCut.c_str()},
        {"a count far larger than the directory", "many.vpk", manyMore, nameLength.c_str()},
        {"a member longer than the file", "long.vpk", overlong, pastTheEnd.c_str()},
        {"whole", "whole.vpk", good, ""},
    };
    ExpectReasons(CreateVpkDriver, cases);
}
