#pragma once

#include <cstdint>
#include <string>

// The list's "Size" column: "%u KB" rounded up to whole KiB up to 1 MiB, else "%u MB"
// rounded down to whole MiB.
std::string SizeText(uint32_t size);
// A count of bytes as the status bar and the tooltips show it: "512 bytes", "16.1 KB",
// "3.4 MB", "1.2 GB".
std::string ByteText(uint64_t bytes);
