/*
 * Answers questions about pixel formats from one constant table. The other functions look their
 * row up through FormatInfo, so a format's sizes and name are changed in the table alone.
 */
#include "image/pixel_format.h"

namespace {

// Memory bits are 0 where the format exists only on the device; texture bits are 0 where it
// never becomes a device texture in its own layout (RGB888 and ATI2 stay in memory).
constexpr PixelFormatInfo PIXEL_FORMATS[] = {
    {PF_NONE, 0, 0, false, "PF_NONE"},
    {PF_RGBA16F, 0, 64, false, "PF_RGBA16F"},
    {PF_XRGB8888, 32, 32, false, "PF_XRGB8888"},
    {PF_ARGB8888, 32, 32, false, "PF_ARGB8888"},
    {PF_RGB888, 24, 0, false, "PF_RGB888"},
    {PF_RGB565, 0, 16, false, "PF_RGB565"},
    {PF_ARGB1555, 16, 16, false, "PF_ARGB1555"},
    {PF_ARGB4444, 16, 16, false, "PF_ARGB4444"},
    {PF_V8U8, 0, 16, false, "PF_V8U8"},
    {PF_ATI2, 8, 0, true, "PF_ATI2"},
    {PF_DXT5, 8, 8, true, "PF_DXT5"},
    {PF_DXT3, 8, 8, true, "PF_DXT3"},
    {PF_L8, 0, 8, false, "PF_L8"},
    {PF_DXT1, 4, 4, true, "PF_DXT1"},
};

} // namespace

const PixelFormatInfo& FormatInfo(PixelFormat format)
{
    // Searched by code, not indexed: code 13 is skipped, so PF_DXT1, code 14, sits at index 13.
    for (const PixelFormatInfo& info : PIXEL_FORMATS) {
        if (info.format == format)
            return info;
    }
    // The first row must stay PF_NONE: its zero sizes are what unknown codes get.
    return PIXEL_FORMATS[0];
}

uint32_t BitsPerPixel(PixelFormat format)
{
    return FormatInfo(format).memoryBits;
}

bool IsBlockFormat(PixelFormat format)
{
    return FormatInfo(format).block;
}

bool HasDeviceFormat(PixelFormat format)
{
    return FormatInfo(format).textureBits != 0;
}

uint32_t BlockBytes(PixelFormat format)
{
    const PixelFormatInfo& info = FormatInfo(format);
    // A block holds 16 pixels: 4 bits each make 8 bytes for PF_DXT1, 8 bits make 16 for PF_DXT5.
    return info.block ? info.memoryBits * 16 / 8 : 0;
}

uint32_t BlocksAlong(uint32_t side)
{
    // A side of 5 takes 2 blocks. Rounding up alone would give 0 blocks for a side of 0, which
    // takes 1 here.
    return side < 4 ? 1 : (side + 3) / 4;
}

uint64_t BlockLevelBytes(PixelFormat format, uint32_t width, uint32_t height)
{
    // The first factor is widened so that the whole product is 64-bit. A 10 x 3 PF_DXT1 level is 3
    // * 1 * 8 = 24 bytes.
    return uint64_t{BlocksAlong(width)} * BlocksAlong(height) * BlockBytes(format);
}

const char* PixelFormatName(PixelFormat format)
{
    return FormatInfo(format).name;
}
