/*
 * These tests build small Quake PAK files in memory, damage chosen fields, and check what the
 * driver accepts, lists, reads and reports. The intact file comes from one helper, which can also
 * give the offsets of each member's record and data, so that a test can patch a single field. The
 * layout they rely on is a 12-byte header with the directory size at offset 8, and a directory of
 * 64-byte records at the end of the file.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/byte_writer.h"
#include "tools/fixtures/quake_pak_writer.h"
#include "vfs/drivers/drivers.h"

#include <gtest/gtest.h>

namespace {

// Four members make a directory of 4 * 64 = 256 bytes. The extents follow the order of the Add
// calls, so index 2 is progs.dat.
std::vector<uint8_t> SmallPak(std::vector<MemberExtent>* extents = nullptr)
{
    QuakePakWriter pak;
    pak.Add("maps/e1m1.bsp", Pattern(700, 1));
    pak.Add("gfx/palette.lmp", Pattern(768, 2));
    pak.Add("progs.dat", Bytes("progs"));
    pak.Add("sound/misc/menu1.wav", Pattern(90, 3));
    return pak.Bytes(extents);
}

} // namespace

TEST(QuakePakDriver, SignatureAndDirectorySizeDecide)
{
    std::vector<uint8_t> unsigned_ = SmallPak();
    unsigned_[0] = 'X';
    std::vector<uint8_t> ragged = SmallPak();
    // 256 - 1 = 255 is no multiple of 64, so the probe has to refuse the file although its
    // signature is intact.
    PutU32(ragged, 8, GetU32(ragged, 8) - 1);
    const ProbeCase cases[] = {
        {"written by the fixture writer", "pak0.pak", SmallPak(), true},
        {"another signature", "pak0.pak", unsigned_, false},
        {"a directory of part of a record", "pak0.pak", ragged, false},
        {"shorter than a header", "pak0.pak", Bytes("PACK"), false},
        {"another extension", "pak0.bin", SmallPak(), false},
    };
    ExpectProbes(CreateQuakePakDriver, cases);
}

TEST(QuakePakDriver, MembersAreReadBackInTheirFolders)
{
    PackFolder pack("pak0.pak", SmallPak());
    EXPECT_EQ(ListNames(pack.fileSystem, pack.path),
              (std::vector<std::string>{"gfx/", "maps/", "progs.dat", "sound/"}));
    // The member was added in lower case, so this also pins that a lookup ignores case.
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/MAPS/E1M1.BSP"), Pattern(700, 1));
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/gfx/palette.lmp"), Pattern(768, 2));
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/progs.dat"), "progs");
    EXPECT_EQ(pack.fileSystem.FileSize(pack.path + "/sound/misc/menu1.wav"), 90u);
}

TEST(QuakePakDriver, DamagedCopiesNeverBreakTheReader)
{
    MutationPlan plan;
    plan.fileName = "damaged.pak";
    std::vector<uint8_t> bytes = SmallPak(&plan.members);
    // The first 12 bytes are the header, which all members depend on.
    plan.sharedEnd = 12;
    plan.smallestFile = 12;
    plan.expansion = 1;
    plan.seed = 31;
    RunPackMutations(bytes, plan);
}

TEST(QuakePakDriver, SaysWhyItRefusesAFileAndWhereItsDirectoryStops)
{
    std::vector<MemberExtent> extents;
    const std::vector<uint8_t> good = SmallPak(&extents);
    // The directory comes last, so dropping 64 bytes removes exactly the fourth record, and the
    // other three are still read.
    std::vector<uint8_t> cut(good.begin(), good.end() - 64);
    std::vector<uint8_t> ragged = good;
    PutU32(ragged, 8, 100);
    std::vector<uint8_t> overlong = good;
    // The last four bytes of a record hold the member's size. 0x10000 is 65536, the number the
    // message below repeats.
    PutU32(overlong, extents[2].recordEnd - 4, 0x10000);
    // The expected texts are built in named strings, so that the pointers taken from them stay
    // valid while the cases are checked.
    const std::string cutText = "the directory of 4 records at offset " + std::to_string(extents[0].recordBegin) +
                                " runs past the end of the file (" + std::to_string(cut.size()) + " bytes): 3 are read";
    const std::string pastTheEnd = "the member progs.dat (65536 bytes at offset " +
                                   std::to_string(extents[2].dataBegin) + ") runs past the end of the file";
    const ReasonCase cases[] = {
        {"foreign bytes", "foreign.pak", Pattern(100, 4), "no Quake PAK signature (PACK) at the start"},
        {"shorter than a header", "short.pak", Bytes("PACK"),
         "the file is 4 bytes, shorter than the 12-byte Quake PAK header"},
        {"a directory of part of a record", "ragged.pak", ragged,
         "the directory size 100 is not a whole number of 64-byte records"},
        {"the last record cut off", "cut.pak", cut, cutText.c_str()},
        {"a member longer than the file", "long.pak", overlong, pastTheEnd.c_str()},
        {"whole", "whole.pak", good, ""},
    };
    ExpectReasons(CreateQuakePakDriver, cases);
}
