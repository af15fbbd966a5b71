#pragma once

#include "image/little_endian.h"
#include "image/pixel_format.h"

#include <cstdint>
#include <span>

// A pixel format named by a FourCC code, as DirectDraw surfaces name their block formats.
struct FourCcFormat {
    const char* fourCc;
    PixelFormat format;
    // A surface takes width x height x bytesNumerator / bytesDenominator bytes.
    uint32_t bytesNumerator;
    uint32_t bytesDenominator;

    uint64_t SurfaceBytes(uint32_t width, uint32_t height) const
    {
        return uint64_t{width} * height * bytesNumerator / bytesDenominator;
    }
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
