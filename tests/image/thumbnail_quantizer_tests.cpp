#include "image/thumbnail_quantizer.h"
#include "image/thumbnail_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace {

struct Colour {
    uint8_t b;
    uint8_t g;
    uint8_t r;
};

std::vector<uint8_t> PixelBytes(const std::vector<Colour>& colours)
{
    std::vector<uint8_t> bytes;
    for (const Colour& colour : colours)
        bytes.insert(bytes.end(), {colour.b, colour.g, colour.r});
    return bytes;
}

struct Quantized {
    uint32_t colours = 0;
    std::vector<uint8_t> palette = std::vector<uint8_t>(ColourQuantizer::MAXIMUM_COLOURS * 3);
    std::vector<int32_t> counts = std::vector<int32_t>(ColourQuantizer::MAXIMUM_COLOURS);
    std::vector<uint8_t> indices;
    uint32_t poolUsed = 0;
};

Quantized Quantize(const std::vector<Colour>& colours, uint32_t maximum = ColourQuantizer::MAXIMUM_COLOURS)
{
    Quantized result;
    std::vector<uint8_t> bytes = PixelBytes(colours);
    ColourQuantizer quantizer;
    uint32_t count = static_cast<uint32_t>(colours.size());
    result.colours = quantizer.QuantizeColours(bytes.data(), count, 3, result.palette.data(), result.counts.data(),
                                               maximum);
    quantizer.MapToPalette(bytes.data(), count, 3);
    result.indices.assign(bytes.begin(), bytes.begin() + count);
    result.poolUsed = quantizer.PoolUsed();
    return result;
}

TEST(ColourQuantizerTest, OneColourKeepsItsExactChannels)
{
    // Every byte value, in each channel, through the 1/255 scaling, the mean and the truncation.
    for (uint32_t value = 0; value < 256; ++value) {
        const Colour colours[] = {
            {static_cast<uint8_t>(value), static_cast<uint8_t>(255 - value), static_cast<uint8_t>(value / 2)},
            {static_cast<uint8_t>(value / 3), static_cast<uint8_t>(value), static_cast<uint8_t>(255 - value / 5)},
        };
        for (const Colour& colour : colours) {
            Quantized result = Quantize(std::vector<Colour>(THUMBNAIL_PIXELS, colour));
            ASSERT_EQ(result.colours, 1u);
            EXPECT_EQ(result.palette[0], colour.b) << value;
            EXPECT_EQ(result.palette[1], colour.g) << value;
            EXPECT_EQ(result.palette[2], colour.r) << value;
            EXPECT_EQ(result.counts[0], static_cast<int32_t>(THUMBNAIL_PIXELS));
            EXPECT_EQ(std::set<uint8_t>(result.indices.begin(), result.indices.end()), std::set<uint8_t>{0});
        }
    }
}

// Pictures with far more than 256 colours, among them the worst case for the pool: every
// pixel different and the differences spread over every level of the tree.
std::vector<std::vector<Colour>> ManyColourPictures()
{
    std::vector<std::vector<Colour>> pictures(4);
    std::mt19937 random(7);
    for (uint32_t i = 0; i < THUMBNAIL_PIXELS; ++i) {
        pictures[0].push_back({static_cast<uint8_t>((i & 15) * 17), static_cast<uint8_t>(((i >> 4) & 15) * 17),
                               static_cast<uint8_t>((i >> 8) * 17)});
        pictures[1].push_back({static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                               static_cast<uint8_t>(random())});
        // Bit-reversed counters: neighbouring pixels part at the top of the tree.
        uint32_t reversed = 0;
        for (uint32_t bit = 0; bit < 12; ++bit)
            reversed |= ((i >> bit) & 1) << (11 - bit);
        pictures[2].push_back({static_cast<uint8_t>(reversed), static_cast<uint8_t>(reversed >> 4),
                               static_cast<uint8_t>(i)});
        pictures[3].push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13)});
    }
    return pictures;
}

