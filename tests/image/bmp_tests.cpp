/*
 * Checks the BMP reader from file bytes to stored pixels. A test describes a file as a BmpFixture,
 * WriteBmp turns it into bytes, and the reader puts the picture into the test's cache, where
 * Words32, Words16 or LevelBytes read it back. Two tests take ImageMagick and Pillow as
 * independent decoders and are skipped where the tool is not installed. Others feed files that
 * must be refused, or damaged copies of good ones. A fixture lists its rows in the order they are
 * stored, so with a positive height the bottom row comes first.
 */
#include "image/bmp.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/independent_tools.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/bmp_writer.h"
#include "tools/fixtures/byte_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives the bytes of one stored row of 16-bit pixels, without the padding at its end.
std::vector<uint8_t> Le16(const std::vector<uint16_t>& values)
{
    ByteWriter out;
    for (uint16_t value : values)
        out.U16(value);
    return out.bytes;
}

std::vector<uint8_t> Le32(const std::vector<uint32_t>& values)
{
    ByteWriter out;
    for (uint32_t value : values)
        out.U32(value);
    return out.bytes;
}

// Entry i holds the low four bits of i in the reserved top byte and i * 0x00010203 as its colour:
// entry 3 is 0x03030609. The factor is odd, so the low 24 bits differ from entry to entry and a
// wrong index shows. A top byte other than 0 or 0xFF shows up a reader that copies it instead of
// making the pixel opaque.
std::vector<uint32_t> Palette(uint32_t count)
{
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < count; ++i)
        palette.push_back(0x01000000u * (i & 0x0F) + 0x00010203u * i);
    return palette;
}

// The stored words of the Image's level 0, row by row.
std::vector<uint32_t> Words32(const Image& image)
{
    std::vector<uint8_t> level = LevelBytes(image);
    std::vector<uint32_t> words(level.size() / 4);
    std::memcpy(words.data(), level.data(), words.size() * 4);
    return words;
}

// As Words32, for formats of two bytes a pixel. The bytes are copied because a byte buffer must
// not be read through a pointer to a wider type.
std::vector<uint16_t> Words16(const Image& image)
{
    std::vector<uint8_t> level = LevelBytes(image);
    std::vector<uint16_t> words(level.size() / 2);
    std::memcpy(words.data(), level.data(), words.size() * 2);
    return words;
}

// Palette entries and plain 32-bit pixels carry a reserved fourth byte: the pixel is opaque.
uint32_t Opaque(uint32_t word)
{
    return word | 0xFF000000u;
}

// Sets what each picture needs; the test fills in the rows and, where they matter, compression,
// masks and header size. A negative height means that the rows are stored from the top down.
BmpFixture Bmp(int32_t width, int32_t height, uint16_t bitsPerPixel, std::vector<uint32_t> palette = {})
{
    BmpFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.bitsPerPixel = bitsPerPixel;
    fixture.palette = std::move(palette);
    return fixture;
}

class BmpTest : public CacheTest {
protected:
    // Gives null when the file is refused. The Image stays the cache's own, and each call uses the
    // name picture.bmp, so a test can find or release the slot by the hash of that name.
    Image* Load(const BmpFixture& fixture)
    {
        std::vector<uint8_t> file = WriteBmp(fixture);
        int32_t handle = LoadWith(DecodeBmp, CacheContext(cache), "picture.bmp", file.data(), static_cast<uint32_t>(file.size()));
        return handle > 0 ? cache.Find(handle) : nullptr;
    }
};

} // namespace

