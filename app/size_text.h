#pragma once

#include <cstdint>
#include <string>

// The list's "Size" column: "%u KB" rounded up to whole KiB up to 1 MiB, else "%u MB"
// rounded down to whole MiB.
std::string SizeText(uint32_t size);
