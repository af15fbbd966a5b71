#pragma once

#include "image/image_reader.h"

#include <cstdint>

// Doom's flats: 64 x 64 palette indexes row by row, in the colours of the WAD's PLAYPAL.

bool RecogniseDoomFlat(const uint8_t* bytes, uint32_t size, LoadError& error);
bool ReadDoomFlatHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error);
Decoded DecodeDoomFlat(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                       Image& image, LoadError& error);
