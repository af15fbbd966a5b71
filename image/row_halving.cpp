/*
 * Shrinks a picture while its rows arrive, averaging squares of source pixels into the locked
 * level. Add gathers sums over several calls and writes a row once a group is full, so rows must
 * come once each, in order from 0.
 */
#include "image/row_halving.h"

#include <new>

namespace {

constexpr uint32_t HALVED_PIXEL_BYTES = 4;

} // namespace

// Source pixels that fill no whole square are left out: with 2 halvings a width of 13 gives 3
// pixels, and bytesSummed is 12 * 4 = 48. The sums start at zero; the pointer is null when memory
// runs out, so that must be checked before Add.
RowHalving::RowHalving(const LockedLevel& level, uint32_t width, uint32_t height, uint32_t halvings)
    : level(level), halvings(halvings), rowsHalved((height >> halvings) << halvings),
      bytesSummed((size_t{width >> halvings} << halvings) * HALVED_PIXEL_BYTES),
      sums(new (std::nothrow) uint64_t[size_t{width >> halvings} * HALVED_PIXEL_BYTES]())
{
}

void RowHalving::Add(uint32_t y, const uint8_t* row)
{
    if (y >= rowsHalved)
        return;
    // Each pixel's run of source pixels is summed apart first, in 32 bits, which vectorises.
    const uint32_t side = 1u << halvings;
    // Undoes both factors, the side and the 4 bytes a pixel: 48 >> 4 is 3.
    const size_t halvedWidth = bytesSummed >> (halvings + 2);
    for (size_t x = 0; x < halvedWidth; ++x) {
        const uint8_t* pixel = row + (x << (halvings + 2));
        uint32_t run[HALVED_PIXEL_BYTES] = {};
        for (uint32_t dx = 0; dx < side; ++dx, pixel += HALVED_PIXEL_BYTES) {
            for (uint32_t c = 0; c < HALVED_PIXEL_BYTES; ++c)
                run[c] += pixel[c];
        }
        for (uint32_t c = 0; c < HALVED_PIXEL_BYTES; ++c)
            sums[x * HALVED_PIXEL_BYTES + c] += run[c];
    }
    if (++rowsIn < side)
        return;
    rowsIn = 0;
    // y is the last row of its group here; with 2 halvings rows 4 to 7 make row 1.
    uint8_t* out = level.bits + size_t{y >> halvings} * level.pitch;
    for (size_t i = 0; i < halvedWidth * HALVED_PIXEL_BYTES; ++i) {
        // A sum covers side * side values, hence twice the shift; the average rounds down.
        // Clearing it readies the next group.
        out[i] = static_cast<uint8_t>(sums[i] >> (2 * halvings));
        sums[i] = 0;
    }
}
