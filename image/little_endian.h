#pragma once

#include <cstdint>
#include <cstring>

// Little-endian fields of file headers; callers check the bounds first.
inline uint16_t ReadU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

inline uint32_t ReadU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

inline int32_t ReadI32(const uint8_t* at)
{
    return static_cast<int32_t>(ReadU32(at));
}

// Stores the low 16 bits of value.
inline void WriteU16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteU32(uint8_t* at, uint32_t value)
{
    WriteU16(at, value);
    WriteU16(at + 2, value >> 16);
}

// Whether four bytes spell a FourCC code such as "DXT1"; a three-letter code such as "VTF"
// takes its terminating zero as the fourth byte.
inline bool IsFourCc(const uint8_t* at, const char* code)
{
    return std::memcmp(at, code, 4) == 0;
}
