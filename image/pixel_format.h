#pragma once

#include <cstdint>

// The system's own numbering of pixel layouts; code 13 is not used.
enum PixelFormat : uint8_t {
    PF_NONE = 0,
    PF_RGBA16F = 1,   // four 16-bit floats R, G, B, A
    PF_XRGB8888 = 2,  // bytes B, G, R and a byte that carries no colour
    PF_ARGB8888 = 3,  // bytes B, G, R, A
    PF_RGB888 = 4,    // bytes B, G, R
    PF_RGB565 = 5,    // 16-bit, red in the top 5 bits
    PF_ARGB1555 = 6,  // 16-bit, alpha in the top bit
    PF_ARGB4444 = 7,  // 16-bit, alpha in the top 4 bits
    PF_V8U8 = 8,      // two signed bytes U, V
    PF_ATI2 = 9,      // two-channel 4 x 4 blocks of 16 bytes
    PF_DXT5 = 10,     // 4 x 4 blocks of 16 bytes, interpolated alpha
    PF_DXT3 = 11,     // 4 x 4 blocks of 16 bytes, explicit alpha
    PF_L8 = 12,       // one luminance byte
    PF_DXT1 = 14,     // 4 x 4 blocks of 8 bytes
};

// One row of the pixel-format table.
struct PixelFormatInfo {
    PixelFormat format;
    uint32_t memoryBits;   // bits a pixel in a memory Image; 0 when the format exists only on the device
    uint32_t textureBits;  // bits a pixel of a texture's pixels; 0 when the format never becomes a texture
    bool block;            // stored as 4 x 4 blocks
    const char* name;      // as the system spells it
};

// The table row of a format; PF_NONE's row for unknown codes.
const PixelFormatInfo& FormatInfo(PixelFormat format);
// Bits a pixel in memory, 0 for the formats without a memory size.
uint32_t BitsPerPixel(PixelFormat format);
bool IsBlockFormat(PixelFormat format);
// Whether the device takes the format as a texture in its own layout.
bool HasDeviceFormat(PixelFormat format);
// The format's name as the system spells it ("PF_DXT5").
const char* PixelFormatName(PixelFormat format);
// Bytes of one 4 x 4 block of a block format, 0 for the others.
uint32_t BlockBytes(PixelFormat format);
// The 4 x 4 blocks along a side: a part block at the edge, or a side below 4, takes a whole one.
uint32_t BlocksAlong(uint32_t side);
// Bytes of a level of a block format in whole blocks, 0 for the other formats.
uint64_t BlockLevelBytes(PixelFormat format, uint32_t width, uint32_t height);
