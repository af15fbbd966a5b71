#pragma once

#include "foundation/little_endian.h"
#include "scene/matrix.h"

#include <cstdint>
#include <span>

// Three little-endian floats, as the model files store positions, normals and angles.
inline Vector3 ReadVector3(const uint8_t* at)
{
    return {ReadF32(at), ReadF32(at + 4), ReadF32(at + 8)};
}

// Whether [offset, offset + count) lies inside the file.
inline bool Inside(std::span<const uint8_t> file, int64_t offset, uint64_t count)
{
    return offset >= 0 && static_cast<uint64_t>(offset) <= file.size() &&
           count <= file.size() - static_cast<uint64_t>(offset);
}
