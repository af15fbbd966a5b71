#pragma once

#include "image/image_reader.h"

#include <cstdint>
#include <vector>

// The surfaces a VTF or DDS file stores beside the one a preview shows: its mip levels,
// largest first, and in each level its layers, which are the animation frames, each with the
// faces of a cube map when it is one.
struct TextureSurfaces {
    uint32_t mipLevels = 1;
    uint32_t frames = 1;
    // The names of a cube map's faces in their stored order ("+X"); empty for a flat picture.
    std::vector<const char*> faces;
    uint32_t width = 0; // of level 0
    uint32_t height = 0;

    uint32_t Layers() const { return frames * (faces.empty() ? 1u : static_cast<uint32_t>(faces.size())); }
    // A level's size in pixels: halved from level 0, never below 1.
    uint32_t MipWidth(uint32_t mip) const { return mip < 32 && (width >> mip) > 0 ? width >> mip : 1; }
    uint32_t MipHeight(uint32_t mip) const { return mip < 32 && (height >> mip) > 0 ? height >> mip : 1; }
};

// The surfaces of a VTF or DDS file whose every surface lies inside its bytes; false for other
// files, TTH containers, volume textures and DDS files of the DX10 header.
bool ReadTextureSurfaces(const char* name, const uint8_t* bytes, uint32_t size, TextureSurfaces& surfaces);
// One surface (a mip level and a layer) decoded by the file's own reader, in its pixel format.
// Block-compressed levels are decoded whole: a level of 2 x 2 pixels gives a picture of 4 x 4.
Decoded DecodeTextureSurface(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                             uint32_t mip, uint32_t layer, Image& image, LoadError& error);