TEST_F(BmpTest, FourBitRowsArePaddedAndIndicesTakeTheHighHalfFirst)
{
    // Nine pixels take five bytes, stored in rows of eight.
    BmpFixture fixture = Bmp(9, 2, 4, Palette(16));
    // The ninth pixel is the high half of the fifth byte. The low halves, F in the first row and 0
    // in the second, belong to no pixel and must not appear in the result.
    fixture.rows = {{0x01, 0x23, 0x45, 0x67, 0x8F}, {0xFE, 0xDC, 0xBA, 0x98, 0x70}};
    Image* image = Load(fixture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, PF_XRGB8888);
    std::vector<uint32_t> palette = Palette(16);
    std::vector<uint32_t> expected;
    // The height is positive: the first stored row is the bottom one.
    for (uint32_t index : {15, 14, 13, 12, 11, 10, 9, 8, 7})
        expected.push_back(Opaque(palette[index]));
    for (uint32_t index : {0, 1, 2, 3, 4, 5, 6, 7, 8})
        expected.push_back(Opaque(palette[index]));
    EXPECT_EQ(Words32(*image), expected);
}

TEST_F(BmpTest, EightBitPalettesDefaultTo256AndOutsideIndicesAreOpaqueBlack)
{
    BmpFixture full = Bmp(3, -1, 8, Palette(256));
    // A colour count of 0 stands for all 256 entries that 8 bits can name; a reader that took it
    // literally would find no entry for 200 or 255.
    full.colourCount = 0;
    full.rows = {{0, 200, 255}};
    Image* image = Load(full);
    ASSERT_NE(image, nullptr);
    std::vector<uint32_t> palette = Palette(256);
    EXPECT_EQ(Words32(*image), (std::vector<uint32_t>{Opaque(palette[0]), Opaque(palette[200]), Opaque(palette[255])}));

    BmpFixture small = Bmp(3, -1, 8, Palette(2));
    // The palette has entries 0 and 1 only, so index 2 lies just past its end and gives opaque
    // black.
    small.rows = {{1, 2, 0}};
    image = Load(small);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Words32(*image), (std::vector<uint32_t>{Opaque(Palette(2)[1]), 0xFF000000u, Opaque(Palette(2)[0])}));
}

