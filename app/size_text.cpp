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

uint64_t SizeTextBytes(std::string_view text)
{
    uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    bool kilobytes = text.size() >= 2 && text[text.size() - 2] == 'K';
    return number << (kilobytes ? 10 : 20);
}
