/*
 * Describes, for each supported image format, how GL stores, reads and samples it. The BGRA rows
 * match Direct3D's ARGB words, whose lowest bits hold blue, and the _REV types do the same for
 * 16-bit pixels. Formats without alpha swizzle it to GL_ONE, so they sample as opaque. For
 * compressed rows the pixel format, type and byte count are 0 and must not be used to size or
 * upload data.
 */
#include "render/gpu/texture_formats.h"

#include <array>

namespace gpu {
namespace {

// DXT1 is read with its one-bit alpha, as Direct3D does; luminance repeats into red, green and
// blue; V8U8 samples as (u, v, 1, 1).
constexpr std::array<TextureFormat, 11> TEXTURE_FORMATS = {{
    {PF_RGBA16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {PF_XRGB8888, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {PF_ARGB8888, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {PF_RGB565, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {PF_ARGB1555, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {PF_ARGB4444, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {PF_V8U8, GL_RG8_SNORM, GL_RG, GL_BYTE, 2, false, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}},
    {PF_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, {GL_RED, GL_RED, GL_RED, GL_ONE}},
    {PF_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0, true, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {PF_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0, true, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    {PF_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0, true, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
}};

} // namespace

// Searches the rows in turn. The result points into a constant table, so it stays valid and is not
// the caller's to free; check it for null first.
const TextureFormat* TextureFormatOf(PixelFormat format)
{
    for (const TextureFormat& entry : TEXTURE_FORMATS) {
        if (entry.format == format)
            return &entry;
    }
    return nullptr;
}

} // namespace gpu