TEST_F(BmpTest, SixteenBitPixelsKeepTheirChannels)
{
    struct Case {
        const char* what;
        uint32_t compression;
        std::array<uint32_t, 3> masks;
        std::vector<uint16_t> stored;
        PixelFormat format;
        std::vector<uint16_t> expected;
    };
    // In the first case 0x03E0 becomes 0x83E0: the colour bits stay and the top bit is set. In the
    // 5-5-5 case 0x0200 is green 16, which widens to (16 << 1) | (16 >> 4) = 33 and is stored as
    // 33 << 5 = 0x0420; 0x4000 is red 16, which moves up one bit to 0x8000.
    const Case cases[] = {
        // Without masks 1-5-5-5 as it is stored, the top bit set: it is no alpha.
        {"1-5-5-5", 0, {}, {0xFFFF, 0x03E0, 0x7C00, 0x001F}, PF_ARGB1555, {0xFFFF, 0x83E0, 0xFC00, 0x801F}},
        {"5-6-5 masks", 3, {0xF800, 0x07E0, 0x001F}, {0x1234, 0xFFFF, 0x0000, 0xABCD}, PF_RGB565,
         {0x1234, 0xFFFF, 0x0000, 0xABCD}},
        // 5-bit green widens to 6 bits by repeating its top bit.
        {"5-5-5 masks", 3, {0x7C00, 0x03E0, 0x001F}, {0x7FFF, 0x0200, 0x4000, 0x0000}, PF_RGB565,
         {0xFFFF, 0x0420, 0x8000, 0x0000}},
        // A mask without set bits gives 0 in that channel.
        {"empty red mask", 3, {0x0000, 0x07E0, 0x001F}, {0xFFFF, 0, 0, 0}, PF_RGB565, {0x07FF, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        BmpFixture fixture = Bmp(4, -1, 16);
        fixture.compression = c.compression;
        fixture.masks = c.masks;
        fixture.rows = {Le16(c.stored)};
        Image* image = Load(fixture);
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(image->format, c.format) << c.what;
        EXPECT_EQ(Words16(*image), c.expected) << c.what;
        // The hash of the name serves as the handle. Releasing it lets the next case load under
        // the same name into a free slot.
        cache.Release(cache.HashName("picture.bmp"));
    }
}

TEST_F(BmpTest, ThirtyTwoBitPixelsAreOpaqueUnlessAnAlphaMaskSaysOtherwise)
{
    BmpFixture plain = Bmp(2, -1, 32);
    // The top bytes 0xAA and 0x55 are reserved here and must give way to 0xFF.
    plain.rows = {Le32({0xAA112233, 0x55445566})};
    Image* image = Load(plain);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, PF_XRGB8888);
    EXPECT_EQ(Words32(*image), (std::vector<uint32_t>{0xFF112233, 0xFF445566}));

    // Masks after a 40-byte header, then inside a 124-byte one without and with an alpha mask.
    struct Case {
        uint32_t headerSize;
        uint32_t alphaMask;
        PixelFormat format;
        std::vector<uint32_t> words;
    };
    // The masks put red in bits 8 to 15, green in 16 to 23 and blue in 24 to 31. So 0xAA112233 has
    // red 0x22, green 0x11 and blue 0xAA, which gives 0xFF2211AA; with the alpha mask 0xFF its low
    // byte 0x33 becomes the alpha.
    const Case cases[] = {
        {40, 0, PF_XRGB8888, {0xFF2211AA, 0xFF554455}},
        {124, 0, PF_XRGB8888, {0xFF2211AA, 0xFF554455}},
        {124, 0x000000FF, PF_ARGB8888, {0x332211AA, 0x66554455}},
    };
    for (const Case& c : cases) {
        BmpFixture masked = Bmp(2, -1, 32);
        masked.compression = 3;
        masked.headerSize = c.headerSize;
        masked.masks = {0x0000FF00, 0x00FF0000, 0xFF000000};
        masked.rows = {Le32({0xAA112233, 0x55445566})};
        std::vector<uint8_t> file = WriteBmp(masked);
        // The alpha mask lies behind the 14-byte file header, the first 40 bytes of the picture
        // header and three 4-byte colour masks: 14 + 40 + 12 = 66. A 40-byte header has no such
        // field, so that file is left as it is.
        if (c.headerSize > 40)
            std::memcpy(&file[66], &c.alphaMask, 4);
        int32_t handle = LoadWith(DecodeBmp, CacheContext(cache), "masked.bmp", file.data(), static_cast<uint32_t>(file.size()));
        image = cache.Find(handle);
        ASSERT_NE(image, nullptr) << c.headerSize;
        EXPECT_EQ(image->format, c.format) << c.headerSize << " " << c.alphaMask;
        EXPECT_EQ(Words32(*image), c.words) << c.headerSize << " " << c.alphaMask;
        cache.Release(handle);
    }
}

TEST_F(BmpTest, TwentyFourBitRowsAreCopiedAndTurnedByTheSignOfTheHeight)
{
    std::vector<uint8_t> top = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> bottom = {7, 8, 9, 10, 11, 12};
    BmpFixture bottomUp = Bmp(2, 2, 24);
    // Both fixtures show the same picture. This one stores the bottom row first, and the result
    // must still begin with the top row. The level holds 6 bytes a row, without the 2 bytes that
    // pad a stored row to 8.
    bottomUp.rows = {bottom, top};
    Image* image = Load(bottomUp);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, PF_RGB888);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    BmpFixture topDown = Bmp(2, -2, 24);
    topDown.rows = {top, bottom};
    image = Load(topDown);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(LevelBytes(*image), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(BmpTest, APaletteFollowsALongerHeader)
{
    BmpFixture fixture = Bmp(2, -1, 8, Palette(4));
    // The palette begins at 14 + 124 = 138 here instead of at 54, so the reader has to use the
    // header's own size to find it.
    fixture.headerSize = 124;
    fixture.rows = {{3, 1}};
    Image* image = Load(fixture);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Words32(*image), (std::vector<uint32_t>{Opaque(Palette(4)[3]), Opaque(Palette(4)[1])}));
}

TEST_F(BmpTest, RefusedFilesLeaveNoSlot)
{
    BmpFixture good = Bmp(2, 2, 24);
    good.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    // Works on a copy of the good fixture, so each refused file differs from a readable one only
    // by its change.
    auto with = [&good](auto change) {
        BmpFixture fixture = good;
        change(fixture);
        return WriteBmp(fixture);
    };
    std::vector<uint8_t> shortRows = WriteBmp(good);
    shortRows.resize(shortRows.size() - 1);
    std::vector<uint8_t> sizeFieldTooLarge = with([](BmpFixture& f) { f.fileSizeField = 1000; });
    std::vector<uint8_t> hugeHeaderSize = WriteBmp(good);
    // Byte 17 is the highest byte of the header size at offset 14, which turns 40 into 0xFF000028.
    hugeHeaderSize[17] = 0xFF;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // Two cases need sums wider than 32 bits. A billion rows of 8 bytes are 8,000,000,000 bytes,
    // and 0x40000000 palette entries of 4 bytes are exactly 2^32, which would wrap to 0 and seem
    // to fit.
    const Case cases[] = {
        {"1 bit", with([](BmpFixture& f) { f.bitsPerPixel = 1; f.palette = Palette(2); })},
        {"run-length 8 bits", with([](BmpFixture& f) { f.bitsPerPixel = 8; f.compression = 1; })},
        {"masks on 24 bits", with([](BmpFixture& f) { f.compression = 3; })},
        {"12-byte header", with([](BmpFixture& f) { f.headerSize = 12; })},
        {"no width", with([](BmpFixture& f) { f.width = 0; })},
        {"negative width", with([](BmpFixture& f) { f.width = -2; })},
        {"no height", with([](BmpFixture& f) { f.height = 0; })},
        {"rows past the end", with([](BmpFixture& f) { f.height = 3; })},
        {"a billion rows", with([](BmpFixture& f) { f.height = -1000000000; })},
        {"palette past the end", with([](BmpFixture& f) { f.bitsPerPixel = 8; f.colourCount = 0x40000000; })},
        {"header size past the end", hugeHeaderSize},
        {"file shorter than its size field", sizeFieldTooLarge},
        {"last row one byte short", shortRows},
        {"signature alone", Bytes("BM")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadWith(DecodeBmp, CacheContext(cache), "bad.bmp", c.file.data(), static_cast<uint32_t>(c.file.size())), -1) << c.what;
        // A refused load must not leave its name behind in the cache; since no case releases
        // anything, one leftover would also fail the cases after it.
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
    // The signature is right here, so IsBmp must compare the size field with the real length too.
    EXPECT_FALSE(IsBmp(sizeFieldTooLarge.data(), static_cast<uint32_t>(sizeFieldTooLarge.size())));
}

TEST_F(BmpTest, FiveSixFivePicturesBeyondTheDeviceLimitsCannotBeLoaded)
{
    // The pictures below are 8 pixels wide, twice what the device now takes. As RGB565 the load
    // fails, while 1-5-5-5 and 24-bit pictures still load and are kept in memory.
    cache.Renderer().maxTextureWidth = 4;
    BmpFixture wide = Bmp(8, 1, 16);
    wide.compression = 3;
    wide.masks = {0xF800, 0x07E0, 0x001F};
    wide.rows = {std::vector<uint8_t>(16, 0x11)};
    EXPECT_EQ(Load(wide), nullptr);
    EXPECT_EQ(cache.NamedCount(), 0u);
    BmpFixture wide1555 = Bmp(8, 1, 16);
    wide1555.rows = {std::vector<uint8_t>(16, 0x11)};
    ASSERT_NE(Load(wide1555), nullptr);
    EXPECT_EQ(cache.Find(cache.HashName("picture.bmp"))->storage, STORAGE_MEMORY);
    // Frees the name before the 24-bit picture is loaded under it.
    cache.Release(cache.HashName("picture.bmp"));
    BmpFixture wide24 = Bmp(8, 1, 24);
    wide24.rows = {std::vector<uint8_t>(24, 0x11)};
    Image* image = Load(wide24);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->storage, STORAGE_MEMORY);
}

TEST_F(BmpTest, PicturesWrittenByImageMagickDecodeAsItDecodesThem)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    struct Case {
        const char* options;
        const char* output;
        bool withAlpha;
    };
    // The output prefix chooses the kind of BMP that ImageMagick writes; BMP3 is the older one
    // with the short header. Only the last case keeps alpha, so its picture is made with some.
    const Case cases[] = {
        {"-alpha off", "BMP3:", false},
        {"-alpha off -type Palette", "BMP3:", false},
        {"-alpha off -type Palette", "BMP:", false},
        {"-alpha off -define bmp:subtype=RGB565", "BMP:", false},
        {"", "BMP:", true},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.output);
        // A width of 13 makes row padding matter: 13 pixels take 39 bytes at 24 bits and are
        // stored in 40, and 13 palette indices are stored in 16.
        RawPicture picture = PatternPicture(13, 5, c.withAlpha);
        // The mask 0xC0 leaves four levels a channel, 0, 64, 128 and 192, and so at most 4 * 4 * 4
        // = 64 colours.
        if (std::string(c.options).find("Palette") != std::string::npos) {
            // Few enough colours for a palette of 8 bits without dithering.
            for (size_t i = 0; i < picture.rgba.size(); ++i)
                picture.rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(picture.rgba[i] & 0xC0);
        }
        std::string path = folder / "magick.bmp";
        ASSERT_TRUE(MagickWrite(picture, c.options, c.output + path));
        RawPicture expected;
        ASSERT_TRUE(MagickRead(path, picture.width, picture.height, expected));
        LoadedPicture loaded = LoadPicture(cache, DecodeBmp, "magick.bmp", ReadBytes(path));
        ASSERT_NE(loaded.image, nullptr);
        ASSERT_EQ(loaded.decoded.rgba.size(), expected.rgba.size());
        EXPECT_EQ(loaded.decoded.rgba, expected.rgba);
        cache.Release(loaded.handle);
    }
}

