/*
 * Checks which files the WAD3 reader takes, how it names and reads their lumps, and what it says
 * of a directory cut short. SmallWad3 supplies lumps for the separate naming cases and is shared
 * by the probe, listing and message tests. A lump of the miptex type gets the ending .mip only
 * when its data parses as one, so a listing depends on the data as well as on the directory.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/wad3_writer.h"
#include "vfs/drivers/drivers.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> SmallWad3(std::vector<MemberExtent>* extents = nullptr)
{
    // BRICK and brick differ only in letter case and so clash, BROKEN has the miptex type without
    // miptex data, and PACKED is marked as compressed. The message test relies on there being six
    // lumps.
    Wad3Writer wad;
    wad.Add("{FENCE", Miptex("{FENCE", 16, 16, Pattern(256, 1)));
    wad.Add("BRICK", Miptex("BRICK", 32, 16, Pattern(512, 2)));
    wad.Add("CONCHARS", Pattern(300, 3), 0x46);
    wad.Add("BROKEN", Bytes("no miptex here"));
    wad.Add("brick", Miptex("brick", 16, 8, Pattern(128, 4)));
    wad.Add("PACKED", Miptex("PACKED", 16, 16, Pattern(256, 5)), WAD3_MIPTEX, 1);
    return wad.Bytes(extents);
}

} // namespace

TEST(Wad3Driver, SignatureDecides)
{
    std::vector<uint8_t> other = SmallWad3();
    // Turns the signature WAD3 into WAD2.
    other[3] = '2';
    const ProbeCase cases[] = {
        {"written by the fixture writer", "halflife.wad", SmallWad3(), true},
        {"a Quake WAD2", "gfx.wad", other, false},
        {"another extension", "halflife.bin", SmallWad3(), false},
    };
    ExpectProbes(CreateWad3Driver, cases);
}

TEST(Wad3Driver, MiptexLumpsArePicturesAndOthersStayLumps)
{
    PackFolder pack("halflife.wad", SmallWad3());
    // Of two names alike but for letter case, the later one gets a number before its ending.
    EXPECT_EQ(ListNames(pack.fileSystem, pack.path),
              (std::vector<std::string>{"brick (2).mip", "BRICK.mip", "BROKEN", "CONCHARS", "PACKED", "{FENCE.mip"}));
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/BRICK.mip"), Miptex("BRICK", 32, 16, Pattern(512, 2)));
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/conchars"), Pattern(300, 3));
    // A compressed lump is not parsed, so it is no picture either.
    StreamedFile packed = pack.fileSystem.StreamFile(pack.path + "/PACKED", [](const uint8_t*, size_t) { return true; });
    EXPECT_EQ(DamageOf(packed), "it is compressed, which is not read");
    EXPECT_TRUE(ReadMember(pack.fileSystem, pack.path + "/PACKED").empty());
}

TEST(Wad3Driver, DamagedCopiesNeverBreakTheReader)
{
    Wad3Writer wad;
    // These lumps hold plain pattern bytes, so their names do not hang on whether damaged data
    // still parses.
    wad.Add("A", Pattern(100, 1), 0x42);
    wad.Add("B", Pattern(200, 2), 0x42);
    wad.Add("C", Pattern(50, 3), 0x42);
    MutationPlan plan;
    plan.fileName = "damaged.wad";
    std::vector<uint8_t> bytes = wad.Bytes(&plan.members);
    // The 12-byte header holds the signature, the lump count and the directory's offset.
    plan.sharedEnd = 12;
    plan.smallestFile = 12;
    plan.expansion = 1;
    plan.seed = 53;
    RunPackMutations(bytes, plan);
    // Textures are told by parsing them as the directory is read, which damaged ones survive.
    ReadEveryMemberOfEachMutation(SmallWad3(), "textures.wad", 2000, 59);
}

TEST(Wad3Driver, SaysWhyItRefusesAFileAndWhereItsDirectoryStops)
{
    std::vector<MemberExtent> extents;
    const std::vector<uint8_t> good = SmallWad3(&extents);
    std::vector<uint8_t> moreLumps = good;
    // The count stands at offset 4. The file has no room for a seventh record, but the six whole
    // ones are still read.
    PutU32(moreLumps, 4, 7);
    const std::string cut = "the directory of 7 records at offset " + std::to_string(extents[0].recordBegin) +
                            " runs past the end of the file (" + std::to_string(good.size()) + " bytes): 6 are read";
    const ReasonCase cases[] = {
        {"foreign bytes", "foreign.wad", Pattern(100, 4), "no WAD3 signature (WAD3) at the start"},
        {"more lumps than the directory", "count.wad", moreLumps, cut.c_str()},
        {"whole", "whole.wad", good, ""},
    };
    ExpectReasons(CreateWad3Driver, cases);
}
