#pragma once

#include "vfs/file_system.h"

#include <memory>
#include <string>

// A file that any thread reads: a real file by its path, or a member of a pack file held
// open, which stays readable after its pack file leaves the mount list.
struct HeldFile {
    std::string realPath;
    std::shared_ptr<const MountSlot> pack;
    uint32_t index = 0;
};

// The member a listing found, held; a real file by its path where member is empty.
HeldFile HoldFile(FileSystem& fileSystem, const std::string& path, const MemberRef& member);

// How comparing two files' bytes came out.
enum class Comparison {
    Same,
    Different,
    Unreadable, // one of them does not read to its end
};

// The bytes of both files, read side by side a chunk at a time (one of them on a thread of
// its own), so that neither is held whole; the comparison stops at the first difference.
Comparison CompareBytes(const HeldFile& a, const HeldFile& b);
