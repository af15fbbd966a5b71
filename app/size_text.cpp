/*
 * Formats a byte count: 1025 gives "2 KB", 1048577 gives "1 MB".
 */
#include "app/size_text.h"

namespace {

constexpr uint32_t SIZE_LARGEST_IN_KB = 1048576;

} // namespace

std::string SizeText(uint32_t size)
{
    if (size <= SIZE_LARGEST_IN_KB)
        return std::to_string((size + 1023u) / 1024u) + " KB";
    return std::to_string(size >> 20) + " MB";
}
