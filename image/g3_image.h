#pragma once

#include "image/image_reader.h"

#include <cstdint>

// True when the characters at offset 38 are "g3img" without regard to case.
bool IsG3Image(const uint8_t* bytes, uint32_t size);
// IsG3Image, saying in error what does not fit.
bool RecogniseG3Image(const uint8_t* bytes, uint32_t size, LoadError& error);
// The format and size DecodeG3Image gives the file, from its header.
bool ReadG3ImageHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error);
// The largest mip level of a DXT-compressed Gothic 3 image.
Decoded DecodeG3Image(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                      Image& image, LoadError& error);
