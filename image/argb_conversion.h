#pragma once

#include "image/dxt.h"
#include "image/pixel_format.h"

#include <cstdint>

// Converts count pixels of one row to A8R8G8B8 bytes (B, G, R, A).
using RowConverter = void (*)(const uint8_t* source, uint32_t count, uint8_t* destination);
// Decodes one 4 x 4 block.
using BlockDecoder = void (*)(const uint8_t* block, BlockPixels& pixels);

// The converter of a pixel format, null for block formats and PF_NONE.
RowConverter RowConverterOf(PixelFormat format);
// The block decoder of a block format, null for the others.
BlockDecoder BlockDecoderOf(PixelFormat format);

// A 16-bit float as an 8-bit channel, clamped to 0..1 (NaN gives 0).
uint8_t HalfToChannel(uint16_t half);

// One luminance byte a pixel as opaque grey A8R8G8B8 pixels: the converter of PF_L8, also for
// readers that turn grey files into PF_ARGB8888.
void ConvertL8ToArgb(const uint8_t* source, uint32_t count, uint8_t* destination);
// 1-5-5-5 pixels of files whose top bit is no alpha (16-bit Targa and BMP) as opaque
// PF_ARGB1555 pixels, which keep each 5-bit channel as it is.
void CopyOpaque1555(const uint8_t* source, uint32_t count, uint8_t* destination);
