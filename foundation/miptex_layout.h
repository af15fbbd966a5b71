#pragma once

#include "foundation/load_error.h"

#include <cstdint>
#include <string_view>

// The miptex of Half-Life's texture WADs (WAD3): a 16-byte name, the width and height, the
// offsets of four mip levels of palette indexes, each a quarter of the one before, then a
// palette of a 16-bit colour count and that many red, green, blue triples after the last
// level. The WAD3 driver names the lumps that hold one by it, and the image reader decodes
// them with it.

constexpr uint32_t MIPTEX_HEADER_SIZE = 40;
constexpr uint32_t MIPTEX_LARGEST_SIDE = 4096;

struct MiptexLayout {
    std::string_view name;         // as stored, up to its first zero byte
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* indexes = nullptr; // the first level, width x height, row by row
    const uint8_t* palette = nullptr; // colours x 3 bytes
    uint32_t colours = 0;
};

// The first level and the palette of a miptex; false, with why, when they do not fit the bytes.
bool ReadMiptexLayout(const uint8_t* bytes, uint32_t size, MiptexLayout& layout, LoadError& error);
