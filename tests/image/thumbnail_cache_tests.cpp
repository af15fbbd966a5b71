/*
 * Checks how a folder path becomes the name of its cache file and how a cache goes to bytes and
 * back. The byte form is a 12-byte header, the records in a row, then one zero-terminated name per
 * record in the same order. Sample records carry a seeded pattern, so a shifted or swapped record
 * changes the bytes. The damage tests start from one good byte image and expect the reader to
 * return nothing rather than a partial cache.
 */
#include "image/thumbnail_cache_file.h"
#include "image/thumbnail_cache_name.h"
#include "platform/real_file.h"
#include "platform/user_folders.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(ThumbnailCacheNameTest, EveryFolderLevelBecomesOneFileName)
{
    struct Case {
        const char* thumbnailFolder;
        std::string folder;
        std::string name;
    };
    // Slashes of both kinds, colons, dots and line breaks each turn into one underscore, while
    // spaces stay: "C:\" gives "C__". A missing slash after the thumbnail folder is added.
    const Case cases[] = {
        {"/cache/thumbnails/", "C:\\Data\\materials", "/cache/thumbnails/C__Data_materials.cache"},
        {"/cache/thumbnails", "/home/a/game/materials", "/cache/thumbnails/_home_a_game_materials.cache"},
        {"/t/", "/g/pack001.vpk/materials/models", "/t/_g_pack001_vpk_materials_models.cache"},
        {"/t/", "/g/maps/room.bsp\\PackFile.zip\\materials", "/t/_g_maps_room_bsp_PackFile_zip_materials.cache"},
        {"/t/", "a\r\nb:c d", "/t/a__b_c d.cache"},
        // 259 characters fit a path buffer; one more would be cut, and the name is refused.
        {"/t/", std::string(250, 'x'), "/t/" + std::string(250, 'x') + ".cache"},
        {"/t/", std::string(251, 'x'), ""},
    };
    // In the last two cases 3 + 250 + 6 makes 259 characters and fits, while 251 makes 260 and
    // gives an empty name.
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailCacheName(c.thumbnailFolder, c.folder), c.name) << c.folder;
    // The platform's folder has to come with its trailing separator, since the name is joined to
    // it directly here.
    EXPECT_EQ(ThumbnailCacheName("/g/materials"), platform::ThumbnailFolder() + "_g_materials.cache");
}

// The palette counts up from the seed and wraps at 256; the indices hold one value per 64-pixel
// row, starting at seed * 3. For seed 3 the rows run from 9 to 72.
ThumbnailRecord PatternRecord(uint8_t seed)
{
    ThumbnailRecord record;
    for (size_t i = 0; i < THUMBNAIL_PALETTE_BYTES; ++i)
        record.palette[i] = static_cast<uint8_t>(seed + i);
    for (size_t i = 0; i < THUMBNAIL_PIXELS; ++i)
        record.indices[i] = static_cast<uint8_t>(seed * 3 + i / 64);
    return record;
}

ThumbnailCache SampleCache()
{
    // The name with a space shows that names end at a zero byte, not at white space.
    return {{PatternRecord(1), PatternRecord(2), PatternRecord(3)}, {"brick.vtf", "crate.mdl", "a b.tga"}};
}

void ExpectSameCache(const ThumbnailCache& read, const ThumbnailCache& written)
{
    // On a mismatch this leaves the helper, not the calling test; it guards the indexing into
    // written below.
    ASSERT_EQ(read.records.size(), written.records.size());
    for (size_t i = 0; i < read.records.size(); ++i)
        EXPECT_EQ(std::memcmp(&read.records[i], &written.records[i], THUMBNAIL_RECORD_BYTES), 0) << i;
    EXPECT_EQ(read.names, written.names);
}

