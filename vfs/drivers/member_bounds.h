#pragma once

#include "foundation/load_error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The most that deflate expands: 258 bytes from two bits. A compressed member claiming more
// than this many times its stored bytes is damaged, and the bound caps what a read allocates.
constexpr uint64_t DEFLATE_LARGEST_RATIO = 1032;

// Member paths live in buffers of 260 characters, the terminator included.
constexpr size_t MEMBER_LONGEST_PATH = 259;

// How many of a file's bytes lie at and after offset.
inline uint64_t BytesFrom(uint64_t offset, uint64_t fileSize)
{
    return offset < fileSize ? fileSize - offset : 0;
}

// A size read from a directory, cut so that a member reaching past the end of the file is
// as long as the bytes that exist.
inline uint32_t SizeInFile(uint64_t offset, uint32_t claimed, uint64_t fileSize)
{
    return static_cast<uint32_t>(std::min<uint64_t>(claimed, BytesFrom(offset, fileSize)));
}

// SizeInFile for a member of a directory; one reaching past the end of the file is named in
// the warning of damage.
inline uint32_t MemberSizeInFile(std::string_view name, uint64_t offset, uint32_t claimed, uint64_t fileSize,
                                 LoadError& damage)
{
    if (claimed > BytesFrom(offset, fileSize))
        damage.Warn("the member %.*s (%u bytes at offset %llu) runs past the end of the file (%llu bytes)",
                    static_cast<int>(name.size()), name.data(), claimed, static_cast<unsigned long long>(offset),
                    static_cast<unsigned long long>(fileSize));
    return SizeInFile(offset, claimed, fileSize);
}
