#pragma once

#include "foundation/load_error.h"

#include <cstdint>

// The largest picture the readers decode: 16 384 x 16 384 pixels, which is 1 GiB as 32-bit
// pixels, and at most 1 GiB of data unpacked on the way (a TTZ payload). Readers check a
// picture against it before they allocate anything for it.
constexpr uint64_t PICTURE_SIDE_BUDGET = 16384;
constexpr uint64_t PICTURE_PIXEL_BUDGET = PICTURE_SIDE_BUDGET * PICTURE_SIDE_BUDGET;
constexpr uint64_t PICTURE_BYTE_BUDGET = uint64_t{1} << 30;

// Whether a picture of these sides fits the budget; when it does not, the user is told which
// file is refused and why, and error says why.
bool PictureFitsBudget(const char* name, uint32_t width, uint32_t height, LoadError& error);
bool PictureFitsBudget(const char* name, uint32_t width, uint32_t height);
// Whether data a reader unpacks before the picture fits the budget, telling the user when not.
bool UnpackedDataFitsBudget(const char* name, uint64_t bytes, LoadError& error);
bool UnpackedDataFitsBudget(const char* name, uint64_t bytes);
