/*
 * Decodes Doom sprites and flats and checks their pixels against palette indexes known to the
 * tests. The pictures come from a small WAD built by the tests or from Freedoom's own WAD where it
 * is present. Their colours lie in a separate PLAYPAL that is looked up from the picture's path,
 * so a decode needs the path and the file system as well as the bytes. The Decode helper reads a
 * member, loads it, converts it to RGBA and frees its cache slot, while the test of damaged copies
 * hands the decoders over directly.
 */
#include "image/doom_flat.h"
#include "image/doom_picture.h"
#include "image/image_dispatch.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/doom_wad_writer.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The first palette of the fixture's PLAYPAL: colour i is (i, 255 - i, i / 2).
std::array<uint8_t, 4> Colour(uint8_t index)
{
    // Index 200 gives (200, 55, 100, 255). Each channel follows a rule of its own, so swapped
    // channels show up.
    return {index, static_cast<uint8_t>(255 - index), static_cast<uint8_t>(index / 2), 255};
}

// Pictures of a WAD, decoded through the file system from their paths.
class DoomPictureTest : public CacheTest {
protected:
    DoomPictureTest() { fileSystem.Init(16, folder / "temp"); }

    // The picture at the path as RGBA rows; an empty picture, with the reason, when refused.
    RawPicture Decode(const std::string& path, LoadError& error)
    {
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(path, &size);
        int32_t handle = bytes ? LoadTexture(CacheContext(cache, &fileSystem), path.c_str(), bytes.get(), size, error)
                               : -1;
        Image* image = handle > 0 ? cache.Find(handle) : nullptr;
        if (image == nullptr)
            return {};
        uint32_t width = 0;
        uint32_t height = 0;
        std::unique_ptr<uint8_t[]> argb = image->DecodeToArgb(0, width, height);
        RawPicture picture{width, height, ArgbToRgba(argb.get(), size_t{width} * height)};
        // The pixels have been copied out by now. Freeing the slot lets a later call for the same
        // path decode afresh.
        cache.Release(handle);
        return picture;
    }

    TempFolder folder;
    FileSystem fileSystem;
};

std::vector<uint8_t> ReadMember(FileSystem& fileSystem, const std::string& path)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(path, &size);
    // An unreadable member and an empty one look the same here, so callers check the size before
    // they index.
    return bytes ? std::vector<uint8_t>(bytes.get(), bytes.get() + size) : std::vector<uint8_t>();
}

std::array<uint8_t, 4> PixelOf(const RawPicture& picture, uint32_t x, uint32_t y)
{
    // For x 1 and y 2 in a picture 4 wide this is byte (2 * 4 + 1) * 4 = 36. There is no range
    // check, so tests assert the width before they call it.
    const uint8_t* at = &picture.rgba[(size_t{y} * picture.width + x) * 4];
    return {at[0], at[1], at[2], at[3]};
}

// A gap is -1. The second column is empty throughout, the first ends above the bottom row and the
// last starts below the top one, so posts of different starts and lengths occur.
const std::vector<int> SPRITE_PIXELS = {
    1, -1, 3, -1,  //
    4, -1, 6, 200, //
    -1, -1, 9, 10, //
};

std::vector<uint8_t> SpriteWad(bool withPalette)
{
    DoomWadWriter wad;
    if (withPalette)
        wad.Add("PLAYPAL", TestPlaypal());
    // The order of the lumps matters: those between the S_ markers are reached under /sprites,
    // those between the F_ markers under /flats.
    wad.Add("S_START");
    wad.Add("TROOA1", DoomPicture(4, 3, SPRITE_PIXELS));
    wad.Add("S_END");
    wad.Add("F_START");
    wad.Add("FLOOR0_1", Pattern(4096, 3));
    wad.Add("F_END");
    return wad.Bytes();
}

} // namespace

TEST_F(DoomPictureTest, PostsTakeTheFirstPaletteAndGapsAreTransparent)
{
    std::string wad = folder.Write("doom.wad", SpriteWad(true));
    LoadError error;
    RawPicture sprite = Decode(wad + "/sprites/TROOA1.dpic", error);
    ASSERT_EQ(sprite.width, 4u) << error.text;
    ASSERT_EQ(sprite.height, 3u);
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            int index = SPRITE_PIXELS[y * 4 + x];
            std::array<uint8_t, 4> expected = index < 0 ? std::array<uint8_t, 4>{} : Colour(static_cast<uint8_t>(index));
            EXPECT_EQ(PixelOf(sprite, x, y), expected) << x << ", " << y;
        }
    }
    RawPicture flat = Decode(wad + "/flats/FLOOR0_1.flat", error);
    ASSERT_EQ(flat.width, 64u) << error.text;
    std::vector<uint8_t> indexes = Pattern(4096, 3);
    // A step of 97 is one row of 64 plus 33 columns, so the 43 samples fall in 43 different
    // columns.
    for (uint32_t i = 0; i < 4096; i += 97)
        EXPECT_EQ(PixelOf(flat, i % 64, i / 64), Colour(indexes[i])) << i;
}

