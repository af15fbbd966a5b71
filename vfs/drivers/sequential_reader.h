#pragma once

#include "platform/real_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Reads a file front to back through a window, so that a directory of many small records
// costs a few large reads instead of one system call per field.
class SequentialReader {
public:
    SequentialReader(const platform::RealFile& file, uint64_t position);

    // Exactly count bytes from the position, which moves past them; false (and the
    // position unchanged) when the file ends first.
    bool Read(void* out, size_t count);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadU64(uint64_t& value);
    // A string ended by a zero byte, which is passed; false (the position unchanged) when the
    // file ends first or more than longest characters come before it.
    bool ReadString(std::string& text, size_t longest);
    bool Skip(uint64_t count);
    uint64_t Position() const { return position; }
    uint64_t FileSize() const { return fileSize; }
    uint64_t Remaining() const { return position < fileSize ? fileSize - position : 0; }

private:
    bool Fill(size_t count);

    const platform::RealFile& file;
    uint64_t fileSize;
    uint64_t position;
    std::vector<uint8_t> window;
    uint64_t windowStart = 0;
};
