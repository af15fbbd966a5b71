#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The Info page shows at most this much of a file in hex.
constexpr size_t HEX_VIEW_BYTES = 64 * 1024;

// Rows of 16 bytes: the offset in eight hex digits, the bytes in hex (a gap after the
// eighth), and the bytes as ASCII, '.' for the unprintable ones.
std::string HexText(std::span<const uint8_t> bytes);