TEST(ColourQuantizerTest, ManyColoursGiveAtMost256EntriesThatCoverEveryPixel)
{
    uint32_t mostPoolUsed = 0;
    for (const std::vector<Colour>& picture : ManyColourPictures()) {
        Quantized result = Quantize(picture);
        EXPECT_GT(result.colours, 16u);
        EXPECT_LE(result.colours, 256u);
        mostPoolUsed = std::max(mostPoolUsed, result.poolUsed);
        int64_t counted = 0;
        for (uint32_t i = 0; i < result.colours; ++i) {
            EXPECT_GT(result.counts[i], 0);
            counted += result.counts[i];
        }
        EXPECT_EQ(counted, static_cast<int64_t>(THUMBNAIL_PIXELS));
        // Each pixel maps to an entry that was found, near its own colour in the top bits.
        int64_t error = 0;
        for (size_t i = 0; i < picture.size(); ++i) {
            ASSERT_LT(result.indices[i], result.colours);
            const uint8_t* entry = &result.palette[size_t{result.indices[i]} * 3];
            error += std::abs(entry[0] - picture[i].b) + std::abs(entry[1] - picture[i].g) +
                     std::abs(entry[2] - picture[i].r);
        }
        EXPECT_LT(static_cast<double>(error) / (3.0 * picture.size()), 40.0);
    }
    // The pool is used up and nodes come back from the free list; the sanitized build sees any
    // step outside the pool.
    EXPECT_EQ(mostPoolUsed, ColourQuantizer::NODE_POOL);
}

TEST(ColourQuantizerTest, TheDeepestNewestLeavesMergeFirst)
{
    const Colour black = {0, 0, 0};
    const Colour nearBlack = {0, 0, 1};
    const Colour white = {255, 255, 255};
    // The two dark pixels part only at the last level: they are the deepest list and merge
    // into their parent, so that white finds room.
    Quantized apart = Quantize({black, nearBlack, white}, 2);
    ASSERT_EQ(apart.colours, 2u);
    EXPECT_EQ(apart.counts[0], 2);
    EXPECT_EQ(apart.counts[1], 1);
    EXPECT_EQ(apart.palette[3], 255);
    EXPECT_EQ((std::vector<uint8_t>{apart.indices[0], apart.indices[1], apart.indices[2]}),
              (std::vector<uint8_t>{0, 0, 1}));
    // With white first, making room for the near-black pixel merges both paths level by level
    // up to the root, which then takes every pixel.
    Quantized merged = Quantize({black, white, nearBlack}, 2);
    ASSERT_EQ(merged.colours, 1u);
    EXPECT_EQ(merged.counts[0], 3);
    EXPECT_NEAR(merged.palette[0], 85, 1);
}

TEST(ColourQuantizerTest, LimitsOutsideTwoTo256AreBroughtInside)
{
    std::vector<Colour> picture = ManyColourPictures()[1];
    struct Case {
        uint32_t asked;
        uint32_t most;
    };
    const Case cases[] = {{0, 2}, {1, 2}, {2, 2}, {16, 16}, {257, 256}, {100000, 256}};
    for (const Case& c : cases) {
        Quantized result = Quantize(picture, c.asked);
        EXPECT_GE(result.colours, 1u) << c.asked;
        EXPECT_LE(result.colours, c.most) << c.asked;
    }
    EXPECT_EQ(Quantize({}).colours, 0u);
}

TEST(ThumbnailRecordTest, EncodingAPictureGivesIndicesIntoItsPalette)
{
    // 64 x 64 pixels, rows 256 pixels apart as in the locked 256 x 256 target.
    const uint32_t pitch = 256 * 4;
    std::vector<uint8_t> surface(size_t{pitch} * THUMBNAIL_SIDE);
    for (uint32_t y = 0; y < THUMBNAIL_SIDE; ++y) {
        for (uint32_t x = 0; x < THUMBNAIL_SIDE; ++x) {
            uint8_t* pixel = &surface[size_t{y} * pitch + x * 4];
            bool left = x < THUMBNAIL_SIDE / 2;
            pixel[0] = left ? 40 : 200;
            pixel[1] = left ? 100 : 10;
            pixel[2] = left ? 210 : 90;
            pixel[3] = 0x7F;
        }
    }
    ThumbnailRecord record;
    ASSERT_EQ(EncodeThumbnailRecord(surface.data(), pitch, record), 2u);
    std::array<uint32_t, THUMBNAIL_PIXELS> pixels = ThumbnailPixels(record);
    EXPECT_EQ(pixels[0], 0xFFD26428u);
    EXPECT_EQ(pixels[THUMBNAIL_SIDE - 1], 0xFF5A0AC8u);
    EXPECT_EQ(pixels[THUMBNAIL_PIXELS - THUMBNAIL_SIDE], 0xFFD26428u);
    // The entries after the colours found stay zero.
    for (size_t i = 6; i < THUMBNAIL_PALETTE_BYTES; ++i)
        ASSERT_EQ(record.palette[i], 0) << i;
}

} // namespace
