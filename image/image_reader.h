#pragma once

#include "foundation/load_error.h"
#include "image/image.h"
#include "image/load_context.h"

#include <cstdint>

// What a reader made of a file.
enum class Decoded : uint8_t {
    Refused, // no picture: a texture handle of -1
    Checker, // no picture, and the checker texture stands in for it: a texture handle of 0
    Picture, // the Image holds the picture
};

// Every reader decodes a file's bytes into an Image that its caller owns and has named, and
// says in error why when it makes no picture. Putting the picture into a TextureCache is the
// caller's step, so decoding needs neither a cache nor a device.
using ImageDecoder = Decoded (*)(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                                 Image& image, LoadError& error);

// What a file's header says of the picture its reader would make, found without decoding it.
struct PictureHeader {
    PixelFormat format = PF_NONE;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A reader's header checks alone: false, with the reason, for a header that its decoder
// refuses before it decodes anything (the picture budget aside).
using ImageHeaderReader = bool (*)(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error);

// An empty picture of the name for the context's cache, made within its limits (the defaults
// without a cache).
Image PictureFor(const LoadContext& context, const char* name);
// The caller's step: a decoded picture put into the context's cache under its name, replacing
// whatever that name held. The handle, 0 for the checker texture, or -1 when nothing was decoded
// or the cache has no room.
int32_t CacheDecoded(const LoadContext& context, const char* name, Decoded decoded, Image&& image,
                     LoadError& error);
// Decodes with the reader and caches the picture: the texture handle that a reader gives.
int32_t LoadIntoCache(ImageDecoder decode, const LoadContext& context, const char* name, const uint8_t* bytes,
                      uint32_t size, LoadError& error);
