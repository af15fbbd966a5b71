#pragma once

#include "vfs/file_system.h"
#include "vfs/folder_listing.h"

#include <cstdint>
#include <memory>
#include <string>

// A file a listing found, held so that any thread reads it: a real file by its path, or a
// member of a pack file that stays readable while the mount list changes.
struct HeldFile {
    std::string realPath;
    std::shared_ptr<const MountSlot> pack;
    uint32_t index = 0;
};

// On the path thread: the file a listing found at path (a real file where member is empty),
// its pack file mounted again when it has gone from the list since; an empty hold (no path,
// no pack) when it is there no more.
HeldFile HoldListedFile(FileSystem& fileSystem, const std::string& path, const MemberRef& member);
// On any thread: the whole file in a new buffer, its size in size; null when it cannot be read.
std::unique_ptr<uint8_t[]> ReadHeldFile(const HeldFile& file, uint32_t& size);
