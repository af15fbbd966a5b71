#pragma once

#include <cstdint>

// The fields of a VTF header of major version 7, by their byte offsets from its start, for
// the reader and for whoever finds or rewrites a file's surfaces.
constexpr uint32_t VTF_MAJOR_VERSION = 7;
constexpr uint32_t VTF_HEADER_FIELDS = 64;
constexpr uint32_t VTF_MAJOR_OFFSET = 4;
constexpr uint32_t VTF_MINOR_OFFSET = 8;
constexpr uint32_t VTF_HEADER_SIZE_OFFSET = 12;
constexpr uint32_t VTF_WIDTH_OFFSET = 16;
constexpr uint32_t VTF_HEIGHT_OFFSET = 18;
constexpr uint32_t VTF_FLAGS_OFFSET = 20;
constexpr uint32_t VTF_FRAMES_OFFSET = 24;
constexpr uint32_t VTF_FIRST_FRAME_OFFSET = 26;
constexpr uint32_t VTF_FORMAT_OFFSET = 52;
constexpr uint32_t VTF_MIP_COUNT_OFFSET = 56;
constexpr uint32_t VTF_LOW_FORMAT_OFFSET = 57;
constexpr uint32_t VTF_LOW_WIDTH_OFFSET = 61;
constexpr uint32_t VTF_LOW_HEIGHT_OFFSET = 62;
constexpr uint32_t VTF_DEPTH_OFFSET = 63;
constexpr uint32_t VTF_NO_LOW_RESOLUTION = 0xFFFFFFFFu;
// A cube map holds six faces a frame; before minor version 5 a sphere map is a seventh,
// unless the first frame is 0xFFFF.
constexpr uint32_t VTF_FLAG_ENVIRONMENT_MAP = 0x4000;
constexpr uint32_t VTF_CUBE_FACES = 6;
constexpr uint32_t VTF_SPHERE_MAP_BEFORE_MINOR = 5;
constexpr uint16_t VTF_NO_SPHERE_MAP_FRAME = 0xFFFF;
// Depth slices begin with minor version 2.
constexpr uint32_t VTF_DEPTH_FROM_MINOR = 2;
