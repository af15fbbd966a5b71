/*
 * Turns byte counts into short display texts from the argument alone: SizeText by integer
 * arithmetic, ByteText through a double with one decimal.
 */
#include "app/size_text.h"

#include <array>
#include <cstdio>

namespace {

constexpr uint32_t SIZE_LARGEST_IN_KB = 1048576;
constexpr std::array<const char*, 3> BYTE_UNITS = {"KB", "MB", "GB"};
constexpr uint64_t BYTES_PER_UNIT = 1024;

} // namespace

std::string SizeText(uint32_t size)
{
    // The limit also keeps size + 1023u from overflowing: 1025 gives "2 KB", 1048576 "1024 KB",
    // 1048577 "1 MB".
    if (size <= SIZE_LARGEST_IN_KB)
        return std::to_string((size + 1023u) / 1024u) + " KB";
    return std::to_string(size >> 20) + " MB";
}

std::string ByteText(uint64_t bytes)
{
    if (bytes < BYTES_PER_UNIT)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double value = static_cast<double>(bytes) / BYTES_PER_UNIT;
    size_t unit = 0;
    // The last unit takes whatever remains, so 5 TiB reads "5120.0 GB".
    while (value >= BYTES_PER_UNIT && unit + 1 < BYTE_UNITS.size()) {
        value /= BYTES_PER_UNIT;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %s", value, BYTE_UNITS[unit]);
    return text;
}
