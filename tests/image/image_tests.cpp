/*
 * Builds small images from hand-written bytes and compares what the block decoders, the word
 * decoder and the image storage calls make of them with values worked out by hand. The helpers in
 * the anonymous namespace pack colours and DXT blocks, and MakeImage carries such bytes through
 * Create, Lock and Unlock, so the decoding tests also depend on those calls working. The first
 * tests check palettes and single blocks, which the later whole-picture tests rely on. The rest
 * cover the choice between texture and memory storage, Release, Use, Upload and the scaling behind
 * it.
 */
#include "image/argb_conversion.h"
#include "image/dxt.h"
#include "image/image.h"
#include "tests/image/cache_test_support.h"
#include "tools/fixtures/byte_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An Image of the given format whose level 0 starts with bytes.
// A picture made with the renderer values given, or the defaults without.
Image MakeImage(PixelFormat format, uint32_t width, uint32_t height, const std::vector<uint8_t>& bytes,
                const RendererValues* renderer = nullptr)
{
    // The renderer is set before Create because the storage choice follows its limits. The caller
    // keeps the RendererValues alive, since the returned image still points at them.
    Image image("test");
    image.renderer = renderer;
    EXPECT_TRUE(image.Create(format, width, height));
    LockedLevel locked;
    EXPECT_TRUE(image.Lock(0, locked));
    // An empty vector may have a null data pointer, so it is not handed to memcpy. The copy stops
    // at the smaller of the two sizes, so bytes shorter than the level fill just its start.
    if (!bytes.empty())
        std::memcpy(locked.bits, bytes.data(), std::min(bytes.size(), image.pixelBytes));
    image.Unlock(0);
    return image;
}

// Decodes a 1 x 1 picture to its single word. With at(0), a decode that yields no words throws and
// fails the test, where [0] would read outside the vector.
uint32_t DecodeFirstPixel(PixelFormat format, const std::vector<uint8_t>& bytes)
{
    Image image = MakeImage(format, 1, 1, bytes);
    uint32_t width = 0;
    uint32_t height = 0;
    return DecodeWords(image, width, height).at(0);
}

// The fields are not masked, so r5 and b5 must be at most 31 and g6 at most 63, or they spill into
// their neighbours. Rgb565(16, 32, 16) gives 0x8000 | 0x0400 | 0x0010 = 0x8410.
uint16_t Rgb565(uint32_t r5, uint32_t g6, uint32_t b5)
{
    return static_cast<uint16_t>(r5 << 11 | g6 << 5 | b5);
}

// Makes the 8 bytes of a DXT colour block: both end points, then one index byte for each row of
// four pixels. The order of the end points matters, as under the one-bit alpha rule c0 > c1
// selects four colours and anything else three.
std::vector<uint8_t> ColourBlock(uint16_t c0, uint16_t c1, std::array<uint8_t, 4> rows)
{
    ByteWriter out;
    out.U16(c0);
    out.U16(c1);
    out.Raw(rows.data(), rows.size());
    return out.bytes;
}

} // namespace

