#pragma once

#include "foundation/load_error.h"

#include <cstdint>
#include <functional>

// Doom's column pictures (patches, sprites and most other graphics): a header of width,
// height and two offsets, a table of one offset per column, and each column a list of posts,
// runs of palette indexes from a starting row, that a byte of 0xFF ends. Pixels no post covers
// are transparent. The WAD driver names the lumps that hold one by it, and the image reader
// decodes them with it.

constexpr uint32_t DOOM_PICTURE_HEADER_SIZE = 8;
constexpr uint32_t DOOM_PICTURE_LARGEST_SIDE = 4096;
// Flats are 64 x 64 palette indexes, stored row by row.
constexpr uint32_t DOOM_FLAT_SIDE = 64;
constexpr uint32_t DOOM_FLAT_SIZE = DOOM_FLAT_SIDE * DOOM_FLAT_SIDE;

struct DoomPictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Receives one post: its column, first row and palette indexes (rows past the height are cut).
using DoomPostSink = std::function<void(uint32_t column, uint32_t row, const uint8_t* indexes, uint32_t count)>;

// The picture's size from its header; false, with why, when the header or the column table
// does not fit the bytes.
bool ReadDoomPictureSize(const uint8_t* bytes, uint32_t size, DoomPictureSize& picture, LoadError& error);
// Walks every post of every column, handing each to the sink when there is one; false, with
// why, when a column or post runs past the bytes.
bool WalkDoomPicture(const uint8_t* bytes, uint32_t size, const DoomPostSink& sink, LoadError& error);
