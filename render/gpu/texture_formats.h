#pragma once

#include <epoxy/gl.h>

#include "image/pixel_format.h"

#include <cstdint>

namespace gpu {

// How the pixels of a texture Image reach GL. Compressed formats have no pixel format and
// type; swizzles give formats with fewer channels the values Direct3D samples from them.
struct TextureFormat {
    PixelFormat format;
    GLenum internalFormat;
    GLenum pixelFormat;
    GLenum pixelType;
    uint32_t bytesPerPixel; // 0 for block formats
    bool compressed;
    GLint swizzle[4];
};

// Null for formats that never become textures.
const TextureFormat* TextureFormatOf(PixelFormat format);

} // namespace gpu
