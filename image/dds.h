#pragma once

#include "image/image_reader.h"

#include <cstdint>

// True for a file of more than 4 bytes that starts with "DDS ".
bool IsDds(const uint8_t* bytes, uint32_t size);
// IsDds, saying in error what does not fit.
bool RecogniseDds(const uint8_t* bytes, uint32_t size, LoadError& error);
// The first surface of a DDS file in its own pixel format.
Decoded DecodeDds(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error);
// DecodeDds into the current cache: a texture handle or -1.
int32_t LoadDds(const char* name, const uint8_t* bytes, uint32_t size);
