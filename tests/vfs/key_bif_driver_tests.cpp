/*
 * Writes KEY files and their BIF files into temporary folders and checks the driver that presents
 * them as one pack: the KEY file names the BIF files and the resources in each, while sizes and
 * contents come from the BIF files. Many tests build a KeySetOnDisk, overwrite a file in it where
 * they need damage, and then list or read through its FileSystem; the damage has to be written
 * before that first access, so that the key is mounted with it in place. Others hand bytes or a
 * path straight to the driver to check acceptance, messages and reads.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/byte_writer.h"
#include "tools/fixtures/key_bif_writer.h"
#include "vfs/drivers/drivers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint16_t TYPE_TXT = 10;
constexpr uint16_t TYPE_2DA = 2017;
constexpr uint16_t TYPE_UTC = 2027;
// Offsets in the KEY file for aiming damage: two header fields, then the BIF table right after the
// 68-byte header. Its entries are 12 bytes each, with the name offset at 4 and the name length at
// 8.
constexpr size_t KEY_COUNT_FIELD = 12;
constexpr size_t KEY_TABLE_FIELD = 24;
constexpr size_t KEY_BIF_TABLE = 68;
// A key entry holds a 16-byte resource name, the type at 16, the resource ID at 18 and, at 22,
// four bytes whose top twelve bits are the BIF index.
constexpr size_t KEY_ENTRY_BYTES = 26;

// The resource set of a small game: two BIF files in the data folder, as the games lay
// them out, each named by the KEY file with its folder.
std::vector<KeyBifFile> GameBifs()
{
    // Tests rely on this order: templates.bif is BIF 0 with the first three key entries,
    // sounds.bif is BIF 1 with the last two.
    return {
        {"data\\templates.bif",
         {{"appearance", TYPE_2DA, Bytes("2DA V2.0\nappearance")},
          {"guard", TYPE_UTC, Bytes("guard template")},
          {"readme", TYPE_TXT, Bytes("read me")}}},
        {"data\\sounds.bif", {{"door", 4, Bytes("RIFF door")}, {"wind", 4, std::vector<uint8_t>(300, 0x57)}}},
    };
}

// A KEY file and its BIF files written into a folder; path is the KEY file's.
struct KeySetOnDisk : PackFolder {
    explicit KeySetOnDisk(const std::vector<KeyBifFile>& bifs)
    {
        for (const KeyBifFile& bif : bifs) {
            std::string name = bif.name;
            // The KEY file keeps the backslashes; only the name of the real file gets slashes, so
            // that data becomes a folder on disk.
            std::replace(name.begin(), name.end(), '\\', '/');
            Write(name, BifFileBytes(bif));
        }
        path = Write("chitin.key", KeyFileBytes(bifs));
    }
};

} // namespace

TEST(KeyBifDriver, SignatureAndVersionDecideWhetherAFileIsAKey)
{
    std::vector<uint8_t> good = KeyFileBytes(GameBifs());
    // Replaces signature and version together by copying eight bytes, so the text passed needs at
    // least eight characters; that is why KEY V1 is padded with two spaces.
    auto withStart = [&](const char* start) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data(), start, 8);
        return bytes;
    };
    const ProbeCase cases[] = {
        {"written by the fixture writer", "chitin.key", good, true},
        {"upper-case extension", "CHITIN.KEY", good, true},
        {"version V1 of the older games", "old.key", withStart("KEY V1  "), false},
        {"a BIF file", "bif.key", BifFileBytes(GameBifs()[0]), false},
        {"shorter than the header", "short.key", std::vector<uint8_t>(good.begin(), good.begin() + 67), false},
        {"another extension", "chitin.kex", good, false},
    };
    ExpectProbes(CreateKeyBifDriver, cases);
}

TEST(KeyBifDriver, MembersAreListedUnderTheirBifFolderWithSizesFromTheBif)
{
    KeySetOnDisk set(GameBifs());
    FileSystem& fileSystem = set.fileSystem;
    // A BIF file gives a folder named after it, its folder kept.
    EXPECT_EQ(ListNames(fileSystem, set.path), (std::vector<std::string>{"data/"}));
    EXPECT_EQ(ListNames(fileSystem, set.path + "/data"), (std::vector<std::string>{"sounds.bif/", "templates.bif/"}));
    EXPECT_EQ(ListItems(fileSystem, set.path + "/Data/Templates.bif"),
              (std::vector<ListingRow>{{"appearance.2da", 19}, {"guard.utc", 14}, {"readme.txt", 7}}));
    EXPECT_EQ(ReadText(fileSystem, set.path + "/data/templates.bif/appearance.2da"), "2DA V2.0\nappearance");
    // Paths match without regard to case and with either separator; type 4 gives the wav
    // extension.
    EXPECT_EQ(ReadText(fileSystem, set.path + "\\DATA\\SOUNDS.BIF\\DOOR.WAV"), "RIFF door");
    EXPECT_EQ(ReadMember(fileSystem, set.path + "/data/sounds.bif/wind.wav"), std::vector<uint8_t>(300, 0x57));
}

TEST(KeyBifDriver, ResourceNamesAndTypesGiveTheMemberNames)
{
    struct Case {
        const char* resource;
        uint16_t type;
        const char* listed;
    };
    // A known type gives its extension, and an unknown one is written as four lower-case
    // hexadecimal digits, so 5 becomes 0005 and 0xBEEF becomes beef. The sixteen-character name
    // fills the whole name field and leaves no room for a terminator.
    const Case cases[] = {
        {"appearance", TYPE_2DA, "appearance.2da"},
        {"unknown", 5, "unknown.0005"},
        {"hexadecimal", 0xBEEF, "hexadecimal.beef"},
        {"sixteencharacter", 2033, "sixteencharacter.dds"},
        {"lastknown", 9999, "lastknown.key"},
        {"first", 0, "first.res"},
    };
    KeyBifFile bif{"templates.bif", {}};
    // Each resource contains its own name, so the read below shows that a listed name leads to the
    // right resource.
    for (const Case& item : cases)
        bif.resources.push_back({item.resource, item.type, Bytes(item.resource)});
    KeySetOnDisk set({bif});
    std::vector<std::string> listed = ListNames(set.fileSystem, set.path + "/templates.bif");
    for (const Case& item : cases) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), item.listed), listed.end()) << item.listed;
        EXPECT_EQ(ReadText(set.fileSystem, set.path + "/templates.bif/" + item.listed), item.resource);
    }
}

TEST(KeyBifDriver, SizesComeFromTheResourceRecordsInEveryListing)
{
    // The first resource is empty, and the BIF is large enough that reading a resource
    // record at the empty resource's data offset would land inside the data.
    KeyBifFile bif{"big.bif", {{"empty", TYPE_TXT, {}}}};
    for (int i = 0; i < 100; ++i)
        bif.resources.push_back({"r" + std::to_string(i), TYPE_TXT, std::vector<uint8_t>(500, 0x41)});
    KeySetOnDisk set({bif});
    FileSystem& fileSystem = set.fileSystem;
    // Never listed: the size and bytes are asked for by path.
    EXPECT_EQ(fileSystem.FileSize(set.path + "/big.bif/r7.txt"), 500u);
    EXPECT_EQ(ReadMember(fileSystem, set.path + "/big.bif/r8.txt"), std::vector<uint8_t>(500, 0x41));
    // The second pass lists a pack that has been listed before, and the sizes must not change; the
    // empty resource has to stay at 0.
    for (int listing = 0; listing < 2; ++listing) {
        std::vector<ListingRow> items = ListItems(fileSystem, set.path + "/big.bif");
        ASSERT_EQ(items.size(), 101u);
        EXPECT_EQ(items[0], (ListingRow{"empty.txt", 0})) << "listing " << listing;
        EXPECT_EQ(items[1], (ListingRow{"r0.txt", 500})) << "listing " << listing;
    }
    EXPECT_TRUE(ReadMember(fileSystem, set.path + "/big.bif/empty.txt").empty());
}

TEST(KeyBifDriver, MissingOrShortBifFilesListMembersThatReadAsNothing)
{
    std::vector<KeyBifFile> bifs = GameBifs();
    KeySetOnDisk set(bifs);
    platform::DeleteRealFile(set.folder / "data/sounds.bif");
    // A BIF file cut inside its resource table: its first record survives.
    std::vector<uint8_t> templates = BifFileBytes(bifs[0]);
    // 40 bytes are the 20-byte header and one of the three 20-byte records. The surviving record
    // is not used: appearance.2da is listed with size 0 like the others.
    templates.resize(40);
    set.folder.Write("data/templates.bif", templates);
    FileSystem& fileSystem = set.fileSystem;
    EXPECT_EQ(ListItems(fileSystem, set.path + "/data/sounds.bif"),
              (std::vector<ListingRow>{{"door.wav", 0}, {"wind.wav", 0}}));
    EXPECT_TRUE(ReadMember(fileSystem, set.path + "/data/sounds.bif/door.wav").empty());
    EXPECT_EQ(ListItems(fileSystem, set.path + "/data/templates.bif"),
              (std::vector<ListingRow>{{"appearance.2da", 0}, {"guard.utc", 0}, {"readme.txt", 0}}));
    // Once the BIF file is back, a later mount finds the sizes.
    set.folder.Write("data/sounds.bif", BifFileBytes(bifs[1]));
    // A fresh FileSystem is needed, since set.fileSystem has already mounted the key with the BIF
    // file missing.
    FileSystem later;
    later.Init(16, set.folder / "temp");
    EXPECT_EQ(ReadText(later, set.path + "/data/sounds.bif/door.wav"), "RIFF door");
}

TEST(KeyBifDriver, ResourcesReachingPastTheBifFileEndWithIt)
{
    KeyBifFile bif{"data.bif", {{"fits", TYPE_TXT, Bytes("fits")}, {"long", TYPE_TXT, Bytes("long")},
                                {"beyond", TYPE_TXT, Bytes("beyond")}, {"missing", TYPE_TXT, Bytes("x")}}};
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = BifFileBytes(bif, &extents);
    // A size this large is clipped at the end of the file: from the start of long, 4 + 6 + 1 = 11
    // bytes are left, which is why long.txt reads as longbeyondx. The offset set next lies past
    // the end, so beyond.txt gets size 0.
    PutU32(bytes, extents[1].recordBegin + 12, 0xC0000000); // size
    PutU32(bytes, extents[2].recordBegin + 8, 0xFFFFFF00);  // offset
    KeySetOnDisk set({bif});
    set.folder.Write("data.bif", bytes);
    // The last resource names a record that the BIF file does not hold.
    std::vector<uint8_t> key = KeyFileBytes({bif});
    uint32_t keyTable = GetU32(key, KEY_TABLE_FIELD);
    // This is the low byte of the resource ID in the fourth entry, missing. 0x40 makes it name
    // record 64, while the BIF file holds four.
    key[keyTable + 3 * KEY_ENTRY_BYTES + 18] = 0x40;
    set.folder.Write("chitin.key", key);
    EXPECT_EQ(ListItems(set.fileSystem, set.path + "/data.bif"),
              (std::vector<ListingRow>{{"beyond.txt", 0},
                                       {"fits.txt", 4},
                                       {"long.txt", static_cast<uint32_t>(bytes.size() - extents[1].dataBegin)},
                                       {"missing.txt", 0}}));
    EXPECT_EQ(ReadText(set.fileSystem, set.path + "/data.bif/long.txt"), "longbeyondx");
}

TEST(KeyBifDriver, BifFilesAreFoundWithoutRegardToCaseAndNeverOutsideTheKeyFolder)
{
    PackFolder folder;
    KeyBifFile inside{"Data\\Templates.BIF", {{"guard", TYPE_UTC, Bytes("inside")}}};
    // Neither this name nor the absolute one may lead out of the key's folder. The listing drops
    // the .. parts and the leading slash, so they appear as outside.bif/ and tmp/, but their
    // members get size 0.
    KeyBifFile escaping{"..\\..\\outside.bif", {{"secret", TYPE_TXT, Bytes("secret")}}};
    KeyBifFile absolute{"/tmp/absolute.bif", {{"secret", TYPE_TXT, Bytes("absolute")}}};
    folder.Write("game/DATA/templates.bif", BifFileBytes(inside));
    folder.Write("outside.bif", BifFileBytes(escaping));
    std::string keyPath = folder.Write("game/chitin.key", KeyFileBytes({inside, escaping, absolute}));
    FileSystem& fileSystem = folder.fileSystem;
    EXPECT_EQ(ListNames(fileSystem, keyPath), (std::vector<std::string>{"Data/", "outside.bif/", "tmp/"}));
    EXPECT_EQ(ListNames(fileSystem, keyPath + "/data"), (std::vector<std::string>{"Templates.BIF/"}));
    EXPECT_EQ(ReadText(fileSystem, keyPath + "/data/templates.bif/guard.utc"), "inside");
    EXPECT_EQ(fileSystem.FileSize(keyPath + "/outside.bif/secret.txt"), 0u);
    EXPECT_EQ(fileSystem.FileSize(keyPath + "/tmp/absolute.bif/secret.txt"), 0u);
}

TEST(KeyBifDriver, DamagedTablesKeepTheMembersBeforeTheDamage)
{
    std::vector<KeyBifFile> bifs = GameBifs();
    const std::vector<uint8_t> good = KeyFileBytes(bifs);
    uint32_t keyTable = GetU32(good, KEY_TABLE_FIELD);
    struct Case {
        const char* what;
        // Only lambdas without captures convert to this pointer type, so the key table's offset
        // comes in as a parameter.
        void (*damage)(std::vector<uint8_t>& bytes, uint32_t keyTable);
        std::vector<std::string> templates; // what the templates BIF folder lists
        std::vector<std::string> sounds;
    };
    const std::vector<std::string> allTemplates = {"appearance.2da", "guard.utc", "readme.txt"};
    const std::vector<std::string> allSounds = {"door.wav", "wind.wav"};
    // The key table is the last part of the file, so dropping one byte cuts only the last entry,
    // wind. The table offset 0xFFFFFFF0 plus one 26-byte entry would wrap to 10 in 32-bit
    // arithmetic and seem to lie inside the file. A BIF file with an unusable name loses its own
    // members but not those of the other.
    const Case cases[] = {
        {"key count far beyond the file",
         [](std::vector<uint8_t>& bytes, uint32_t) { PutU32(bytes, KEY_COUNT_FIELD, 0xFFFFFFFF); }, allTemplates,
         allSounds},
        {"last key entry cut short",
         [](std::vector<uint8_t>& bytes, uint32_t) { bytes.resize(bytes.size() - 1); }, allTemplates, {"door.wav"}},
        {"key table beyond the file",
         [](std::vector<uint8_t>& bytes, uint32_t) { PutU32(bytes, KEY_TABLE_FIELD, 0xFFFFFFF0); }, {}, {}},
        {"sounds BIF name offset beyond the file",
         [](std::vector<uint8_t>& bytes, uint32_t) { PutU32(bytes, KEY_BIF_TABLE + 12 + 4, 0x7FFFFFFF); },
         allTemplates, {}},
        {"templates BIF name length beyond the file",
         [](std::vector<uint8_t>& bytes, uint32_t) { PutU32(bytes, KEY_BIF_TABLE + 8, 0xFFFFFFFF); }, {}, allSounds},
        {"guard names a BIF index beyond the table",
         [](std::vector<uint8_t>& bytes, uint32_t table) {
             // Bytes 24 and 25 of the second entry, guard, now make its BIF index 0xFFF, which is
             // 4095 in a table of two. Only guard is dropped; readme after it stays.
             bytes[table + KEY_ENTRY_BYTES + 25] = 0xFF;
             bytes[table + KEY_ENTRY_BYTES + 24] = 0xF0;
         },
         {"appearance.2da", "readme.txt"}, allSounds},
    };
    for (const Case& item : cases) {
        std::vector<uint8_t> bytes = good;
        item.damage(bytes, keyTable);
        KeySetOnDisk set(bifs);
        set.folder.Write("chitin.key", bytes);
        EXPECT_EQ(ListNames(set.fileSystem, set.path + "/data/templates.bif"), item.templates) << item.what;
        EXPECT_EQ(ListNames(set.fileSystem, set.path + "/data/sounds.bif"), item.sounds) << item.what;
        if (!item.sounds.empty()) {
            EXPECT_EQ(ReadText(set.fileSystem, set.path + "/data/sounds.bif/door.wav"), "RIFF door") << item.what;
        }
    }
}

TEST(KeyBifDriver, RefusalsAndDamageSayWhereAndWhy)
{
    std::vector<KeyBifFile> bifs = GameBifs();
    const std::vector<uint8_t> good = KeyFileBytes(bifs);
    auto changed = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        PutU32(bytes, at, value);
        return bytes;
    };
    std::vector<uint8_t> older = good;
    std::memcpy(older.data(), "KEY V1  ", 8);
    // Offered alone, the key finds none of its BIF files beside it.
    const ReasonCase cases[] = {
        {"a BIF file", "bif.key", BifFileBytes(bifs[0]), "no KEY signature (KEY V1.1) at the start"},
        {"version V1 of the older games", "old.key", older, "KEY version V1 is not read (V1.1 is)"},
        {"shorter than the header", "short.key", std::vector<uint8_t>(good.begin(), good.begin() + 67),
         "the file is 67 bytes, shorter than the 68-byte header"},
        {"key count far beyond the file", "count.key", changed(KEY_COUNT_FIELD, 0xFFFFFFFF),
         "the key entries end after 5 of 4294967295: the file ends"},
        {"key table beyond the file", "table.key", changed(KEY_TABLE_FIELD, 0xFFFFFFF0),
         "the key entries end after 0 of 5: the file ends"},
        {"sounds BIF name offset beyond the file", "name.key", changed(KEY_BIF_TABLE + 12 + 4, 0x7FFFFFFF),
         "key entry 4 is left out: its BIF 1 has no usable name"},
        {"BIF files missing", "chitin.key", good, "the BIF file data/templates.bif cannot be read"},
        {"whole, naming a BIF file without resources", "empty.key", KeyFileBytes({{"data\\empty.bif", {}}}), ""},
    };
    ExpectReasons(CreateKeyBifDriver, cases);

    // Beside the key, the first BIF file that cannot give its members is named.
    const std::vector<uint8_t> templates = BifFileBytes(bifs[0]);
    struct BifCase {
        const char* what;
        std::vector<uint8_t> templates;
        std::string warning;
    };
    // The 80 bytes are the 20-byte header and three 20-byte records. The file of another kind is
    // only 8 bytes long, yet the signature is what gets reported, so that check has to come before
    // the length check.
    const BifCase bifCases[] = {
        {"whole", templates, ""},
        {"cut inside its resource records", std::vector<uint8_t>(templates.begin(), templates.begin() + 40),
         "the BIF file data/templates.bif is 40 bytes, shorter than its resource records (80 bytes)"},
        {"of another kind", Bytes("2DA V2.0"),
         "no BIF signature (BIFF) at the start of the BIF file data/templates.bif"},
    };
    for (const BifCase& item : bifCases) {
        KeySetOnDisk set(bifs);
        set.folder.Write("data/templates.bif", item.templates);
        ListedPack listed = OpenAndList(CreateKeyBifDriver, set.path);
        // A bad BIF file gives a warning, not a refusal: the pack still opens.
        EXPECT_NE(listed.pack, nullptr) << item.what;
        EXPECT_EQ(listed.said.FirstWarning(), item.warning) << item.what;
    }
}

TEST(KeyBifDriver, EachOpenKeyFileServesItsOwnMembersSizedWhenListed)
{
    TempFolder folder;
    KeyBifFile first{"first.bif", {{"one", TYPE_TXT, Bytes("first one")}}};
    KeyBifFile second{"second.bif", {{"two", TYPE_TXT, Bytes("second two")}, {"three", TYPE_TXT, Bytes("3")}}};
    folder.Write("first.bif", BifFileBytes(first));
    folder.Write("second.bif", BifFileBytes(second));
    // Both packs stay open together and are read only after both were listed, so state shared
    // between them would show up as wrong sizes or bytes.
    ListedPack firstKey = OpenAndList(CreateKeyBifDriver, folder.Write("first.key", KeyFileBytes({first})));
    ListedPack secondKey = OpenAndList(CreateKeyBifDriver, folder.Write("second.key", KeyFileBytes({second})));
    ASSERT_EQ(firstKey.entries.size(), 1u);
    ASSERT_EQ(secondKey.entries.size(), 2u);
    // The driver gives names with backslashes and in the key's order; sorting by name would put
    // three before two.
    EXPECT_EQ(secondKey.names[1], "second.bif\\three.txt");
    EXPECT_EQ(firstKey.entries[0].size, 9u);
    EXPECT_EQ(secondKey.entries[0].size, 10u);
    uint8_t buffer[16] = {};
    EXPECT_EQ(secondKey.pack->Read(secondKey.entries[0], buffer, sizeof buffer), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), "second two");
    EXPECT_EQ(firstKey.pack->Read(firstKey.entries[0], buffer, sizeof buffer), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 9), "first one");
    // A buffer smaller than the member limits the read: 3 of its 10 bytes are returned.
    EXPECT_EQ(secondKey.pack->Read(secondKey.entries[0], buffer, 3), 3u);
}

TEST(KeyBifDriver, DamagedKeyAndBifFilesNeverBreakTheReader)
{
    std::vector<KeyBifFile> bifs = GameBifs();
    std::vector<MemberExtent> keyExtents;
    const std::vector<uint8_t> key = KeyFileBytes(bifs, &keyExtents);
    const std::vector<std::string> members = {"data/templates.bif/appearance.2da", "data/templates.bif/guard.utc",
                                              "data/templates.bif/readme.txt", "data/sounds.bif/door.wav",
                                              "data/sounds.bif/wind.wav"};
    const std::vector<uint8_t> templates = BifFileBytes(bifs[0]);
    KeySetOnDisk set(bifs);
    std::vector<std::vector<uint8_t>> contents;
    for (const std::string& member : members)
        contents.push_back(ReadMember(set.fileSystem, set.path + "/" + member));

    // Every listed member is sized and read; a member whose key entry lies before the first
    // damaged byte stays listed and reads as before, since its BIF file is whole.
    auto check = [&](const std::vector<uint8_t>& damagedKey, bool keyDamaged) {
        // Each mutation gets its own FileSystem, so the damaged file is mounted afresh instead of
        // being served from an earlier mount.
        FileSystem fileSystem;
        fileSystem.Init(16, set.folder / "temp");
        for (const std::string& file : FilesBelow(fileSystem, set.path)) {
            uint32_t size = fileSystem.FileSize(set.path + "/" + file);
            // A read may give fewer bytes than FileSize reports, but not more.
            EXPECT_LE(ReadMember(fileSystem, set.path + "/" + file).size(), size) << file;
        }
        // With a damaged BIF file or a damaged key header, no single member's contents can be
        // promised, so only the size check above applies. The length is tested before std::equal,
        // which would otherwise read past the end of a shorter key.
        if (!keyDamaged || damagedKey.size() < KEY_BIF_TABLE ||
            !std::equal(key.begin(), key.begin() + KEY_BIF_TABLE, damagedKey.begin()))
            return;
        size_t firstChange = FirstChange(key, damagedKey);
        uint32_t keyTable = GetU32(key, KEY_TABLE_FIELD);
        for (size_t i = 0; i < members.size(); ++i) {
            // An entry is intact if it ends at or before the first changed byte. The second
            // condition asks the same of the BIF table and the names, which lie before the key
            // table and which the entry depends on.
            if (keyExtents[i].recordEnd <= firstChange && keyTable <= firstChange) {
                EXPECT_EQ(ReadMember(fileSystem, set.path + "/" + members[i]), contents[i]) << members[i];
            }
        }
    };
    ForEachMutation(key, 2000, 31, [&](const std::vector<uint8_t>& damaged) {
        ASSERT_TRUE(platform::WriteRealFile(set.path, damaged.data(), damaged.size()));
        check(damaged, true);
    });
    // The key is restored before the BIF file is damaged, so that the second round still reaches
    // the members of templates.bif.
    ASSERT_TRUE(platform::WriteRealFile(set.path, key.data(), key.size()));
    std::string templatesPath = set.folder / "data/templates.bif";
    ForEachMutation(templates, 2000, 37, [&](const std::vector<uint8_t>& damaged) {
        ASSERT_TRUE(platform::WriteRealFile(templatesPath, damaged.data(), damaged.size()));
        check(key, false);
    });
}
