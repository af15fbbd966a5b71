#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The list's "Size" column: "%u KB" rounded up to whole KiB up to 1 MiB, else "%u MB"
// rounded down to whole MiB.
std::string SizeText(uint32_t size);
// The bytes a size text stands for, for sorting: the number times 2^10 when the unit
// begins with 'K', else times 2^20.
uint64_t SizeTextBytes(std::string_view text);
