/*
 * Rewrites a name byte by byte: bytes in the table become a backslash and a letter, other control
 * bytes a backslash and three octal digits, and the rest pass through. Escaping the backslash
 * itself keeps a real one apart from an escape.
 */
#include "cli/shown_name.h"

#include <cstdio>

namespace {

struct NamedEscape {
    char byte;
    char letter;
};

constexpr NamedEscape NAMED_ESCAPES[] = {
    {'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\v', 'v'}, {'\f', 'f'}, {'\r', 'r'}, {'\\', '\\'},
};

constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE = 0x7F;

} // namespace

std::string ShownName(std::string_view name)
{
    std::string shown;
    shown.reserve(name.size());
    for (char c : name) {
        // Where char is signed, UTF-8 bytes would be negative and fall below FIRST_PRINTABLE
        // without this cast.
        auto byte = static_cast<unsigned char>(c);
        const NamedEscape* named = nullptr;
        for (const NamedEscape& escape : NAMED_ESCAPES) {
            if (escape.byte == c)
                named = &escape;
        }
        if (named != nullptr) {
            shown += '\\';
            shown += named->letter;
        } else if (byte < FIRST_PRINTABLE || byte == DELETE) {
            // Backslash, three digits and the terminator; the largest byte that gets here, 0x7F,
            // gives "\177".
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            shown += octal;
        } else {
            shown += c;
        }
    }
    return shown;
}
