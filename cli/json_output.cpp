/*
 * Stores names of uncertain encoding in JSON without losing bytes, and writes values as single
 * ASCII lines. SetName asks IsValidUtf8 first, because the JSON library throws on writing a string
 * that is not UTF-8.
 */
#include "cli/json_output.h"

#include "foundation/latin1_text.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The range that a continuation byte after the lead byte of a sequence takes: the second
// byte's is narrower for the leads that would otherwise give overlong forms, surrogates or
// code points past U+10FFFF.
struct Utf8Lead {
    unsigned char first;
    unsigned char last;
    int continuations;
    unsigned char secondLow;
    unsigned char secondHigh;
};

// The rows do not overlap. Bytes 0x80 to 0xC1 and 0xF5 to 0xFF are in none of them, so they cannot
// begin a sequence.
constexpr Utf8Lead UTF8_LEADS[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

constexpr unsigned char ASCII_END = 0x80;

bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < ASCII_END) {
            ++i;
            continue;
        }
        const Utf8Lead* lead = nullptr;
        for (const Utf8Lead& row : UTF8_LEADS) {
            if (byte >= row.first && byte <= row.last)
                lead = &row;
        }
        // The sequence must fit in what is left: a final 0xC3 leaves 1 byte for 1 continuation,
        // and 1 <= 1 rejects it, which also keeps the loop below inside the text.
        if (lead == nullptr || text.size() - i <= static_cast<size_t>(lead->continuations))
            return false;
        for (int k = 1; k <= lead->continuations; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            unsigned char low = k == 1 ? lead->secondLow : 0x80;
            unsigned char high = k == 1 ? lead->secondHigh : 0xBF;
            if (next < low || next > high)
                return false;
        }
        i += 1 + lead->continuations;
    }
    return true;
}

} // namespace

void SetName(Json& object, std::string_view key, std::string_view name)
{
    if (IsValidUtf8(name)) {
        object[std::string(key)] = name;
        return;
    }
    object[std::string(key)] = Latin1ToUtf8(name);
    // Read as unsigned so that bytes above 0x7F become positive numbers: "caf" followed by 0xE9
    // gives [99, 97, 102, 233].
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    object[std::string(key) + "_bytes"] = std::vector<uint8_t>(bytes, bytes + name.size());
}

void WriteJson(std::ostream& out, const Json& value)
{
    // The -1 keeps the value on one line, and true asks for the ASCII escapes.
    out << value.dump(-1, ' ', true) << '\n';
}