TEST(DxtTables, ColourPaletteFourAndThreeColourRules)
{
    // Red 31 and blue 31 widen to 255; red 0 widens to 0.
    const uint16_t red = Rgb565(31, 0, 0);
    const uint16_t blue = Rgb565(0, 0, 31);
    const uint16_t grey = Rgb565(16, 32, 16);
    struct Case {
        const char* what;
        uint16_t c0;
        uint16_t c1;
        DxtColourRule rule;
        std::array<uint32_t, 4> palette;
    };
    // Four-colour entries lie at thirds: (2 * 255 + 0) / 3 = 170 = 0xAA and 255 / 3 = 85 = 0x55.
    // The three-colour midpoint truncates 255 / 2 to 127 = 0x7F. The grey widens by repeating its
    // top bits: 16 becomes 128 + 4 = 0x84 in five bits, and 32 becomes 128 + 2 = 0x82 in six.
    const Case cases[] = {
        {"c0 > c1: four colours", red, blue, DxtColourRule::OneBitAlpha,
         {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu}},
        {"c0 < c1 in DXT1: three colours and transparent black", blue, red, DxtColourRule::OneBitAlpha,
         {0xFF0000FFu, 0xFFFF0000u, 0xFF7F007Fu, 0}},
        {"equal end points take the three-colour rule", grey, grey, DxtColourRule::OneBitAlpha,
         {0xFF848284u, 0xFF848284u, 0xFF848284u, 0}},
        {"c0 < c1 in DXT3 and DXT5: still four colours", blue, red, DxtColourRule::FourColours,
         {0xFF0000FFu, 0xFFFF0000u, 0xFF5500AAu, 0xFFAA0055u}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DxtColourPalette(c.c0, c.c1, c.rule), c.palette) << c.what;
}

TEST(DxtTables, Dxt5AlphaTables)
{
    // With the first end point larger, the six values between are sevenths, truncated: (6 * 200 +
    // 100) / 7 = 185 and (5 * 200 + 2 * 100) / 7 = 171.
    std::array<uint8_t, 8> eight = Dxt5AlphaTable(200, 100);
    EXPECT_EQ(eight, (std::array<uint8_t, 8>{200, 100, 185, 171, 157, 142, 128, 114}));
    // Otherwise four values lie between at fifths, such as (4 * 100 + 200) / 5 = 120, and the last
    // two entries are fixed at 0 and 255. Equal end points take this form too, which the third
    // table shows.
    std::array<uint8_t, 8> six = Dxt5AlphaTable(100, 200);
    EXPECT_EQ(six, (std::array<uint8_t, 8>{100, 200, 120, 140, 160, 180, 0, 255}));
    std::array<uint8_t, 8> same = Dxt5AlphaTable(77, 77);
    EXPECT_EQ(same[5], 77);
    EXPECT_EQ(same[6], 0);
    EXPECT_EQ(same[7], 255);
}

TEST(DxtBlocks, IndicesRunRowByRowFromTheLowBits)
{
    // Row y uses index byte y; pixel x takes bits 2x..2x+1.
    std::vector<uint8_t> block = ColourBlock(Rgb565(31, 63, 31), 0, {0xE4, 0x1B, 0x00, 0xFF});
    BlockPixels pixels;
    DecodeDxtColourBlock(block.data(), pixels, DxtColourRule::OneBitAlpha);
    std::array<uint32_t, 4> palette = DxtColourPalette(Rgb565(31, 63, 31), 0, DxtColourRule::OneBitAlpha);
    // 0xE4 is 11 10 01 00 in binary, so row 0 reads indices 0, 1, 2, 3 from the low end. 0x1B is
    // 00 01 10 11 and gives row 1 the reverse. White is above 0 as an end point, so index 3 is a
    // real colour here and not transparent black.
    EXPECT_EQ(pixels[0], palette[0]);
    EXPECT_EQ(pixels[1], palette[1]);
    EXPECT_EQ(pixels[2], palette[2]);
    EXPECT_EQ(pixels[3], palette[3]);
    EXPECT_EQ(pixels[4], palette[3]);
    EXPECT_EQ(pixels[7], palette[0]);
    EXPECT_EQ(pixels[8], palette[0]);
    EXPECT_EQ(pixels[15], palette[3]);
}

TEST(DxtBlocks, Dxt3ExplicitAlphaNibbles)
{
    // Row 0: nibbles 15, 8, 0, 1 from the low bits.
    std::vector<uint8_t> block = {0x8F, 0x10, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> colour = ColourBlock(Rgb565(31, 0, 0), 0, {0, 0, 0, 0});
    block.insert(block.end(), colour.begin(), colour.end());
    BlockPixels pixels;
    DecodeDxt3Block(block.data(), pixels);
    // A nibble n widens to n * 17, so 8 becomes 0x88 and 1 becomes 0x11. Each colour index is 0,
    // which leaves pure red under the changing alpha.
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[1], 0x88FF0000u);
    EXPECT_EQ(pixels[2], 0x00FF0000u);
    EXPECT_EQ(pixels[3], 0x11FF0000u);
}

TEST(DxtBlocks, Dxt5AlphaIndicesInTwoGroupsOfEight)
{
    // Pixel 0 index 1, pixel 7 index 7, pixel 8 index 2, pixel 15 index 6.
    uint32_t first = 1u | 7u << 21;
    // Each group packs eight 3-bit indices into 24 bits, so the last pixel of a group starts at
    // bit 7 * 3 = 21. Bits not set leave index 0 for the pixels between.
    uint32_t second = 2u | 6u << 21;
    std::vector<uint8_t> block = {200,
                                  100,
                                  static_cast<uint8_t>(first),
                                  static_cast<uint8_t>(first >> 8),
                                  static_cast<uint8_t>(first >> 16),
                                  static_cast<uint8_t>(second),
                                  static_cast<uint8_t>(second >> 8),
                                  static_cast<uint8_t>(second >> 16)};
    std::vector<uint8_t> colour = ColourBlock(Rgb565(0, 63, 0), 0, {0, 0, 0, 0});
    block.insert(block.end(), colour.begin(), colour.end());
    BlockPixels pixels;
    DecodeDxt5Block(block.data(), pixels);
    // The end points 200 and 100 give the table checked in Dxt5AlphaTables: index 1 is 100 = 0x64,
    // index 0 is 200 = 0xC8, index 7 is 114 = 0x72, index 2 is 185 = 0xB9 and index 6 is 128 =
    // 0x80.
    EXPECT_EQ(pixels[0], 0x6400FF00u);
    EXPECT_EQ(pixels[1], 0xC800FF00u);
    EXPECT_EQ(pixels[7], 0x7200FF00u);
    EXPECT_EQ(pixels[8], 0xB900FF00u);
    EXPECT_EQ(pixels[15], 0x8000FF00u);
}

TEST(DecodeToArgb, BlocksAtTheEdgesGiveTheTexelsInsideThePicture)
{
    // Each block is one colour: red, green, blue, white in block order, row by row.
    const uint16_t colours[] = {Rgb565(31, 0, 0), Rgb565(0, 63, 0), Rgb565(0, 0, 31), Rgb565(31, 63, 31)};
    const uint32_t words[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    std::vector<uint8_t> blocks;
    for (uint16_t colour : colours) {
        std::vector<uint8_t> block = ColourBlock(colour, 0, {0, 0, 0, 0});
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    struct Case {
        uint32_t width;
        uint32_t height;
        bool memory; // larger than the device takes: a memory picture
    };
    // The sizes cover sides that end inside a block, a picture smaller than one block, and single
    // columns and rows of blocks. Both storage kinds must decode alike.
    const Case cases[] = {{6, 6, false}, {6, 6, true}, {5, 7, false}, {2, 2, false}, {1, 8, false}, {8, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.memory ? " in memory" : ""));
        RendererValues renderer;
        if (c.memory)
            renderer.maxTextureWidth = 1;
        // Rounds up to whole blocks: 6 pixels give (6 + 3) / 4 = 2 columns and 1 pixel gives 1.
        uint32_t columns = (c.width + 3) / 4;
        std::vector<uint8_t> bytes;
        for (uint32_t row = 0; row < (c.height + 3) / 4; ++row) {
            for (uint32_t column = 0; column < columns; ++column) {
                // The source is a 2 x 2 grid of 8-byte blocks, so a row always advances by two
                // blocks even when the picture is one block wide. A 1 x 8 picture therefore takes
                // red and then blue, not red and green.
                auto block = blocks.begin() + (row * 2 + column) * 8;
                bytes.insert(bytes.end(), block, block + 8);
            }
        }
        Image image = MakeImage(PF_DXT1, c.width, c.height, bytes, &renderer);
        EXPECT_EQ(image.storage, c.memory ? STORAGE_MEMORY : STORAGE_TEXTURE);
        EXPECT_EQ(image.LevelBytes(0).size(), bytes.size());
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint32_t> decoded = DecodeWords(image, width, height);
        // The sizes are asserted, not just expected, because the loops below index decoded with
        // them.
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(decoded[y * c.width + x], words[(y / 4) * 2 + x / 4]) << x << "," << y;
        }
    }
}

TEST(DecodeToArgb, EveryPixelFormat)
{
    struct Case {
        PixelFormat format;
        std::vector<uint8_t> bytes;
        uint32_t expected;
    };
    // Multi-byte formats are listed low byte first, so {0x10, 0x84} is the 565 word 0x8410.
    // XRGB8888 hands its fourth byte on unchanged, while formats without alpha give 0xFF. V8U8
    // bytes are signed and shifted by 128: 0 becomes 0x80, 0x7F becomes 0xFF and 0x80, which is
    // -128, becomes 0. Its first byte goes to red, its second to green, and blue is 0xFF.
    const Case cases[] = {
        {PF_XRGB8888, {1, 2, 3, 4}, 0x04030201u},
        {PF_ARGB8888, {0x10, 0x20, 0x30, 0x40}, 0x40302010u},
        {PF_RGB888, {1, 2, 3}, 0xFF030201u},
        {PF_RGB565, {0x1F, 0xF8}, 0xFFFF00FFu},
        {PF_RGB565, {0xE0, 0x07}, 0xFF00FF00u},
        {PF_RGB565, {0x10, 0x84}, 0xFF848284u},
        {PF_ARGB1555, {0x00, 0xFC}, 0xFFFF0000u},
        {PF_ARGB1555, {0x1F, 0x00}, 0x000000FFu},
        {PF_ARGB4444, {0x21, 0x43}, 0x44332211u},
        {PF_L8, {0x7B}, 0xFF7B7B7Bu},
        {PF_V8U8, {0x00, 0x00}, 0xFF8080FFu},
        {PF_V8U8, {0x7F, 0x80}, 0xFFFF00FFu},
        // Half floats R, G, B, A: 1.0, 0.5, -2.0, 65504 clamp to 255, 128, 0, 255.
        {PF_RGBA16F, {0x00, 0x3C, 0x00, 0x38, 0x00, 0xC0, 0xFF, 0x7B}, 0xFFFF8000u},
        // Infinity clamps to 255, NaN to 0, a tiny subnormal to 0, 0.25 to 64.
        {PF_RGBA16F, {0x00, 0x7C, 0x01, 0x7E, 0x01, 0x00, 0x00, 0x34}, 0x40FF0000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeFirstPixel(c.format, c.bytes), c.expected) << "format " << int(c.format);
}

TEST(DecodeToArgb, Ati2TakesRedAndGreenFromItsTwoHalves)
{
    // Both halves use end points with index 0 everywhere: red 200, green 50.
    std::vector<uint8_t> block = {200, 10, 0, 0, 0, 0, 0, 0, 50, 10, 0, 0, 0, 0, 0, 0};
    Image image = MakeImage(PF_ATI2, 4, 4, block);
    EXPECT_EQ(image.storage, STORAGE_MEMORY) << "ATI2 never becomes a texture in its own layout";
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> words = DecodeWords(image, width, height);
    ASSERT_EQ(words.size(), 16u);
    // 200 is 0xC8 and 50 is 0x32. Blue and alpha have no source in the block and come out as 0xFF.
    for (uint32_t word : words)
        EXPECT_EQ(word, 0xFFC832FFu);
}

TEST(DecodeToArgb, FailsWithoutALevel)
{
    Image image("none");
    // Starting from 7 makes it visible that a failed decode sets both sizes to 0 and does not
    // leave the old values.
    uint32_t width = 7;
    uint32_t height = 7;
    EXPECT_FALSE(image.DecodeToArgb(0, width, height));
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    Image created = MakeImage(PF_ARGB8888, 2, 2, {});
    EXPECT_FALSE(created.DecodeToArgb(1, width, height)) << "only level 0 exists";
}

TEST(ImageCreate, StorageFollowsTheDeviceLimitsAndFormat)
{
    struct Case {
        PixelFormat format;
        uint32_t width;
        uint32_t height;
        bool created;
        ImageStorage storage;
        uint32_t pitch;
    };
    // Formats that cannot be a texture, RGB888 and ATI2, go to memory at any size. Of those that
    // can, ARGB8888 and DXT1 fall back to memory when too large, while the other oversized formats
    // listed fail with the storage already set to memory. A zero side fails with the storage still
    // at texture. Block pitches count a row of blocks: DXT1 at width 16 is 4 * 8 = 32 bytes.
    const Case cases[] = {
        {PF_ARGB8888, 16, 8, true, STORAGE_TEXTURE, 64},
        {PF_DXT1, 16, 8, true, STORAGE_TEXTURE, 32},
        {PF_DXT5, 16, 8, true, STORAGE_TEXTURE, 64},
        {PF_L8, 5, 3, true, STORAGE_TEXTURE, 5},
        {PF_RGB888, 16, 8, true, STORAGE_MEMORY, 48},
        {PF_ATI2, 16, 8, true, STORAGE_MEMORY, 64},
        {PF_ARGB8888, 4096, 2, true, STORAGE_MEMORY, 16384},
        {PF_DXT1, 4096, 4, true, STORAGE_MEMORY, 8192},
        {PF_RGBA16F, 4096, 2, false, STORAGE_MEMORY, 0},
        {PF_RGB565, 2, 3000, false, STORAGE_MEMORY, 0},
        {PF_V8U8, 2049, 1, false, STORAGE_MEMORY, 0},
        {PF_L8, 1, 4000, false, STORAGE_MEMORY, 0},
        {PF_ARGB8888, 0, 4, false, STORAGE_TEXTURE, 0},
    };
    for (const Case& c : cases) {
        Image image("x");
        EXPECT_EQ(image.Create(c.format, c.width, c.height), c.created) << int(c.format) << " " << c.width;
        EXPECT_EQ(image.storage, c.storage) << int(c.format) << " " << c.width;
        LockedLevel locked;
        if (c.created) {
            ASSERT_TRUE(image.Lock(0, locked));
            EXPECT_EQ(locked.pitch, c.pitch) << int(c.format) << " " << c.width;
            EXPECT_EQ(image.levels, 1);
            EXPECT_FALSE(image.Lock(1, locked));
        }
    }
}

TEST(ImageCreate, TextureBlocksArePaddedToWholeBlocks)
{
    Image image("x");
    ASSERT_TRUE(image.Create(PF_DXT1, 6, 2));
    // 6 x 2 pixels need 2 x 1 blocks of 8 bytes, so level size and pitch are both 16.
    EXPECT_EQ(image.LevelBytes(0).size(), 16u);
    EXPECT_EQ(image.LevelPitch(0), 16u);
}

TEST(ImageName, KeepsTheLast127Characters)
{
    // The 200 characters lose their first 73, so what survives is the end of a long path, where
    // the file name stands. A null name becomes an empty one.
    std::string name(73, 'a');
    name += std::string(127, 'b');
    Image image(name.c_str());
    EXPECT_EQ(std::string(image.name), std::string(127, 'b'));
    EXPECT_EQ(std::string(Image("short").name), "short");
    EXPECT_EQ(std::string(Image(nullptr).name), "");
}

TEST(ImageRelease, DropsPixelsButKeepsStorage)
{
    Image image = MakeImage(PF_ARGB8888, 4, 4, {});
    image.Release();
    EXPECT_EQ(image.format, PF_NONE);
    EXPECT_EQ(image.storage, STORAGE_TEXTURE);
    EXPECT_TRUE(image.LevelBytes(0).empty());
    LockedLevel locked;
    EXPECT_FALSE(image.Lock(0, locked));
}

TEST(ImageBind, OnlyTexturesReachTheRenderer)
{
    RendererValues renderer;
    renderer.frameCounter = 41;
    Image texture = MakeImage(PF_ARGB8888, 4, 4, {}, &renderer);
    // The counter moves on after creation, so a last-used frame of 42 can come only from Use. The
    // memory picture is refused and keeps frame 0.
    renderer.frameCounter = 42;
    EXPECT_TRUE(texture.Use());
    Image memory = MakeImage(PF_RGB888, 4, 4, {}, &renderer);
    EXPECT_FALSE(memory.Use());
    EXPECT_EQ(texture.lastUsedFrame, 42u);
    EXPECT_EQ(memory.lastUsedFrame, 0u);
}

TEST(ImageUnlock, TextureWritesMoveTheRevisionOn)
{
    Image image("x");
    ASSERT_TRUE(image.Create(PF_ARGB8888, 2, 2));
    uint32_t before = image.pixelRevision;
    LockedLevel locked;
    ASSERT_TRUE(image.Lock(0, locked));
    image.Unlock(0);
    EXPECT_EQ(image.pixelRevision, before + 1);
    uint32_t width = 0;
    uint32_t height = 0;
    image.DecodeToArgb(0, width, height);
    EXPECT_EQ(image.pixelRevision, before + 1) << "reading changes nothing";
}

TEST(ImageUpload, HalvesBothSidesUntilTheyFit)
{
    // 3000 x 1000 RGB888: both sides halve once although the height fitted.
    const uint32_t width = 3000;
    const uint32_t height = 1000;
    std::vector<uint8_t> bytes(size_t{width} * height * 3);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 3001);
    Image image = MakeImage(PF_RGB888, width, height, bytes);
    ASSERT_EQ(image.storage, STORAGE_MEMORY);
    RendererValues renderer;
    renderer.frameCounter = 9;
    // The image was created without a renderer, so the frame number 9 checked below must have been
    // set during Upload.
    image.renderer = &renderer;
    image.Upload();
    EXPECT_EQ(image.storage, STORAGE_TEXTURE);
    EXPECT_EQ(image.format, PF_ARGB8888);
    ASSERT_EQ(image.width, 1500u);
    ASSERT_EQ(image.height, 500u);
    EXPECT_EQ(image.lastUsedFrame, 9u);
    const uint8_t* texels = image.LevelBytes(0).data();
    for (uint32_t y : {0u, 17u, 499u}) {
        for (uint32_t x : {0u, 333u, 1499u}) {
            for (uint32_t channel = 0; channel < 3; ++channel) {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy) {
                    // Texel (x, y) averages source columns 2x and 2x + 1 in rows 2y and 2y + 1:
                    // (333, 17) reads columns 666 and 667 of rows 34 and 35. The size_t operand
                    // keeps the offset arithmetic wide. The three colour bytes keep their order
                    // from RGB888 to ARGB8888.
                    for (uint32_t dx = 0; dx < 2; ++dx)
                        sum += bytes[((size_t{y} * 2 + dy) * width + x * 2 + dx) * 3 + channel];
                }
                EXPECT_EQ(texels[(size_t{y} * 1500 + x) * 4 + channel], sum / 4) << x << "," << y;
            }
            EXPECT_EQ(texels[(size_t{y} * 1500 + x) * 4 + 3], 255);
        }
    }
}

