#pragma once

#include "foundation/load_error.h"
#include "image/image.h"
#include "image/image_reader.h"
#include "image/doom_palette.h"
#include "image/tth.h"

#include <cstdint>

// The longer side a picture's thumbnail is drawn at: the side of the target it is fitted into.
constexpr uint32_t THUMBNAIL_DRAWN_SIDE = 256;

// A picture decoded for its thumbnail, and why it is none when it is none.
struct ThumbnailPicture {
    Decoded decoded = Decoded::Refused;
    Image image;
    LoadError error;
};

// Decodes a file's bytes as DecodeTexture does, but from as few pixels as a drawing whose longer
// side is side pixels needs: the smallest mip level of a VTF, DDS or TTH file, or the JPEG
// scale, whose longer side is at least side, then halved with the box filter while its longer
// side stays at least that. A TTH container's companion comes from readCompanion, a Doom
// picture's colours from doomPalette (read beforehand: FindDoomPalette). Neither a FileSystem
// nor a cache takes part, so any thread decodes.
ThumbnailPicture DecodeThumbnailPicture(const char* name, const uint8_t* bytes, uint32_t size,
                                        const TthCompanionReader& readCompanion, uint32_t side,
                                        const DoomPalette* doomPalette = nullptr);
