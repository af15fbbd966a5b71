/*
 * Turns a listed item into a hold and later reads its whole content into memory. HoldListedFile
 * runs first and settles the source, a path or a pack with a checked index, so that ReadHeldFile
 * needs no file system and indexes the entries directly. A null buffer means failure, while an
 * empty file gives a one-byte buffer and size 0.
 */
#include "vfs/held_file.h"

#include "platform/real_file.h"

#include <limits>
#include <new>

HeldFile HoldListedFile(FileSystem& fileSystem, const std::string& path, const MemberRef& member)
{
    HeldFile held;
    if (!member) {
        held.realPath = path;
        return held;
    }
    held.pack = fileSystem.MountedPack(*member.pack);
    // EntryOf is called for its effect on the mounts, so MountedPack is asked again once the entry
    // is found.
    if (held.pack == nullptr && fileSystem.EntryOf(member) != nullptr)
        held.pack = fileSystem.MountedPack(*member.pack);
    held.index = member.index;
    // ReadHeldFile does not check the index, so index 5 of 5 entries must be dropped here.
    if (held.pack != nullptr && held.index >= held.pack->entries.size())
        held.pack = nullptr;
    return held;
}

std::unique_ptr<uint8_t[]> ReadHeldFile(const HeldFile& file, uint32_t& size)
{
    size = 0;
    std::unique_ptr<uint8_t[]> bytes;
    if (file.pack != nullptr) {
        const PackEntry& entry = file.pack->entries[file.index];
        // An empty member is an empty file, not a failed read.
        bytes.reset(new (std::nothrow) uint8_t[entry.size == 0 ? 1 : entry.size]);
        if (bytes && entry.size != 0)
            size = file.pack->pack->Read(entry, bytes.get(), entry.size);
        if (!bytes || (entry.size != 0 && size == 0))
            return nullptr;
        return bytes;
    }
    platform::RealFile real;
    if (file.realPath.empty() || !real.Open(file.realPath) || real.Size() > std::numeric_limits<uint32_t>::max())
        return nullptr;
    const auto length = static_cast<uint32_t>(real.Size());
    bytes.reset(new (std::nothrow) uint8_t[length == 0 ? 1 : length]);
    if (!bytes || (length != 0 && !real.ReadExact(0, bytes.get(), length)))
        return nullptr;
    size = length;
    return bytes;
}
