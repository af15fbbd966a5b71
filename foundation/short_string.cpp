/*
 * Fills, copies and searches strings whose length stands in a byte before the characters.
 */
#include "foundation/short_string.h"

#include <cstring>

void ShortString::Assign(ShortString& destination, const char* text, uint32_t maximumCount)
{
    // The length must fit its one byte, so 255 is the ceiling whatever the caller allows.
    uint32_t limit = maximumCount < 255 ? maximumCount : 255;
    uint32_t count = 0;
    while (count < limit && text[count] != '\0') {
        destination.characters[count] = text[count];
        ++count;
    }
    destination.length = static_cast<uint8_t>(count);
}

void ShortString::Copy(ShortString& destination, const ShortString& source)
{
    destination.length = source.length;
    std::memcpy(destination.characters, source.characters, source.length);
}

uint32_t ShortString::FindLast(const ShortString& text, char c)
{
    // Positions are one above the index, which leaves 0 free for "not found": '/' in "a/b/c" gives
    // 4.
    for (uint32_t position = text.length; position > 0; --position) {
        if (text.characters[position - 1] == c)
            return position;
    }
    return 0;
}