TEST_F(BmpTest, PicturesWrittenByPillowDecodeAsPillowDecodesThem)
{
    if (!HavePillow())
        GTEST_SKIP() << "Python's Pillow is not installed";
    TempFolder folder;
    for (const char* mode : {"RGB", "L", "P", "RGBA"}) {
        SCOPED_TRACE(mode);
        // Only the RGBA mode can store alpha, so only its picture gets some.
        RawPicture picture = PatternPicture(11, 6, std::string(mode) == "RGBA");
        std::string path = folder / "pillow.bmp";
        ASSERT_TRUE(PillowWrite(picture, mode, "", path));
        // The file is read back instead of being compared with the picture, because the modes L
        // and P may lose colours when they are written.
        RawPicture expected;
        ASSERT_TRUE(PillowRead(path, expected));
        LoadedPicture loaded = LoadPicture(cache, DecodeBmp, "pillow.bmp", ReadBytes(path));
        ASSERT_NE(loaded.image, nullptr);
        EXPECT_EQ(loaded.decoded.rgba, expected.rgba);
        cache.Release(loaded.handle);
    }
}

TEST_F(BmpTest, DamagedFilesAreRefusedOrReadWithinTheirBytes)
{
    // Width 5 gives padded rows and the indices use all 6 entries, so damage can reach the header,
    // the palette, the indices and the padding.
    BmpFixture palettized = Bmp(5, 3, 8, Palette(6));
    palettized.rows = {{0, 1, 2, 3, 4}, {5, 4, 3, 2, 1}, {0, 0, 5, 5, 1}};
    ExpectMutationsAreSafe(cache, DecodeBmp, WriteBmp(palettized), 3000, 3);
    BmpFixture masked = Bmp(3, 2, 16);
    masked.compression = 3;
    // These 5-5-5 masks take the path that rebuilds each pixel as RGB565, not one that copies the
    // words.
    masked.masks = {0x7C00, 0x03E0, 0x001F};
    masked.rows = {Le16({1, 2, 3}), Le16({4, 5, 6})};
    ExpectMutationsAreSafe(cache, DecodeBmp, WriteBmp(masked), 3000, 4);
}