TEST(ImageUpload, TexturesStayAndFailedConversionsChangeNothing)
{
    Image texture = MakeImage(PF_DXT1, 4, 4, {});
    // A picture that is already a texture is left alone, so its compressed format survives.
    texture.Upload();
    EXPECT_EQ(texture.format, PF_DXT1);

    Image empty("empty");
    empty.Upload();
    EXPECT_EQ(empty.format, PF_NONE);
    EXPECT_EQ(empty.storage, STORAGE_MEMORY);
}

TEST(ImageUpload, APictureThatHalvesToNothingStaysAFullSizeMemoryPicture)
{
    Image image = MakeImage(PF_RGB888, 4096, 1, std::vector<uint8_t>(4096 * 3, 9));
    // Halving 4096 x 1 would make the height 1 / 2 = 0, so no texture can be made. The conversion
    // to 32-bit pixels still stays, at the full size of 4096 * 4 bytes.
    image.Upload();
    EXPECT_EQ(image.storage, STORAGE_MEMORY);
    EXPECT_EQ(image.format, PF_ARGB8888);
    EXPECT_EQ(image.width, 4096u);
    EXPECT_EQ(image.pixelBytes, 4096u * 4);
}

TEST(BoxDownsample, MeansTruncateAndShiftZeroCopies)
{
    // A 4 x 4 source with a destination pitch wider than its rows.
    std::vector<uint8_t> source(4 * 4 * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 13);
    // Rows are 16 bytes in a pitch of 20. The 0xEE filler shows whether a write runs past the end
    // of a row.
    std::vector<uint8_t> copy(4 * 5 * 4, 0xEE);
    BoxDownsample(copy.data(), 20, source.data(), 16, 4, 4, 0);
    for (uint32_t y = 0; y < 4; ++y) {
        EXPECT_TRUE(std::equal(source.begin() + y * 16, source.begin() + y * 16 + 16, copy.begin() + y * 20));
        EXPECT_EQ(copy[y * 20 + 16], 0xEE);
    }

    std::vector<uint8_t> quarter(4, 0);
    // A shift of 2 averages squares of 4 x 4 pixels, so the whole source becomes one pixel.
    BoxDownsample(quarter.data(), 4, source.data(), 16, 4, 4, 2);
    for (uint32_t channel = 0; channel < 4; ++channel) {
        uint32_t sum = 0;
        for (uint32_t pixel = 0; pixel < 16; ++pixel)
            sum += source[pixel * 4 + channel];
        EXPECT_EQ(quarter[channel], sum / 16);
    }

    // Odd sides drop the last row and column.
    std::vector<uint8_t> odd = {0, 0, 0, 0, 3, 3, 3, 3, 99, 99, 99, 99, 0, 0, 0, 0, 2, 2, 2, 2, 99, 99, 99, 99};
    std::vector<uint8_t> one(4, 0);
    // The first two columns give (0 + 3 + 0 + 2) / 4 = 1, truncated. Had the column of 99s been
    // counted, the mean would be far higher.
    BoxDownsample(one.data(), 4, odd.data(), 12, 3, 2, 1);
    EXPECT_EQ(one, (std::vector<uint8_t>{1, 1, 1, 1}));
}

TEST(HalfToChannel, ClampsToTheUnitRange)
{
    EXPECT_EQ(HalfToChannel(0x0000), 0);
    EXPECT_EQ(HalfToChannel(0x8000), 0);
    EXPECT_EQ(HalfToChannel(0x3C00), 255);
    // The value just below 1.0 is about 254.9 after scaling and rounds to 255, and 0.5 gives 127.5
    // and rounds up to 128. Negative zero and negative infinity give 0, as does the NaN 0x7C01,
    // while positive infinity gives 255.
    EXPECT_EQ(HalfToChannel(0x3BFF), 255);
    EXPECT_EQ(HalfToChannel(0x3800), 128);
    EXPECT_EQ(HalfToChannel(0xFC00), 0);
    EXPECT_EQ(HalfToChannel(0x7C00), 255);
    EXPECT_EQ(HalfToChannel(0x7C01), 0);
}
