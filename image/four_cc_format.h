#pragma once

#include "image/pixel_format.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

// Whether four bytes spell a FourCC code such as "DXT1"; a three-letter code such as "VTF"
// takes its terminating zero as the fourth byte.
inline bool IsFourCc(const uint8_t* at, const char* code)
{
    return std::memcmp(at, code, 4) == 0;
}

// The four bytes of a code as people read it, between quotes; a byte that is no printable
// character shows as '?'.
inline std::string FourCcText(const uint8_t* at)
{
    std::string text = "\"";
    for (int i = 0; i < 4; ++i)
        text += at[i] >= 0x20 && at[i] < 0x7F ? static_cast<char>(at[i]) : '?';
    return text + "\"";
}

// A block format named by a FourCC code, as DirectDraw surfaces name them.
struct FourCcFormat {
    const char* fourCc;
    PixelFormat format;

    // A surface is stored in whole 4 x 4 blocks.
    uint64_t SurfaceBytes(uint32_t width, uint32_t height) const { return BlockLevelBytes(format, width, height); }
};

// The row whose code the four bytes at the pointer spell, or null.
inline const FourCcFormat* FindFourCcFormat(std::span<const FourCcFormat> rows, const uint8_t* at)
{
    for (const FourCcFormat& row : rows) {
        if (IsFourCc(at, row.fourCc))
            return &row;
    }
    return nullptr;
}
