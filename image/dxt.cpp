/*
 * Expands 4 x 4 compressed blocks into 16 pixels of 32 bits. The format decoders at the end are
 * built from shared parts: a colour half, which makes a four-entry palette and looks up 2-bit
 * indices, and an alpha half, which is either explicit or interpolated. Where a block has both
 * halves, alpha lies in the first 8 bytes and colour in the next 8. No state is kept between
 * blocks, and callers must supply the full 8 or 16 bytes.
 */
#include "image/dxt.h"

#include "foundation/little_endian.h"

#include <cstddef>

namespace {

constexpr uint32_t DXT_OPAQUE = 0xFF000000u;
constexpr uint32_t DXT_TRANSPARENT_BLACK = 0;
constexpr uint32_t DXT_COLOUR_MASK = 0x00FFFFFFu;

struct Rgb {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

Rgb Widen565(uint16_t colour)
{
    return {Widen5(colour >> 11), Widen6((colour >> 5) & 63), Widen5(colour & 31)};
}

uint32_t PackOpaque(const Rgb& colour)
{
    return DXT_OPAQUE | colour.red << 16 | colour.green << 8 | colour.blue;
}

void CombineAlpha(BlockPixels& pixels, const BlockAlpha& alpha)
{
    // Replaces the opaque alpha that the colour decoder wrote, so it must run after that decoder.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (pixels[i] & DXT_COLOUR_MASK) | static_cast<uint32_t>(alpha[i]) << 24;
}

} // namespace

uint32_t Widen5(uint32_t value)
{
    // Maps the full range onto 0 to 255: 31 gives 248 + 7 = 255, and 16 gives 128 + 4 = 132.
    return value * 8 + (value >> 2);
}

uint32_t Widen6(uint32_t value)
{
    return value * 4 + (value >> 4);
}

std::array<uint32_t, 4> DxtColourPalette(uint16_t c0, uint16_t c1, DxtColourRule rule)
{
    Rgb e0 = Widen565(c0);
    Rgb e1 = Widen565(c1);
    std::array<uint32_t, 4> palette = {PackOpaque(e0), PackOpaque(e1), 0, 0};
    // The raw 16-bit values are compared, not the widened colours; equal end points under
    // OneBitAlpha take the three-colour branch.
    if (c0 > c1 || rule == DxtColourRule::FourColours) {
        // With end points of 255 and 0 in a channel, these two entries get 170 and 85.
        palette[2] =
            PackOpaque({(2 * e0.red + e1.red) / 3, (2 * e0.green + e1.green) / 3, (2 * e0.blue + e1.blue) / 3});
        palette[3] =
            PackOpaque({(e0.red + 2 * e1.red) / 3, (e0.green + 2 * e1.green) / 3, (e0.blue + 2 * e1.blue) / 3});
    } else {
        palette[2] = PackOpaque({(e0.red + e1.red) >> 1, (e0.green + e1.green) >> 1, (e0.blue + e1.blue) >> 1});
        palette[3] = DXT_TRANSPARENT_BLACK;
    }
    return palette;
}

std::array<uint8_t, 8> Dxt5AlphaTable(uint8_t a0, uint8_t a1)
{
    std::array<uint8_t, 8> table = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 > a1) {
        // Slots 0 and 1 hold the end points, so step i lands in slot i + 1. For 255 and 0 the
        // first step is 6 * 255 / 7 = 218.
        for (uint32_t i = 1; i <= 6; ++i)
            table[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (uint32_t i = 1; i <= 4; ++i)
            table[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
        table[6] = 0;
        table[7] = 255;
    }
    return table;
}

void DecodeDxtColourBlock(const uint8_t* block, BlockPixels& pixels, DxtColourRule rule)
{
    std::array<uint32_t, 4> palette = DxtColourPalette(ReadU16(block), ReadU16(block + 2), rule);
    for (uint32_t y = 0; y < 4; ++y) {
        uint8_t indices = block[4 + y];
        // The lowest two bits belong to the leftmost pixel: index byte 0xE4 picks entries 0, 1, 2,
        // 3 from left to right.
        for (uint32_t x = 0; x < 4; ++x)
            pixels[y * 4 + x] = palette[(indices >> (2 * x)) & 3];
    }
}

void DecodeDxt3AlphaBlock(const uint8_t* block, BlockAlpha& alpha)
{
    for (uint32_t y = 0; y < 4; ++y) {
        uint16_t row = ReadU16(block + 2 * y);
        // Multiplying by 17 spreads 0 to 15 over 0 to 255: 8 becomes 136.
        for (uint32_t x = 0; x < 4; ++x)
            alpha[y * 4 + x] = static_cast<uint8_t>(((row >> (4 * x)) & 15) * 17);
    }
}

void DecodeDxt5AlphaBlock(const uint8_t* block, BlockAlpha& alpha)
{
    std::array<uint8_t, 8> table = Dxt5AlphaTable(block[0], block[1]);
    // Eight 3-bit indices fill exactly 3 bytes, so each half covers two rows and no index crosses
    // between halves.
    for (uint32_t half = 0; half < 2; ++half) {
        const uint8_t* bits = block + 2 + 3 * half;
        uint32_t indices = bits[0] | bits[1] << 8 | bits[2] << 16;
        for (uint32_t i = 0; i < 8; ++i)
            alpha[half * 8 + i] = table[(indices >> (3 * i)) & 7];
    }
}

void DecodeDxt1Block(const uint8_t* block, BlockPixels& pixels)
{
    DecodeDxtColourBlock(block, pixels, DxtColourRule::OneBitAlpha);
}

void DecodeDxt3Block(const uint8_t* block, BlockPixels& pixels)
{
    BlockAlpha alpha;
    DecodeDxt3AlphaBlock(block, alpha);
    DecodeDxtColourBlock(block + 8, pixels, DxtColourRule::FourColours);
    CombineAlpha(pixels, alpha);
}

void DecodeDxt5Block(const uint8_t* block, BlockPixels& pixels)
{
    BlockAlpha alpha;
    DecodeDxt5AlphaBlock(block, alpha);
    DecodeDxtColourBlock(block + 8, pixels, DxtColourRule::FourColours);
    CombineAlpha(pixels, alpha);
}

void DecodeAti2Block(const uint8_t* block, BlockPixels& pixels)
{
    BlockAlpha red;
    BlockAlpha green;
    DecodeDxt5AlphaBlock(block, red);
    DecodeDxt5AlphaBlock(block + 8, green);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = DXT_OPAQUE | static_cast<uint32_t>(red[i]) << 16 | static_cast<uint32_t>(green[i]) << 8 | 0xFFu;
}