TEST_F(DoomPictureTest, AWadWithoutAPaletteGivesNoPicture)
{
    std::string wad = folder.Write("mod.wad", SpriteWad(false));
    for (const char* member : {"/sprites/TROOA1.dpic", "/flats/FLOOR0_1.flat"}) {
        LoadError error;
        EXPECT_EQ(Decode(wad + member, error).width, 0u) << member;
        EXPECT_EQ(error.text, "Doom picture: no PLAYPAL beside it or in the folder above to take its colours from")
            << member;
    }
}

TEST_F(DoomPictureTest, DamagedCopiesAreSafe)
{
    // The palette has to lie beside the names given to the decoders, or even an undamaged copy
    // would be refused.
    folder.Write("PLAYPAL", TestPlaypal());
    std::string name = folder / "mutant.dpic";
    std::vector<int> pixels(16 * 12);
    // Rows are 16 wide, so a gap at each fifth pixel moves by one column per row. Column 0 has its
    // gaps in rows 0, 5 and 10, which splits it into three posts.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 5 == 0 ? -1 : static_cast<int>(i % 256);
    ExpectMutationsAreSafe(cache, DecodeDoomPicture, DoomPicture(16, 12, pixels), 3000, 67, &fileSystem, name.c_str());
    std::string flat = folder / "mutant.flat";
    ExpectMutationsAreSafe(cache, DecodeDoomFlat, Pattern(4096, 9), 500, 71, &fileSystem, flat.c_str());
}

TEST_F(DoomPictureTest, FreedoomsSpritesAndFlatsShowInItsOwnColours)
{
    const std::filesystem::path wads = std::filesystem::path(VAULTPEEK_REAL_DATA) / "freedoom/usr/share/games/doom";
    if (!std::filesystem::is_directory(wads))
        GTEST_SKIP() << "no Freedoom below " << VAULTPEEK_REAL_DATA << "; scripts/test.sh unpacks it";
    const std::string wad = (wads / "freedoom2.wad").string();
    std::vector<uint8_t> playpal = ReadMember(fileSystem, wad + "/PLAYPAL");
    // 256 colours of three bytes. Index 255 reads bytes 765 to 767, so the lookups below stay
    // inside.
    ASSERT_GE(playpal.size(), 768u);
    auto inPalette = [&](const std::array<uint8_t, 4>& pixel) {
        for (size_t i = 0; i < 768; i += 3) {
            if (playpal[i] == pixel[0] && playpal[i + 1] == pixel[1] && playpal[i + 2] == pixel[2])
                return true;
        }
        return false;
    };
    LoadError error;
    // The soldier's first frame: a figure with space around it.
    RawPicture sprite = Decode(wad + "/sprites/POSSA1.dpic", error);
    ASSERT_GT(sprite.width, 10u) << error.text;
    size_t transparent = 0;
    for (uint32_t y = 0; y < sprite.height; ++y) {
        for (uint32_t x = 0; x < sprite.width; ++x) {
            std::array<uint8_t, 4> pixel = PixelOf(sprite, x, y);
            transparent += pixel[3] == 0;
            EXPECT_TRUE(pixel[3] == 0 || (pixel[3] == 255 && inPalette(pixel))) << x << ", " << y;
        }
    }
    // A decoder that filled the gaps with a palette colour, or one that lost the posts, would pass
    // the loop above but not these two bounds.
    EXPECT_GT(transparent, 0u);
    EXPECT_LT(transparent, size_t{sprite.width} * sprite.height);
    // A flat is its lump's indexes in the palette's colours.
    std::vector<uint8_t> indexes = ReadMember(fileSystem, wad + "/flats/FLOOR0_1.flat");
    ASSERT_EQ(indexes.size(), 4096u);
    RawPicture flat = Decode(wad + "/flats/FLOOR0_1.flat", error);
    ASSERT_EQ(flat.width, 64u) << error.text;
    for (uint32_t i = 0; i < 4096; ++i) {
        const uint8_t* colour = &playpal[indexes[i] * 3];
        ASSERT_EQ(PixelOf(flat, i % 64, i / 64), (std::array<uint8_t, 4>{colour[0], colour[1], colour[2], 255})) << i;
    }
}
