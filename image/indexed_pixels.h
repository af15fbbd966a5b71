#pragma once

#include <cstdint>

// Palette indexes to the 32-bit pixels of a locked level (bytes blue, green, red, alpha),
// from palettes of red, green, blue triples as WAD files store them.

// One pixel of colour index from the palette; alpha 255.
inline void PutIndexedPixel(uint8_t* pixel, const uint8_t* palette, uint8_t index)
{
    const uint8_t* colour = palette + index * 3;
    pixel[0] = colour[2];
    pixel[1] = colour[1];
    pixel[2] = colour[0];
    pixel[3] = 255;
}
