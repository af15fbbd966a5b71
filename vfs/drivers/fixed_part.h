#pragma once

#include "foundation/load_error.h"
#include "platform/real_file.h"

#include <cstdint>
#include <vector>

// Where a pack file keeps the part of fixed size its driver recognises it by.
enum class PartPlace {
    Start, // a header
    End,   // a footer
};

// Reads the count bytes of a header or footer into part; false, with why in refusal, when the
// file is shorter or cannot be read. what names the part in the texts: "map header".
inline bool ReadFixedPart(const platform::RealFile& file, PartPlace place, uint32_t count, const char* what,
                          std::vector<uint8_t>& part, LoadError& refusal)
{
    uint64_t size = file.Size();
    if (size < count) {
        refusal.Refuse(LOAD_DAMAGED, "the file is %llu bytes, shorter than the %u-byte %s",
                       static_cast<unsigned long long>(size), count, what);
        return false;
    }
    part.resize(count);
    if (!file.ReadExact(place == PartPlace::Start ? 0 : size - count, part.data(), count)) {
        refusal.Refuse(LOAD_MISSING, "the %u-byte %s cannot be read", count, what);
        return false;
    }
    return true;
}
