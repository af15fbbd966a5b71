/*
 * Builds small WAD files in memory and checks how the driver recognizes them, arranges their lumps
 * in folders, names them and explains a refusal. SmallWad is the shared sample: its lump order
 * decides the expected listing, and its extents tell the damage tests where to patch. The last
 * test compares real Freedoom files with a directory that StoredLumps reads by itself, without the
 * driver.
 */
#include "foundation/little_endian.h"
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/doom_wad_writer.h"
#include "vfs/drivers/drivers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A 3 x 2 column picture with a gap in its middle column.
std::vector<uint8_t> SmallPicture()
{
    return DoomPicture(3, 2, {1, -1, 3, 4, 5, 6});
}

// Makes an IWAD of 28 lumps. When extents is given, it receives the place of each lump in the
// order of the Add calls. The refusal test counts on this order: it patches entry 7, the first
// DEMO1, and expects 28 records, so a lump added here changes both.
std::vector<uint8_t> SmallWad(std::vector<MemberExtent>* extents = nullptr)
{
    DoomWadWriter wad("IWAD");
    wad.Add("PLAYPAL", TestPlaypal());
    wad.Add("E1M1");
    wad.Add("THINGS", Pattern(20, 1));
    wad.Add("LINEDEFS", Pattern(28, 2));
    wad.Add("SECTORS", Pattern(26, 3));
    wad.Add("E1M2");
    wad.Add("THINGS", Pattern(10, 4));
    // DEMO1 follows the lumps of E1M2 but is no part of the map, so it is expected at the top
    // level.
    wad.Add("DEMO1", Bytes("first demo"));
    // A map marker normally holds nothing. This one has bytes, which must stay readable, so it is
    // expected as a member inside its own folder, MAP01/MAP01.
    wad.Add("MAP01", Bytes("a marker with bytes"));
    wad.Add("TEXTMAP", Bytes("namespace = \"zdoom\";"));
    wad.Add("ZNODES", Pattern(16, 5));
    wad.Add("ENDMAP");
    wad.Add("DEMO1", Bytes("second demo"));
    wad.Add("S_START");
    wad.Add("TROOA1", SmallPicture());
    // A backslash would split the path in two, so this lump is expected as VILE^1.
    wad.Add("VILE\\1", SmallPicture());
    // Lies among the sprites without being a picture, so it must be listed without the .dpic
    // ending.
    wad.Add("NOTAPIC", Bytes("no picture"));
    wad.Add("S_END");
    wad.Add("F_START");
    // The inner markers open no folder of their own: FLOOR0_1 is expected directly in flats.
    wad.Add("F1_START");
    wad.Add("FLOOR0_1", Pattern(4096, 6));
    wad.Add("F1_END");
    wad.Add("F_SKY1", Bytes("sky"));
    wad.Add("F_END");
    wad.Add("PP_START");
    wad.Add("WALL00_1", SmallPicture());
    wad.Add("PP_END");
    wad.Add("TITLEPIC", SmallPicture());
    return wad.Bytes(extents);
}

// The directory of a WAD as the file holds it: each lump's name, offset and size.
struct StoredLump {
    std::string name;
    uint32_t offset;
    uint32_t size;
};

std::vector<StoredLump> StoredLumps(const std::vector<uint8_t>& wad)
{
    std::vector<StoredLump> lumps;
    uint32_t count = ReadU32(&wad[4]);
    uint32_t directory = ReadU32(&wad[8]);
    for (uint32_t i = 0; i < count; ++i) {
        // A directory record takes 16 bytes: the offset of the data, its size, then the name in
        // eight bytes.
        const uint8_t* record = &wad[directory + i * 16];
        std::string name(reinterpret_cast<const char*>(record + 8), 8);
        // Shorter names are padded with zeros. A name of eight characters has no zero, so find
        // gives npos and substr keeps it whole.
        lumps.push_back({name.substr(0, name.find('\0')), ReadU32(record), ReadU32(record + 4)});
    }
    return lumps;
}

} // namespace

TEST(DoomWadDriver, SignatureDecides)
{
    std::vector<uint8_t> pwad = SmallWad();
    pwad[0] = 'P';
    std::vector<uint8_t> other = SmallWad();
    other[0] = 'X';
    const ProbeCase cases[] = {
        {"an IWAD", "doom.wad", SmallWad(), true},
        {"a PWAD", "mod.wad", pwad, true},
        {"another signature", "doom.wad", other, false},
        {"shorter than a header", "doom.wad", Bytes("IWAD"), false},
        {"another extension", "doom.bin", SmallWad(), false},
    };
    ExpectProbes(CreateDoomWadDriver, cases);
}

TEST(DoomWadDriver, MapsAndNamespacesAreFoldersAndPicturesAreNamedSo)
{
    PackFolder pack("doom.wad", SmallWad());
    // The 18 members are the 28 lumps less ten empty markers. ENDMAP is empty too but is still
    // listed, and the second DEMO1 gets a number so that both can be reached.
    EXPECT_EQ(FilesBelow(pack.fileSystem, pack.path),
              (std::vector<std::string>{
                  "DEMO1", "DEMO1 (2)", "E1M1/LINEDEFS", "E1M1/SECTORS", "E1M1/THINGS", "E1M2/THINGS",
                  "flats/FLOOR0_1.flat", "flats/F_SKY1", "MAP01/ENDMAP", "MAP01/MAP01", "MAP01/TEXTMAP",
                  "MAP01/ZNODES", "patches/WALL00_1.dpic", "PLAYPAL", "sprites/NOTAPIC", "sprites/TROOA1.dpic",
                  "sprites/VILE^1.dpic", "TITLEPIC.dpic",
              }));
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/PLAYPAL"), TestPlaypal());
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/DEMO1"), "first demo");
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/demo1 (2)"), "second demo");
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/E1M2/THINGS"), Pattern(10, 4));
    EXPECT_EQ(ReadText(pack.fileSystem, pack.path + "/MAP01/MAP01"), "a marker with bytes");
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/sprites/VILE^1.dpic"), SmallPicture());
    EXPECT_EQ(ReadMember(pack.fileSystem, pack.path + "/flats/FLOOR0_1.flat"), Pattern(4096, 6));
}

