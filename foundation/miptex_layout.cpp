/*
 * Checks a miptex against its byte count and fills a layout that points into those bytes without
 * copying, so they must outlive it. The checks run in file order, header, size, levels, palette,
 * as each makes the next reads valid. A failed read may leave the name and size filled in, so use
 * the layout only after true.
 */
#include "foundation/miptex_layout.h"

#include "foundation/little_endian.h"

#include <cstring>

namespace {

constexpr size_t MIPTEX_NAME_LENGTH = 16;
constexpr size_t MIPTEX_WIDTH = 16;
constexpr size_t MIPTEX_HEIGHT = 20;
constexpr size_t MIPTEX_OFFSETS = 24;
constexpr uint32_t MIPTEX_LEVELS = 4;
constexpr uint32_t MIPTEX_LARGEST_PALETTE = 256;

} // namespace

bool ReadMiptexLayout(const uint8_t* bytes, uint32_t size, MiptexLayout& layout, LoadError& error)
{
    if (size < MIPTEX_HEADER_SIZE) {
        error.Refuse(LOAD_NOT_RECOGNISED, "miptex: %u bytes hold no %u-byte header", size, MIPTEX_HEADER_SIZE);
        return false;
    }
    const auto* name = reinterpret_cast<const char*>(bytes);
    // A name that fills all 16 bytes has no zero byte, so the length is bounded.
    layout.name = std::string_view(name, strnlen(name, MIPTEX_NAME_LENGTH));
    layout.width = ReadU32(bytes + MIPTEX_WIDTH);
    layout.height = ReadU32(bytes + MIPTEX_HEIGHT);
    if (layout.width == 0 || layout.height == 0 || layout.width > MIPTEX_LARGEST_SIDE ||
        layout.height > MIPTEX_LARGEST_SIDE) {
        error.Refuse(LOAD_NOT_RECOGNISED, "miptex: %u x %u pixels is no picture size", layout.width, layout.height);
        return false;
    }
    uint64_t levelsEnd = 0;
    for (uint32_t level = 0; level < MIPTEX_LEVELS; ++level) {
        uint64_t offset = ReadU32(bytes + MIPTEX_OFFSETS + level * 4);
        // Worked in 64 bits, so a large offset cannot wrap past the test. A 64 x 64 picture has
        // levels of 4096, 1024, 256 and 64 bytes; a side shifted down to 0 makes an empty level.
        uint64_t end = offset + uint64_t{layout.width >> level} * (layout.height >> level);
        if (end > size) {
            error.Refuse(LOAD_DAMAGED, "miptex: mip level %u at offset %llu runs past the %u bytes", level,
                         static_cast<unsigned long long>(offset), size);
            return false;
        }
        // After the loop this is the end of the last level, where the palette starts: with that
        // level of 64 bytes at 5416, the colour count is at 5480 and the colours at 5482.
        levelsEnd = end;
    }
    // Cannot underflow, since each level's end was held to the size.
    if (size - levelsEnd < 2) {
        error.Refuse(LOAD_DAMAGED, "miptex: no palette after the last mip level");
        return false;
    }
    layout.colours = ReadU16(bytes + levelsEnd);
    if (layout.colours == 0 || layout.colours > MIPTEX_LARGEST_PALETTE ||
        uint64_t{layout.colours} * 3 > size - levelsEnd - 2) {
        error.Refuse(LOAD_DAMAGED, "miptex: a palette of %u colours does not fit after the last mip level",
                     layout.colours);
        return false;
    }
    layout.indexes = bytes + ReadU32(bytes + MIPTEX_OFFSETS);
    layout.palette = bytes + levelsEnd + 2;
    return true;
}
