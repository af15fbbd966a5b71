/*
 * Checks reading of Valve VPK sets, where a directory file NAME_dir.vpk holds the tree and
 * numbered chunks beside it can hold member data. SmallSet builds a set in memory, WriteSet puts
 * its files into a folder, and members are read back through a FileSystem or the directory file is
 * opened with the driver alone. Damage is done to the bytes in memory before they are written, or
 * to the folder afterwards. Offsets for it come from the MemberExtent list, which follows the
 * order of the Add calls, so that order and the sizes in SmallSet are tied to the expected
 * messages.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/valve_vpk_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "vfs/drivers/drivers.h"
#include "vfs/valve_vpk_names.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct Written {
    // Left empty for the three Pattern members, whose bytes ExpectedBytes builds from the path
    // instead.
    std::string expected; // the member's bytes
    const char* path;
};

// Files in chunk 0 and 1 and in the directory file, with and without preload bytes.
ValveVpkWriter SmallSet(uint32_t version)
{
    // Chunk 1 gets 300 bytes of stone and 242 of chair (250 less 8 of preload), the 542 bytes that
    // the checksum test names. The 11 bytes of root.txt fit in its preload limit of 100, so it
    // needs nothing from chunk 0.
    ValveVpkWriter vpk(version);
    vpk.Add("materials/walls/brick.vtf", Pattern(400, 1), 0, 16);
    vpk.Add("materials/walls/stone.vtf", Pattern(300, 2), 1);
    vpk.Add("scripts/game.txt", Bytes("game script"), VALVE_VPK_IN_DIRECTORY_FILE, 4);
    vpk.Add("readme", Bytes("no extension"));
    vpk.Add("root.txt", Bytes("all preload"), 0, 100);
    vpk.Add("models/chair.mdl", Pattern(250, 3), 1, 8);
    return vpk;
}

const Written SMALL_SET_FILES[] = {
    {"", "materials/walls/brick.vtf"}, {"", "materials/walls/stone.vtf"}, {"game script", "scripts/game.txt"},
    {"no extension", "readme"},        {"all preload", "root.txt"},       {"", "models/chair.mdl"},
};

std::vector<uint8_t> ExpectedBytes(const Written& file)
{
    const std::string path = file.path;
    if (path == "materials/walls/brick.vtf")
        return Pattern(400, 1);
    if (path == "materials/walls/stone.vtf")
        return Pattern(300, 2);
    if (path == "models/chair.mdl")
        return Pattern(250, 3);
    return Bytes(file.expected);
}

// Writes the set beside each other under the name NAME_dir.vpk, NAME_000.vpk...; the
// directory file's path.
std::string WriteSet(const TempFolder& folder, const ValveVpkSet& set, const std::string& name = "pak01")
{
    // The map's keys are the chunk numbers, so a set whose chunk 0 was erased is written without
    // NAME_000.vpk.
    for (const auto& [index, chunk] : set.chunks)
        folder.Write(ValveVpkChunkName(name + "_dir.vpk", index), chunk);
    return folder.Write(name + "_dir.vpk", set.directory);
}

std::string Damage(FileSystem& fileSystem, const std::string& path)
{
    // The callback drops the bytes but takes the member to its end, so that a checksum over all of
    // it can be judged. An empty result means the member is whole.
    return DamageOf(fileSystem.StreamFile(path, [](const uint8_t*, size_t) { return true; }));
}

} // namespace

TEST(ValveVpkDriver, SetsOfBothVersionsReadPreloadBytesThenData)
{
    for (uint32_t version : {1u, 2u}) {
        SCOPED_TRACE(version);
        PackFolder pack;
        std::string path = WriteSet(pack.folder, SmallSet(version).Bytes());
        EXPECT_EQ(ListNames(pack.fileSystem, path),
                  (std::vector<std::string>{"materials/", "models/", "readme", "root.txt", "scripts/"}));
        for (const Written& file : SMALL_SET_FILES) {
            SCOPED_TRACE(file.path);
            EXPECT_EQ(ReadMember(pack.fileSystem, path + "/" + file.path), ExpectedBytes(file));
            // The size has to count both parts: brick is 16 bytes of preload and 384 in chunk 0,
            // 400 in all.
            EXPECT_EQ(pack.fileSystem.FileSize(path + "/" + file.path), ExpectedBytes(file).size());
            EXPECT_EQ(Damage(pack.fileSystem, path + "/" + file.path), "");
        }
    }
}

TEST(ValveVpkDriver, AMemberOfAWrongCrcIsDamaged)
{
    for (bool inChunk : {true, false}) {
        SCOPED_TRACE(inChunk);
        std::vector<MemberExtent> extents;
        // Index 3 of the extents is the readme, the fourth member added. Byte 10 of chunk 1 falls
        // among chair's 242 bytes; stone starts at 242 and must stay whole.
        ValveVpkSet set = SmallSet(2).Bytes(&extents);
        // The chair comes first in chunk 1, as the tree puts its extension first; the readme
        // lies in the directory file.
        if (inChunk)
            set.chunks[1][10] ^= 0xFF;
        else
            set.directory[extents[3].dataEnd - 1] ^= 0xFF;
        PackFolder pack;
        std::string path = WriteSet(pack.folder, set);
        const char* damaged = inChunk ? "models/chair.mdl" : "readme";
        EXPECT_EQ(Damage(pack.fileSystem, path + "/" + damaged), "damaged: CRC mismatch");
        EXPECT_EQ(Damage(pack.fileSystem, path + "/materials/walls/stone.vtf"), "");
        EXPECT_EQ(Damage(pack.fileSystem, path + "/scripts/game.txt"), "");
    }
}

TEST(ValveVpkDriver, AMissingChunkIsNamedByEveryMemberItHolds)
{
    PackFolder pack;
    std::string path = WriteSet(pack.folder, SmallSet(1).Bytes());
    std::filesystem::remove(pack.folder / "pak01_001.vpk");
    const std::string missing = "its data lies in pak01_001.vpk, which is missing";
    EXPECT_EQ(Damage(pack.fileSystem, path + "/materials/walls/stone.vtf"), missing);
    EXPECT_EQ(Damage(pack.fileSystem, path + "/models/chair.mdl"), missing);
    // Chair has 8 preload bytes in the directory file, yet nothing is given: a member is not
    // served as its preload part alone.
    EXPECT_TRUE(ReadMember(pack.fileSystem, path + "/models/chair.mdl").empty());
    EXPECT_EQ(ReadMember(pack.fileSystem, path + "/materials/walls/brick.vtf"), Pattern(400, 1));
    EXPECT_EQ(ReadText(pack.fileSystem, path + "/scripts/game.txt"), "game script");
}

TEST(ValveVpkDriver, Version2SectionChecksumsTellTheirFaults)
{
    struct Case {
        const char* what;
        std::function<void(ValveVpkSet&, TempFolder&)> damage;
        std::vector<std::string> faults;
    };
    // Byte 40 lies in the tree, past the 28-byte header. The last 48 bytes of the directory file
    // are three MD5s of 16 bytes, so size - 48 - 1 is the last byte of the archive MD5 section,
    // inside chunk 1's digest. That single flip shows three times: in the section's MD5, in the
    // file's, and in the comparison with chunk 1.
    const std::vector<Case> cases = {
        {"whole", [](ValveVpkSet&, TempFolder&) {}, {}},
        {"a byte of chunk 1", [](ValveVpkSet& set, TempFolder&) { set.chunks[1][3] ^= 1; },
         {"the MD5 of 542 bytes at offset 0 of pak01_001.vpk differs from the one stored"}},
        {"a byte of the tree", [](ValveVpkSet& set, TempFolder&) { set.directory[40] ^= 1; },
         {"the MD5 of the tree differs from the one stored", "the MD5 of the directory file differs from the one stored"}},
        {"a digest of the archive section",
         [](ValveVpkSet& set, TempFolder&) { set.directory[set.directory.size() - 48 - 1] ^= 1; },
         {"the MD5 of the archive MD5 section differs from the one stored",
          "the MD5 of the directory file differs from the one stored",
          "the MD5 of 542 bytes at offset 0 of pak01_001.vpk differs from the one stored"}},
        {"chunk 0 missing", [](ValveVpkSet& set, TempFolder&) { set.chunks.erase(0); }, {"pak01_000.vpk is missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        // Built anew for each case, as the damage functions change the set in place.
        ValveVpkSet set = SmallSet(2).Bytes();
        c.damage(set, folder);
        ListedPack listed = OpenAndList(CreateValveVpkDriver, WriteSet(folder, set));
        ASSERT_TRUE(listed.pack);
        EXPECT_EQ(listed.pack->SectionFaults(), c.faults);
    }
    // Version 1 stores no section checksums, so there is nothing to differ.
    TempFolder folder;
    EXPECT_TRUE(OpenAndList(CreateValveVpkDriver, WriteSet(folder, SmallSet(1).Bytes())).pack->SectionFaults().empty());
}

TEST(ValveVpkDriver, ChunksAreNoPackFilesOfTheirOwn)
{
    struct NameCase {
        const char* chunk;
        const char* directory;
    };
    // A chunk's name ends in an underscore, exactly three digits and the extension; other names
    // give an empty string. The letter case around the number is kept, so PAK01_012.VPK leads to
    // PAK01_dir.VPK.
    const NameCase names[] = {
        {"pak01_000.vpk", "pak01_dir.vpk"}, {"PAK01_012.VPK", "PAK01_dir.VPK"}, {"pak01_dir.vpk", ""},
        {"pack000.vpk", ""},                {"pak01_0001.vpk", ""},             {"a_12x.vpk", ""},
    };
    for (const NameCase& name : names)
        EXPECT_EQ(ValveVpkDirectoryOf(name.chunk), name.directory) << name.chunk;
    EXPECT_EQ(ValveVpkChunkName("pak01_dir.vpk", 3), "pak01_003.vpk");
    EXPECT_EQ(ValveVpkChunkName("addon.vpk", 12), "addon_012.vpk");

    // A chunk that happens to end like a Bloodlines footer is no Bloodlines file beside its set.
    VpkWriter bloodlines;
    bloodlines.Add("a.txt", Bytes("a"));
    PackFolder pack;
    std::string path = WriteSet(pack.folder, SmallSet(1).Bytes());
    // Both files hold the same bytes. Only pak01_dir.vpk lying beside the first makes it a chunk,
    // so the two probes differ by that neighbour alone.
    std::string chunk = pack.Write("pak01_005.vpk", bloodlines.Bytes());
    std::string alone = pack.Write("other_005.vpk", bloodlines.Bytes());
    EXPECT_EQ(pack.fileSystem.ProbeDriver(path), DriverIndexOfIcon("DirValveVPK"));
    EXPECT_EQ(pack.fileSystem.ProbeDriver(chunk), -1);
    EXPECT_EQ(pack.fileSystem.ProbeDriver(alone), DriverIndexOfIcon("DirVPK"));
    EXPECT_TRUE(IsValveVpkChunk(chunk));
    EXPECT_FALSE(IsValveVpkChunk(alone));
}

TEST(ValveVpkDriver, DamagedCopiesNeverBreakTheReader)
{
    ValveVpkWriter vpk(2);
    vpk.Add("scripts/a.txt", Pattern(120, 1), VALVE_VPK_IN_DIRECTORY_FILE, 10);
    vpk.Add("scripts/b.txt", Pattern(80, 2));
    vpk.Add("materials/c.vmt", Pattern(60, 3), VALVE_VPK_IN_DIRECTORY_FILE, 60);
    vpk.Add("d", Pattern(30, 4));
    MutationPlan plan;
    plan.fileName = "damaged_dir.vpk";
    // Only the directory file is mutated, so no member here may lie in a numbered chunk.
    std::vector<uint8_t> bytes = vpk.Bytes(&plan.members).directory;
    // These 12 bytes hold the signature, the version and the tree size, on which every member
    // depends.
    plan.sharedEnd = 12;
    plan.smallestFile = 12;
    plan.expansion = 1;
    plan.seed = 41;
    RunPackMutations(bytes, plan);
}

TEST(ValveVpkDriver, SaysWhyItRefusesAFileAndWhereItsTreeStops)
{
    std::vector<MemberExtent> extents;
    ValveVpkWriter vpk(1);
    vpk.Add("scripts/a.txt", Bytes("aaaa"));
    vpk.Add("scripts/b.txt", Bytes("bbbb"));
    const std::vector<uint8_t> good = vpk.Bytes(&extents).directory;
    std::vector<uint8_t> version3 = good;
    PutU32(version3, 4, 3);
    std::vector<uint8_t> terminator = good;
    // The data begins right after b's 18-byte record, whose last two bytes are the 0xFFFF mark.
    // Clearing the second of them, the high byte, makes it read 0x00FF.
    terminator[extents[1].dataBegin - 1] = 0;
    std::vector<uint8_t> shortTree = good;
    // The tree starts at byte 12, so this size ends it 4 bytes before the end of b's record,
    // leaving 14 of 18.
    PutU32(shortTree, 8, static_cast<uint32_t>(extents[1].dataBegin - 12 - 4));
    // 20 bytes would hold the 12-byte version 1 header but not the 28 bytes of version 2, so the
    // length can be judged only once the version is known.
    std::vector<uint8_t> v2Short(good.begin(), good.begin() + 20);
    PutU32(v2Short, 4, 2);
    const std::string badEnd = "the tree stops at scripts/b.txt: its record at offset " +
                               std::to_string(extents[1].dataBegin - 18) + " ends in 0x00FF, not 0xFFFF";
    const std::string cut = "the tree stops at scripts/b.txt: its record at offset " +
                            std::to_string(extents[1].dataBegin - 18) + " runs past the end of the tree";
    const ReasonCase cases[] = {
        {"foreign bytes", "foreign_dir.vpk", Pattern(100, 4), "no Valve VPK signature (0x55AA1234) at the start"},
        {"version 3", "v3_dir.vpk", version3, "Valve VPK version 3 is not read, only 1 and 2"},
        {"a version 2 header cut short", "v2_dir.vpk", v2Short,
         "the file is 20 bytes, shorter than the 28-byte Valve VPK version 2 header"},
        {"a record not ended by 0xFFFF", "end_dir.vpk", terminator, badEnd.c_str()},
        {"a tree size short of its records", "tree_dir.vpk", shortTree, cut.c_str()},
        {"whole", "whole_dir.vpk", good, ""},
    };
    ExpectReasons(CreateValveVpkDriver, cases);
}
