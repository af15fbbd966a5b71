#pragma once

#include <bit>
#include <cstdint>

// Little-endian fields of file headers and records; callers check the bounds first.
inline uint16_t ReadU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

inline uint32_t ReadU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

inline uint64_t ReadU64(const uint8_t* at)
{
    return ReadU32(at) | static_cast<uint64_t>(ReadU32(at + 4)) << 32;
}

inline int32_t ReadI32(const uint8_t* at)
{
    return static_cast<int32_t>(ReadU32(at));
}

// An IEEE 754 single stored as a little-endian 32-bit word.
inline float ReadF32(const uint8_t* at)
{
    return std::bit_cast<float>(ReadU32(at));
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

inline void WriteU64(uint8_t* at, uint64_t value)
{
    WriteU32(at, static_cast<uint32_t>(value));
    WriteU32(at + 4, static_cast<uint32_t>(value >> 32));
}
