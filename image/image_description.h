#pragma once

#include "image/image_dispatch.h"
#include "image/pixel_format.h"

#include <cstdint>

// What an image file is, for people: its type and, when its reader makes a picture of it,
// the picture's format and size; VTF and TTH files also give their mip levels and frames.
struct ImageDescription {
    ImageType type = IMAGE_NONE;
    bool decoded = false; // the reader makes a picture of the file
    PixelFormat format = PF_NONE;
    bool sized = false;   // width and height are known, from a picture or a header
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasMipLevels = false;
    uint32_t mipCount = 0;
    uint32_t frames = 0;
};

// False when the name's extension and the content name no image type. Where the type's reader
// checks its header alone, only the header is read: a picture whose header passes (and that
// fits the picture budget) counts as decoded, so describing a huge picture costs what its
// header costs. Other files are decoded into an Image of their own, with no texture cache and
// no device. error says why a file is not of its type or does not decode.
bool DescribeImage(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                   ImageDescription& description, LoadError& error);
