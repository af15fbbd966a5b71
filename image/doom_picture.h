#pragma once

#include "image/image_reader.h"

#include <cstdint>

// Doom's column pictures (patches, sprites and other graphics of a WAD), in the colours of the
// WAD's PLAYPAL; pixels that no post covers are transparent.

bool RecogniseDoomPicture(const uint8_t* bytes, uint32_t size, LoadError& error);
bool ReadDoomPictureHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error);
Decoded DecodeDoomPicture(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                          Image& image, LoadError& error);
