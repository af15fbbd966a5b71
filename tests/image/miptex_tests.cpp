/*
 * Loads miptex pictures made by the fixture writer and checks their pixels, the refusal of damaged
 * headers and the path through a WAD file. The palette is a formula, so an expected pixel follows
 * from its index alone. A name starting with a brace makes palette index 255 transparent, and
 * several tests lean on that rule.
 */
#include "image/image_dispatch.h"
#include "image/miptex.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/wad3_writer.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

namespace {

class MiptexTest : public CacheTest {};

// The fixture's palette: colour i is (i, 255 - i, 3 * i), the last one (0, 0, 255).
std::array<uint8_t, 4> Colour(uint8_t index, uint8_t alpha = 255)
{
    // The last entry breaks the formula so that a pixel using it is easy to tell apart. Elsewhere
    // the third channel wraps at 256: index 100 gives (100, 155, 44).
    if (index == 255)
        return {0, 0, 255, alpha};
    return {index, static_cast<uint8_t>(255 - index), static_cast<uint8_t>(3 * index), alpha};
}

std::array<uint8_t, 4> PixelOf(const RawPicture& picture, uint32_t x, uint32_t y)
{
    // The caller keeps x and y inside the picture, as nothing here checks them.
    const uint8_t* at = &picture.rgba[(size_t{y} * picture.width + x) * 4];
    return {at[0], at[1], at[2], at[3]};
}

} // namespace

TEST_F(MiptexTest, TheFirstLevelTakesThePaletteAfterTheLast)
{
    std::vector<uint8_t> indexes = Pattern(16 * 8, 5);
    // The pixel at (3, 0) is set by hand so that at least one uses the last colour, whatever the
    // pattern holds.
    indexes[3] = 255;
    struct Case {
        const char* name;
        uint8_t lastAlpha; // what the palette's last colour gives
    };
    const Case cases[] = {{"BRICK", 255}, {"{FENCE", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedPicture loaded = LoadPicture(cache, DecodeMiptex, "a.mip", Miptex(c.name, 16, 8, indexes));
        ASSERT_NE(loaded.image, nullptr);
        EXPECT_EQ(loaded.decoded.width, 16u);
        EXPECT_EQ(loaded.decoded.height, 8u);
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 16; ++x) {
                uint8_t index = indexes[y * 16 + x];
                // A transparent pixel loses its colour as well: the expected value is four zeros,
                // not blue with alpha 0.
                std::array<uint8_t, 4> expected = index == 255 && c.lastAlpha == 0 ? std::array<uint8_t, 4>{}
                                                                                   : Colour(index);
                ASSERT_EQ(PixelOf(loaded.decoded, x, y), expected) << x << ", " << y;
            }
        }
        cache.Release(loaded.handle);
    }
}

TEST_F(MiptexTest, LevelsOrAPaletteOutsideTheBytesAreRefused)
{
    std::vector<uint8_t> good = Miptex("WALL", 16, 16, Pattern(256, 1));
    // The file ends with a 2-byte colour count, 768 palette bytes and 2 more bytes. Cutting 700 of
    // these 772 leaves the count readable but too few colours behind it.
    std::vector<uint8_t> cutPalette(good.begin(), good.end() - 700);
    std::vector<uint8_t> cutLevel(good.begin(), good.begin() + 100);
    std::vector<uint8_t> wide = good;
    wide[16] = 0;
    wide[17] = 0x20; // 8192 pixels wide
    std::vector<uint8_t> bigPalette = good;
    // Counted from the end, this is the offset of the low byte of the colour count. Writing 0x0101
    // there claims 257 colours, or 771 bytes, while 770 follow the count, so the palette is one
    // byte too long.
    size_t paletteCount = good.size() - 2 - 256 * 3 - 2;
    bigPalette[paletteCount] = 0x01;
    bigPalette[paletteCount + 1] = 0x01;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"a level cut short", cutLevel, "miptex: mip level 0 at offset 40 runs past the 100 bytes"},
        {"a palette cut short", cutPalette, "miptex: a palette of 256 colours does not fit after the last mip level"},
        {"too wide", wide, "miptex: 8192 x 16 pixels is no picture size"},
        {"257 colours", bigPalette, "miptex: a palette of 257 colours does not fit after the last mip level"},
    };
    for (const Case& c : cases) {
        LoadError error;
        PictureHeader header;
        EXPECT_FALSE(ReadMiptexHeader(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), header, error)) << c.what;
        // Compares just the start of the text, so the message may go on after the reason.
        EXPECT_TRUE(error.text.starts_with(c.reason)) << c.what << ": " << error.text;
    }
}

TEST_F(MiptexTest, DamagedCopiesAreSafe)
{
    ExpectMutationsAreSafe(cache, DecodeMiptex, Miptex("{FENCE", 16, 16, Pattern(256, 2)), 2000, 61);
}

TEST_F(MiptexTest, ATextureOfAHalfLifeWadIsPreviewedThroughItsPackFile)
{
    TempFolder folder;
    Wad3Writer wad;
    // Each index is 255 and the name starts with a brace, so the whole picture must decode to zero
    // bytes.
    wad.Add("{FENCE", Miptex("{FENCE", 16, 16, std::vector<uint8_t>(256, 255)));
    // The path goes through the WAD as if it were a folder. The entry was added without an
    // extension, yet it is asked for as a .mip file.
    std::string path = folder.Write("halflife.wad", wad.Bytes()) + "/{FENCE.mip";
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    LoadContext context = CacheContext(cache, &fileSystem);
    LoadError error;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(path, &size);
    ASSERT_TRUE(bytes);
    int32_t handle = LoadTexture(context, path.c_str(), bytes.get(), size, error);
    ASSERT_GT(handle, 0) << error.text;
    EXPECT_EQ(cache.Find(handle)->format, PF_ARGB8888);
    EXPECT_EQ(LevelBytes(*cache.Find(handle)), std::vector<uint8_t>(16 * 16 * 4, 0));
}
