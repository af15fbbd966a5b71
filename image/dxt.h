#pragma once

#include <array>
#include <cstdint>

// The 16 pixels of a 4 x 4 block as A8R8G8B8 words, row by row.
using BlockPixels = std::array<uint32_t, 16>;
using BlockAlpha = std::array<uint8_t, 16>;

// A 5- or 6-bit channel widened to 8 bits: the top bits repeat in the new low bits.
uint32_t Widen5(uint32_t value);
uint32_t Widen6(uint32_t value);

// How a colour block whose end points have c0 <= c1 is read: DXT1 takes three colours and
// transparent black, while DXT3 and DXT5 carry their alpha apart and always take four colours.
enum class DxtColourRule : uint8_t {
    OneBitAlpha,
    FourColours,
};

// Palette of a DXT colour block from its two 5:6:5 end points: four colours when c0 > c1 or
// the rule says so, otherwise three and transparent black.
std::array<uint32_t, 4> DxtColourPalette(uint16_t c0, uint16_t c1, DxtColourRule rule);
// Eight interpolated alpha values when a0 > a1, otherwise six with 0 and 255.
std::array<uint8_t, 8> Dxt5AlphaTable(uint8_t a0, uint8_t a1);

// 8 bytes: two end points and four index bytes, one a row.
void DecodeDxtColourBlock(const uint8_t* block, BlockPixels& pixels, DxtColourRule rule);
// 8 bytes: four 16-bit rows of 4-bit alpha values.
void DecodeDxt3AlphaBlock(const uint8_t* block, BlockAlpha& alpha);
// 8 bytes: two end points and sixteen 3-bit indices.
void DecodeDxt5AlphaBlock(const uint8_t* block, BlockAlpha& alpha);

void DecodeDxt1Block(const uint8_t* block, BlockPixels& pixels);
void DecodeDxt3Block(const uint8_t* block, BlockPixels& pixels);
void DecodeDxt5Block(const uint8_t* block, BlockPixels& pixels);
// Two interpolated channels: the first half gives red, the second green; blue and alpha are 255.
void DecodeAti2Block(const uint8_t* block, BlockPixels& pixels);
