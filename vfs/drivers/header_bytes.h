#pragma once

#include "foundation/load_error.h"
#include "platform/real_file.h"

#include <cstdint>
#include <vector>

// The first size bytes of a pack file, for a driver's ReadHeader; a file too short to hold
// them is refused with its size.
inline bool ReadHeaderBytes(const platform::RealFile& file, uint32_t size, std::vector<uint8_t>& header,
                            LoadError& refusal)
{
    header.resize(size);
    if (file.ReadExact(0, header.data(), size))
        return true;
    uint64_t fileSize = file.Size();
    if (fileSize < size)
        refusal.Refuse(LOAD_DAMAGED, "the file is %llu bytes, shorter than the %u-byte header",
                       static_cast<unsigned long long>(fileSize), size);
    else
        refusal.Refuse(LOAD_MISSING, "the header cannot be read");
    return false;
}
