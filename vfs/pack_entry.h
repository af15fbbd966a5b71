#pragma once

#include <cstdint>
#include <functional>
#include <string>

// One member of a pack file. Drivers hand these to the FileSystem, which keeps its own
// copy with the name in canonical form.
struct PackEntry {
    int16_t archive = -1;   // the driver's archive index of the pack file holding it
    std::string name;       // path inside the pack file
    uint32_t location = 0;  // driver-defined, usually the byte offset of the data
    uint32_t storedSize = 0; // bytes as stored where the driver compresses
    uint32_t size = 0;      // decoded size; 0 when the driver learns it late
    // Set by the FileSystem: the index of the name as the pack file stores it among the
    // mount's stored names, when that name would leave a folder it is written into; -1 else.
    int32_t storedName = -1;
};

using AddEntryFn = std::function<void(PackEntry&&)>;
