#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr uint32_t THUMBNAIL_SIDE = 64;
constexpr uint32_t THUMBNAIL_PIXELS = THUMBNAIL_SIDE * THUMBNAIL_SIDE;
constexpr uint32_t THUMBNAIL_COLOURS = 256;
constexpr size_t THUMBNAIL_PALETTE_BYTES = size_t{THUMBNAIL_COLOURS} * 3;
constexpr size_t THUMBNAIL_RECORD_BYTES = 4864;

// One thumbnail as a cache file stores it: a palette of blue, green, red entries (zero at and
// beyond the number of colours found) and 64 rows of 64 palette indices, top row first.
struct ThumbnailRecord {
    uint8_t palette[THUMBNAIL_PALETTE_BYTES] = {};
    uint8_t indices[THUMBNAIL_PIXELS] = {};
};
static_assert(sizeof(ThumbnailRecord) == THUMBNAIL_RECORD_BYTES);

// Reduces 64 x 64 A8R8G8B8 pixels, rows pitch bytes apart, to a palette of at most 256 colours
// and the pixels' indices; the number of colours.
uint32_t EncodeThumbnailRecord(const uint8_t* pixels, uint32_t pitch, ThumbnailRecord& record);
// The record's picture as opaque A8R8G8B8 words, top row first.
std::array<uint32_t, THUMBNAIL_PIXELS> ThumbnailPixels(const ThumbnailRecord& record);