TEST(ThumbnailCacheFileTest, WritesHeaderRecordsAndNameTable)
{
    ThumbnailCache cache = SampleCache();
    std::vector<uint8_t> bytes = WriteThumbnailCache(cache);
    // The space that ends each name here stands in for its zero byte: 10 + 10 + 8 = 28 bytes of
    // names.
    ASSERT_EQ(bytes.size(), 12 + 3 * THUMBNAIL_RECORD_BYTES + std::string("brick.vtf crate.mdl a b.tga ").size());
    // The magic, then 0x00010000 as the version and 3 as the count, both little-endian.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<uint8_t>{'Q', 'O', 'M', 'B', 0x00, 0x00, 0x01, 0x00, 3, 0, 0, 0}));
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(bytes[12 + THUMBNAIL_RECORD_BYTES], 2);
    // The first index of the first record, 1 * 3 + 0, which shows that the indices follow the
    // palette directly.
    EXPECT_EQ(bytes[12 + THUMBNAIL_PALETTE_BYTES], 3);
    std::string table(bytes.begin() + 12 + 3 * THUMBNAIL_RECORD_BYTES, bytes.end());
    // The length is passed because the literal holds zero bytes and would otherwise end after
    // "brick.vtf".
    EXPECT_EQ(table, std::string("brick.vtf\0crate.mdl\0a b.tga\0", 28));

    std::optional<ThumbnailCache> read = ReadThumbnailCache(bytes);
    ASSERT_TRUE(read.has_value());
    ExpectSameCache(*read, cache);

    // A cache without records is valid and differs from the missing value that damaged bytes give.
    std::optional<ThumbnailCache> empty = ReadThumbnailCache(WriteThumbnailCache({}));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->records.empty());
}

TEST(ThumbnailCacheFileTest, LoadsTheCacheFileOfAFolder)
{
    TempFolder game;
    std::string folder = game / "materials";
    EXPECT_FALSE(LoadThumbnailCache(folder).has_value());
    ASSERT_TRUE(platform::CreateFolderTree(platform::ThumbnailFolder()));
    std::vector<uint8_t> bytes = WriteThumbnailCache(SampleCache());
    std::string name = ThumbnailCacheName(folder);
    ASSERT_TRUE(platform::WriteRealFile(name, bytes.data(), bytes.size()));
    std::optional<ThumbnailCache> loaded = LoadThumbnailCache(folder);
    // Deleted before the checks, so a failed assertion leaves no file in the thumbnail folder.
    platform::DeleteRealFile(name);
    ASSERT_TRUE(loaded.has_value());
    ExpectSameCache(*loaded, SampleCache());
}

TEST(ThumbnailCacheFileTest, DamagedCachesGiveNoThumbnails)
{
    const std::vector<uint8_t> good = WriteThumbnailCache(SampleCache());
    const size_t namesStart = 12 + 3 * THUMBNAIL_RECORD_BYTES;
    struct Case {
        const char* damage;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // Bytes 0 to 3 are the magic, 4 to 7 the version and 8 to 11 the count. A count of 4 finds
    // just 28 bytes after the third record, and 0xFFFFFFFF times the record size does not fit in
    // 32 bits. namesStart + 20 keeps "brick.vtf" and "crate.mdl" with their zero bytes and nothing
    // of the third name.
    const Case cases[] = {
        {"another magic", [](std::vector<uint8_t>& b) { b[3] = 'X'; }},
        {"another version", [](std::vector<uint8_t>& b) { b[6] = 2; }},
        {"no header", [](std::vector<uint8_t>& b) { b.resize(11); }},
        {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"a record cut short", [](std::vector<uint8_t>& b) { b.resize(12 + 2 * THUMBNAIL_RECORD_BYTES + 100); }},
        {"count larger than the file", [](std::vector<uint8_t>& b) { b[8] = 4; }},
        {"count of four billion", [](std::vector<uint8_t>& b) { b[8] = b[9] = b[10] = b[11] = 0xFF; }},
        {"no name table", [namesStart](std::vector<uint8_t>& b) { b.resize(namesStart); }},
        {"two names of three", [namesStart](std::vector<uint8_t>& b) { b.resize(namesStart + 20); }},
        {"last name without its end", [](std::vector<uint8_t>& b) { b.pop_back(); }},
    };
    for (const Case& c : cases) {
        // A fresh copy keeps the damages from adding up.
        std::vector<uint8_t> bytes = good;
        c.apply(bytes);
        EXPECT_FALSE(ReadThumbnailCache(bytes).has_value()) << c.damage;
    }
    // Anything else read from damaged bytes has a name for every record.
    ForEachMutation(good, 3000, 15, [](const std::vector<uint8_t>& damaged) {
        std::optional<ThumbnailCache> read = ReadThumbnailCache(damaged);
        // A mutation may hit a pixel or a letter and leave the cache readable, so success is
        // allowed.
        if (read.has_value()) {
            EXPECT_EQ(read->names.size(), read->records.size());
        }
    });
}

} // namespace
