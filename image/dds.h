#pragma once

#include "image/image_reader.h"

#include <cstdint>

// True for a file of more than 4 bytes that starts with "DDS ".
bool IsDds(const uint8_t* bytes, uint32_t size);
// IsDds, saying in error what does not fit.
bool RecogniseDds(const uint8_t* bytes, uint32_t size, LoadError& error);
// The format and size DecodeDds gives the file, from its header.
bool ReadDdsHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error);
// The first surface of a DDS file: block formats and the usual 32-bit B, G, R, A, 24-bit B, G, R
// and 8-bit luminance layouts as they are stored, every other uncompressed layout by its channel
// masks as PF_ARGB8888 (alpha only where the flags give it, black for an alpha-only picture).
// Its largest level, or with a drawn side in the context the smallest whole level whose longer
// side is at least that.
Decoded DecodeDds(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error);
