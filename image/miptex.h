#pragma once

#include "image/image_reader.h"

#include <cstdint>

// The miptex textures of Half-Life's WAD3 files: the first mip level in the colours of the
// palette after the last one. A texture whose name starts with '{' is transparent where it
// uses the palette's last colour.

bool RecogniseMiptex(const uint8_t* bytes, uint32_t size, LoadError& error);
bool ReadMiptexHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error);
Decoded DecodeMiptex(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                     LoadError& error);
