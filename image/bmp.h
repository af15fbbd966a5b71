#pragma once

#include "image/image_reader.h"

#include <cstdint>

// True for a file of more than 14 bytes that starts with "BM" and holds at least the bytes
// its file-size field names.
bool IsBmp(const uint8_t* bytes, uint32_t size);
// IsBmp, saying in error what does not fit.
bool RecogniseBmp(const uint8_t* bytes, uint32_t size, LoadError& error);
// The format and size DecodeBmp gives the file, from its headers.
bool ReadBmpHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error);
// Palettized 4- and 8-bit, plain 16-, 24- and 32-bit and masked 16- and 32-bit bitmaps,
// opaque unless a masked 32-bit one has an alpha mask.
Decoded DecodeBmp(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error);
