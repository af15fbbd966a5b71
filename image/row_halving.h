#pragma once

#include "image/image.h"

#include <cstdint>
#include <memory>

// The most halvings of a picture: 2^16 pixels a side summed at once fit 32 bits.
constexpr uint32_t ROW_HALVING_LIMIT = 16;

// Halves a picture with the box filter as its rows come, so that the whole picture is never
// held: the pixels BoxDownsample makes of it. Each group of 2^halvings rows comes whole, top
// down or bottom up; the rows below the last whole group and the columns right of the last
// whole one are left out.
class RowHalving {
public:
    // Into level, which holds (width >> halvings) x (height >> halvings) 32-bit pixels.
    RowHalving(const LockedLevel& level, uint32_t width, uint32_t height, uint32_t halvings);
    // False when there was no memory for the sums of a row.
    bool Ready() const { return sums != nullptr; }
    // Row y of the picture as B, G, R, A bytes; its group's halved row is written when it is whole.
    void Add(uint32_t y, const uint8_t* row);

private:
    LockedLevel level;
    uint32_t halvings;
    uint32_t rowsHalved;   // rows in whole groups
    size_t bytesSummed;    // of each row, in whole groups of columns
    uint32_t rowsIn = 0;   // of the group being summed
    std::unique_ptr<uint64_t[]> sums;
};
