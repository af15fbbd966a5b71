#pragma once

#include <cstdint>

// The fields of a DDS header, by their byte offsets from the start of the file (the magic
// "DDS " comes first), for the reader and for whoever finds or rewrites a file's surfaces.
constexpr uint32_t DDS_MAGIC_SIZE = 4;
constexpr uint32_t DDS_HEADER_SIZE_OFFSET = 4;
constexpr uint32_t DDS_HEADER_SIZE = 124;
constexpr uint32_t DDS_FLAGS_OFFSET = 8;
constexpr uint32_t DDS_HEIGHT_OFFSET = 12;
constexpr uint32_t DDS_WIDTH_OFFSET = 16;
constexpr uint32_t DDS_MIP_COUNT_OFFSET = 28;
constexpr uint32_t DDS_FORMAT_FLAGS_OFFSET = 80;
constexpr uint32_t DDS_FOURCC_OFFSET = 84;
constexpr uint32_t DDS_BIT_COUNT_OFFSET = 88;
// Red, green, blue and alpha, one 32-bit mask each.
constexpr uint32_t DDS_MASKS_OFFSET = 92;
constexpr uint32_t DDS_CAPS2_OFFSET = 112;
constexpr uint32_t DDS_PIXELS_OFFSET = 128;

// Header flags.
constexpr uint32_t DDS_FLAG_MIP_COUNT = 0x20000;

// Pixel-format flags.
constexpr uint32_t DDS_FLAG_ALPHA_PIXELS = 0x1;
constexpr uint32_t DDS_FLAG_ALPHA = 0x2;
constexpr uint32_t DDS_FLAG_FOURCC = 0x4;
constexpr uint32_t DDS_FLAG_PALETTE = 0x20;
constexpr uint32_t DDS_FLAG_RGB = 0x40;
constexpr uint32_t DDS_FLAG_LUMINANCE = 0x20000;

// Second capability flags.
constexpr uint32_t DDS_CUBE_MAP = 0x200;
constexpr uint32_t DDS_VOLUME = 0x200000;
