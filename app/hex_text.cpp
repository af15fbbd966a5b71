/*
 * Formats bytes as a hex dump, one row at a time, appending to a single string.
 */
#include "app/hex_text.h"

#include <algorithm>

namespace {

constexpr size_t HEX_ROW_BYTES = 16;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Emits the highest digit first and pads with zeros: 0x1A0 with 8 digits gives "000001A0". Digits
// above the requested count are dropped.
void AppendHex(std::string& text, uint64_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += HEX_DIGITS[(value >> shift) & 0xF];
}

} // namespace

std::string HexText(std::span<const uint8_t> bytes)
{
    std::string text;
    for (size_t offset = 0; offset < bytes.size(); offset += HEX_ROW_BYTES) {
        std::span<const uint8_t> row = bytes.subspan(offset, std::min(HEX_ROW_BYTES, bytes.size() - offset));
        AppendHex(text, offset, 8);
        text += ' ';
        // Runs over all 16 columns even in a short last row, so its ASCII part stays aligned.
        for (size_t i = 0; i < HEX_ROW_BYTES; ++i) {
            text += i == HEX_ROW_BYTES / 2 ? "  " : " ";
            if (i < row.size())
                AppendHex(text, row[i], 2);
            else
                text += "  ";
        }
        text += "  ";
        for (uint8_t byte : row)
            text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
        text += '\n';
    }
    return text;
}
