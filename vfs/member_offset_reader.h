#pragma once

#include "platform/real_file.h"
#include "vfs/file_system.h"
#include "vfs/inflate_restarts.h"
#include "vfs/offset_read.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A member of a mounted pack file read at any offset, from any number of threads, without
// reading it whole: a stored member by reads of its pack file at its place, a compressed one
// through restart points, and one its driver reads its own way through its stream, from its
// start up to the range asked for. The pack file stays readable while this lives.
class MemberOffsetReader {
public:
    MemberOffsetReader(std::shared_ptr<const MountSlot> slot, uint32_t index);

    uint64_t Size() const { return entry.size; }
    OffsetRead Read(uint64_t offset, uint8_t* buffer, uint32_t count);
    // The memory it holds for reads to come beyond its own few fields.
    size_t RetainedBytes() const;

private:
    OffsetRead ReadStored(uint64_t offset, uint8_t* buffer, uint32_t count) const;
    OffsetRead ReadStreamed(uint64_t offset, uint8_t* buffer, uint32_t count) const;

    std::shared_ptr<const MountSlot> slot;
    const PackEntry& entry;
    std::string unreadable;
    bool spanned = false;
    MemberSpan span;
    platform::RealFile file; // a descriptor of its own on the pack file, for spanned members
    std::unique_ptr<InflateRestarts> restarts;
};