TEST(DoomWadDriver, DamagedCopiesNeverBreakTheReader)
{
    DoomWadWriter wad;
    wad.Add("PLAYPAL", Pattern(300, 1));
    wad.Add("DEMO1", Pattern(100, 2));
    wad.Add("ENDOOM", Pattern(200, 3));
    wad.Add("GENMIDI", Pattern(50, 4));
    MutationPlan plan;
    plan.fileName = "damaged.wad";
    // Fills plan.members, so it has to come before the plan is run.
    std::vector<uint8_t> bytes = wad.Bytes(&plan.members);
    plan.sharedEnd = 12;
    plan.smallestFile = 12;
    plan.expansion = 1;
    plan.seed = 43;
    RunPackMutations(bytes, plan);
    // Pictures are told by parsing them as the directory is read, which damaged ones survive.
    ReadEveryMemberOfEachMutation(SmallWad(), "pictures.wad", 2000, 47);
}

TEST(DoomWadDriver, SaysWhyItRefusesAFileAndWhereItsDirectoryStops)
{
    std::vector<MemberExtent> extents;
    const std::vector<uint8_t> good = SmallWad(&extents);
    std::vector<uint8_t> moreLumps = good;
    // The lump count is at offset 4 of the header. The directory now claims 1000 records while the
    // file still holds 28.
    PutU32(moreLumps, 4, 1000);
    std::vector<uint8_t> overlong = good;
    // The size follows the four-byte offset in a record. 0x10000 is 65536 bytes, more than the
    // whole file has.
    PutU32(overlong, extents[7].recordBegin + 4, 0x10000);
    // This text and the next are kept in named strings because the cases hold only pointers into
    // them.
    const std::string cut = "the directory of 1000 records at offset " + std::to_string(extents[0].recordBegin) +
                            " runs past the end of the file (" + std::to_string(good.size()) + " bytes): 28 are read";
    const std::string pastTheEnd = "the member DEMO1 (65536 bytes at offset " + std::to_string(extents[7].dataBegin) +
                                   ") runs past the end of the file";
    const ReasonCase cases[] = {
        {"foreign bytes", "foreign.wad", Pattern(100, 4), "no Doom WAD signature (IWAD or PWAD) at the start"},
        {"shorter than a header", "short.wad", Bytes("PWAD"), "the file is 4 bytes, shorter than the 12-byte WAD header"},
        {"more lumps than the directory", "count.wad", moreLumps, cut.c_str()},
        {"a lump longer than the file", "long.wad", overlong, pastTheEnd.c_str()},
        {"whole", "whole.wad", good, ""},
    };
    ExpectReasons(CreateDoomWadDriver, cases);
}

TEST(DoomWadDriver, EveryLumpOfFreedoomIsListedAndReadsAsStored)
{
    const std::filesystem::path folder =
        std::filesystem::path(VAULTPEEK_REAL_DATA) / "freedoom/usr/share/games/doom";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no Freedoom below " << VAULTPEEK_REAL_DATA << "; scripts/test.sh unpacks it";
    for (const char* name : {"freedoom1.wad", "freedoom2.wad"}) {
        SCOPED_TRACE(name);
        const std::string path = (folder / name).string();
        const std::vector<uint8_t> wad = ReadBytes(path);
        FileSystem fileSystem;
        TempFolder temp;
        fileSystem.Init(16, temp / "temp");
        std::vector<std::string> files = FilesBelow(fileSystem, path);
        // Every lump but the markers, which are folders or hold nothing, is a member.
        size_t markers = 0;
        std::vector<StoredLump> lumps = StoredLumps(wad);
        // A marker counts only when it is empty, since one with bytes is listed as a member. The
        // last condition takes names of four characters that begin with E, such as E1M1.
        for (const StoredLump& lump : lumps)
            markers += lump.size == 0 && (lump.name.ends_with("_START") || lump.name.ends_with("_END") ||
                                          lump.name.starts_with("MAP") || (lump.name.size() == 4 && lump.name[0] == 'E'));
        EXPECT_EQ(files.size(), lumps.size() - markers);
        // Needs a PLAYPAL lump in both files, as the result is dereferenced at once.
        const StoredLump& playpal = *std::find_if(lumps.begin(), lumps.end(),
                                                  [](const StoredLump& lump) { return lump.name == "PLAYPAL"; });
        EXPECT_EQ(ReadMember(fileSystem, path + "/PLAYPAL"),
                  std::vector<uint8_t>(wad.begin() + playpal.offset, wad.begin() + playpal.offset + playpal.size));
        size_t sprites = std::count_if(files.begin(), files.end(), [](const std::string& file) {
            return file.starts_with("sprites/") && file.ends_with(".dpic");
        });
        size_t flats = std::count_if(files.begin(), files.end(), [](const std::string& file) {
            return file.starts_with("flats/") && file.ends_with(".flat");
        });
        EXPECT_GT(sprites, 500u);
        EXPECT_GT(flats, 100u);
        // all_of is also true when no file lies below sprites/, so this check means something only
        // together with the sprite count above.
        EXPECT_TRUE(std::all_of(files.begin(), files.end(), [](const std::string& file) {
            return !file.starts_with("sprites/") || file.ends_with(".dpic");
        }));
    }
}
