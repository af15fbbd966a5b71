/*
 * Builds small GMA archives in memory and checks what the driver makes of them: which files it
 * accepts, how members are listed and read, how a wrong CRC shows up, and which message explains a
 * refusal or a cut list. SmallGma supplies the common archive, and the tests patch or cut copies
 * of it, using the extents it reports to aim at one record.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/gma_writer.h"
#include "vfs/drivers/drivers.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> SmallGma(std::vector<MemberExtent>* extents = nullptr)
{
    GmaWriter gma;
    gma.Add("lua/autorun/init.lua", Bytes("print('hello')"));
    gma.Add("materials/models/crate.vmt", Bytes("\"VertexLitGeneric\" {}"));
    gma.Add("models/crate.mdl", Pattern(500, 1));
    gma.Add("addon.json", Bytes("{}"));
    return gma.Bytes(extents);
}

// The callback returns true for each chunk so that the member is streamed to its end; a CRC over
// the contents can be compared only then.
std::string Damage(FileSystem& fileSystem, const std::string& path)
{
    return DamageOf(fileSystem.StreamFile(path, [](const uint8_t*, size_t) { return true; }));
}

} // namespace

TEST(GmaDriver, SignatureAndVersionDecide)
{
    std::vector<uint8_t> version2 = SmallGma();
    // Byte 4 is the version, right after the four signature bytes GMAD.
    version2[4] = 2;
    const ProbeCase cases[] = {
        {"written by the fixture writer", "addon.gma", SmallGma(), true},
        {"version 2", "addon.gma", version2, false},
        {"another signature", "addon.gma", Pattern(100, 1), false},
        {"another extension", "addon.zip", SmallGma(), false},
    };
    ExpectProbes(CreateGmaDriver, cases);
}

TEST(GmaDriver, MembersFollowTheFileListAndAreCheckedAgainstTheirCrc)
{
    GmaWriter gma;
    gma.Add("lua/good.lua", Bytes("good"));
    // The third argument replaces the CRC of the contents, so streaming this member ends in a
    // mismatch while good.lua beside it stays undamaged.
    gma.Add("lua/bad.lua", Bytes("bad"), 0x12345678);
    gma.Add("empty.txt", {});
    gma.Add("models/crate.mdl", Pattern(300, 2));
    PackFolder pack("addon.gma", gma.Bytes());
    EXPECT_EQ(ListNames(pack.fileSystem, pack.path), (std::vector<std::string>{"empty.txt", "lua/", "models/"}));
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/lua/good.lua"), "good");
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/models/crate.mdl"), Pattern(300, 2));
    EXPECT_EQ(pack.fileSystem.FileSize(pack.path + "/empty.txt"), 0u);
    EXPECT_EQ(Damage(pack.fileSystem, pack.path + "/lua/good.lua"), "");
    EXPECT_EQ(Damage(pack.fileSystem, pack.path + "/lua/bad.lua"), "damaged: CRC mismatch");
}

TEST(GmaDriver, DamagedCopiesNeverBreakTheReader)
{
    MutationPlan plan;
    plan.fileName = "damaged.gma";
    std::vector<uint8_t> bytes = SmallGma(&plan.members);
    plan.sharedEnd = 5;
    plan.smallestFile = 5;
    plan.expansion = 1;
    plan.seed = 37;
    RunPackMutations(bytes, plan);
}

TEST(GmaDriver, SaysWhyItRefusesAFileAndWhereItsListStops)
{
    std::vector<MemberExtent> extents;
    const std::vector<uint8_t> good = SmallGma(&extents);
    std::vector<uint8_t> version1 = good;
    version1[4] = 1;
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 40);
    // The cut leaves the third record's four leading bytes and the first two letters of its name,
    // so two complete records come before it.
    std::vector<uint8_t> inList(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(extents[2].recordBegin + 6));
    std::vector<uint8_t> overlong = good;
    // The size field follows four bytes and the name with its terminator: addon.json is 10
    // characters plus 1, so the field starts 15 bytes into the record. 0x10000 is the 65536 in the
    // message.
    PutU64(overlong, extents[3].recordBegin + 4 + 11, 0x10000);
    const std::string pastTheEnd = "the member addon.json (65536 bytes at offset " +
                                   std::to_string(extents[3].dataBegin) + ") runs past the end of the file";
    const ReasonCase cases[] = {
        {"foreign bytes", "foreign.gma", Pattern(100, 4), "no GMA signature (GMAD) at the start"},
        {"version 1", "old.gma", version1, "GMA version 1 is not read, only 3"},
        {"cut in the header's texts", "texts.gma", headerOnly, "the header's texts run past the end of the file"},
        {"cut in the file list", "list.gma", inList,
         "the file list stops after 2 files: file 3 runs past the end of the file"},
        {"a member longer than the file", "long.gma", overlong, pastTheEnd.c_str()},
        {"whole", "whole.gma", good, ""},
    };
    ExpectReasons(CreateGmaDriver, cases);
}
