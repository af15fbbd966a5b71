#pragma once

#include <cstdint>
#include <string_view>

// A length-prefixed string of at most 255 characters without a terminator.
struct ShortString {
    uint8_t length = 0;
    char characters[255] = {};

    // Copies up to the terminator, at most maximumCount and at most 255 characters.
    static void Assign(ShortString& destination, const char* text, uint32_t maximumCount);
    static void Copy(ShortString& destination, const ShortString& source);
    // 1-based position of the last occurrence of c, 0 when it does not occur.
    static uint32_t FindLast(const ShortString& text, char c);

    std::string_view View() const { return {characters, length}; }
};
