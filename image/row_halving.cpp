#include "image/row_halving.h"

#include <new>

namespace {

constexpr uint32_t HALVED_PIXEL_BYTES = 4;

} // namespace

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
    for (size_t i = 0; i < bytesSummed; ++i)
        sums[(i >> (halvings + 2)) * HALVED_PIXEL_BYTES + (i & 3)] += row[i];
    if (++rowsIn < (1u << halvings))
        return;
    rowsIn = 0;
    uint8_t* out = level.bits + size_t{y >> halvings} * level.pitch;
    for (size_t i = 0; i < (bytesSummed >> halvings); ++i) {
        out[i] = static_cast<uint8_t>(sums[i] >> (2 * halvings));
        sums[i] = 0;
    }
}
