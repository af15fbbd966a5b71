#pragma once

#include "foundation/load_error.h"
#include "platform/real_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A directory of count records of recordSize bytes at offset, read in one piece. A directory
// that runs past the end of the file keeps the whole records that lie in it, and damage says
// how many of how many; a count larger than the file can hold costs no more than the file.
std::vector<uint8_t> ReadRecordTable(const platform::RealFile& file, uint64_t offset, uint64_t count,
                                     uint32_t recordSize, LoadError& damage);

// The name in a fixed-size field, up to its first zero byte.
inline std::string_view FixedName(const uint8_t* field, size_t length)
{
    const auto* text = reinterpret_cast<const char*>(field);
    size_t end = 0;
    while (end < length && text[end] != '\0')
        ++end;
    return {text, end};
}
