#pragma once

#include "image/image_dispatch.h"
#include "image/pixel_format.h"

#include <cstdint>

// What an image file is, for people: its type and, when its reader makes a picture of it,
// the picture's format and size; VTF and TTH files also give their mip levels and frames.
struct ImageDescription {
    ImageType type = IMAGE_NONE;
    bool decoded = false;
    PixelFormat format = PF_NONE;
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasMipLevels = false;
    uint32_t mipCount = 0;
    uint32_t frames = 0;
};

// False when the name's extension and the content name no image type. The picture is decoded
// into an Image of its own, so describing needs no texture cache and no device; error says why
// a file is not of its type or does not decode.
bool DescribeImage(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                   ImageDescription& description, LoadError& error);
bool DescribeImage(const char* name, const uint8_t* bytes, uint32_t size, ImageDescription& description);
