/*
 * Turns a pack file on disk into an open slot and hands out its members' bytes, leaving the
 * format's own details to virtual methods. Probe accepts a path and remembers its header, Open
 * passes that header to ReadDirectory and files the handle in a slot, and the slot's index then
 * leads each read back to the handle through SlotFile. Read and Stream both ask Span where a
 * member lies and how it is coded. Init must come first, since without slots Open finds no room.
 */
#include "vfs/archive_driver.h"

#include "platform/real_path.h"
#include "vfs/drivers/inflate_stream.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The largest piece of a member held in memory at once while it streams.
constexpr uint64_t STREAM_CHUNK = 256 * 1024;

// True when some '.' of the path starts the extension (compared over its length).
bool HasExtensionAtADot(const std::string& path, std::string_view extension)
{
    // With the extension ".p", "data.p01" matches; with ".vpk", "pack.vpk.bak" does too, because
    // earlier dots are tried after the last one fails.
    for (size_t i = path.size(); i-- > 0;) {
        if (path[i] == '.' && path.size() - i >= extension.size() &&
            platform::EqualsIgnoreCase(std::string_view(path).substr(i, extension.size()), extension))
            return true;
    }
    return false;
}

int WindowBitsOf(MemberCoding coding)
{
    // Stored must be handled before calling this, as anything but RawDeflate is taken for a zlib
    // stream.
    return coding == MemberCoding::RawDeflate ? INFLATE_RAW_DEFLATE : INFLATE_ZLIB_STREAM;
}

} // namespace

StreamEnd StreamFileBytes(const platform::RealFile& file, uint64_t offset, uint64_t count, const ChunkSink& sink)
{
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, STREAM_CHUNK)));
    for (uint64_t done = 0; done < count;) {
        auto wanted = static_cast<uint32_t>(std::min<uint64_t>(count - done, chunk.size()));
        uint32_t got = file.ReadAt(offset + done, chunk.data(), wanted);
        // The bytes of a short read still reach the sink before Short is returned. A count of 600
        // KiB goes out as 256, 256 and 88 KiB.
        if (got > 0 && !sink(chunk.data(), got))
            return StreamEnd::Whole;
        if (got < wanted)
            return StreamEnd::Short;
        done += got;
    }
    return StreamEnd::Whole;
}

StreamEnd StreamSpan(const platform::RealFile& file, const MemberSpan& span, const ChunkSink& sink)
{
    uint32_t crc = 0;
    // A sink that stops also ends in Whole, so this flag is what tells a partial CRC from a
    // complete one; without it an early stop would look like a Mismatch.
    bool stopped = false;
    ChunkSink checked = [&](const uint8_t* bytes, size_t count) {
        if (span.checked)
            crc = libdeflate_crc32(crc, bytes, count);
        stopped = !sink(bytes, count);
        return !stopped;
    };
    StreamEnd end = span.coding == MemberCoding::Stored
                        ? StreamFileBytes(file, span.offset, span.size, checked)
                        : InflateToSink(file, span.offset, span.storedSize, WindowBitsOf(span.coding), span.size,
                                        checked);
    if (end != StreamEnd::Whole || stopped || !span.checked)
        return end;
    return crc == span.crc ? StreamEnd::Whole : StreamEnd::Mismatch;
}

ArchiveDriver::ArchiveDriver(std::string_view extension) : extension(extension) {}

bool ArchiveDriver::Init(uint32_t slotCount)
{
    slots.clear();
    slots.resize(slotCount);
    probedPath.clear();
    probedHeader.clear();
    return true;
}

bool ArchiveDriver::Probe(const std::string& path, LoadError* refusal)
{
    // Only the path is compared, so a file replaced on disk keeps its old header until
    // ForgetProbe.
    if (!probedPath.empty() && path == probedPath)
        return true;
    LoadError unused;
    LoadError& said = refusal != nullptr ? *refusal : unused;
    if (!NameMatches(path)) {
        said.Refuse(LOAD_NOT_RECOGNISED, "files of this name are not read as this format");
        return false;
    }
    platform::RealFile file;
    if (!file.Open(path)) {
        said.Refuse(LOAD_MISSING, "the file cannot be read");
        return false;
    }
    std::vector<uint8_t> header;
    if (!ReadHeader(file, header, said))
        return false;
    // Path and header change together and only on success; a refused path leaves the last accepted
    // pair intact.
    probedPath = path;
    probedHeader = std::move(header);
    return true;
}

bool ArchiveDriver::NameMatches(const std::string& path) const
{
    return HasExtensionAtADot(path, extension);
}

int16_t ArchiveDriver::Open(const std::string& path, const AddEntryFn& addEntry, LoadError* damage)
{
    if (!Probe(path))
        return -1;
    int16_t freeSlot = -1;
    // The search goes on past a free slot because the path may be open in a later one. That index
    // is then returned without calling addEntry again.
    for (size_t i = 0; i < slots.size(); ++i) {
        const ArchiveSlot& slot = slots[i];
        if (slot.file.IsOpen()) {
            if (slot.path == path)
                return static_cast<int16_t>(i);
        } else if (freeSlot < 0) {
            freeSlot = static_cast<int16_t>(i);
        }
    }
    if (freeSlot < 0)
        return -1;
    platform::RealFile file;
    if (!file.Open(path))
        return -1;
    LoadError unused;
    // The slot is not filled yet, so SlotFile gives null for it here and ReadDirectory must use
    // the file it is passed. Damage does not fail the open.
    ReadDirectory(freeSlot, file, probedHeader, addEntry, damage != nullptr ? *damage : unused);
    slots[freeSlot].path = path;
    slots[freeSlot].file = std::move(file);
    return freeSlot;
}

void ArchiveDriver::Close(int16_t archive)
{
    if (archive < 0 || static_cast<size_t>(archive) >= slots.size())
        return;
    slots[archive].file.Close();
    slots[archive].path.clear();
    // Runs after the file is closed, and also for a slot that was already closed, so an override
    // must bear both.
    ReleaseSlot(archive);
}

void ArchiveDriver::ReleaseSlot(int16_t) {}

uint32_t ArchiveDriver::EntrySize(PackEntry& entry)
{
    return entry.size;
}

uint32_t ArchiveDriver::Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum)
{
    return ReadSpan(entry, buffer, maximum, true);
}

StreamEnd ArchiveDriver::Stream(const PackEntry& entry, const ChunkSink& sink)
{
    const platform::RealFile* file = SlotFile(entry.archive);
    MemberSpan span;
    if (file == nullptr || !Span(entry, span))
        return entry.size == 0 ? StreamEnd::Whole : StreamEnd::Short;
    return StreamSpan(*file, span, sink);
}

bool ArchiveDriver::Span(const PackEntry& entry, MemberSpan& span) const
{
    span = MemberSpan{entry.location, entry.size, entry.size, MemberCoding::Stored, false, 0};
    return true;
}

std::string ArchiveDriver::Unreadable(const PackEntry&) const
{
    return {};
}

std::optional<std::chrono::local_seconds> ArchiveDriver::Time(const PackEntry&) const
{
    return std::nullopt;
}

std::string ArchiveDriver::LinkTarget(const PackEntry&)
{
    return {};
}

uint32_t ArchiveDriver::ReadSpan(const PackEntry& entry, uint8_t* buffer, uint32_t maximum, bool damageGivesNothing)
{
    const platform::RealFile* file = SlotFile(entry.archive);
    MemberSpan span;
    if (file == nullptr || !Span(entry, span))
        return 0;
    // The minimum is taken in 64 bits: a member of 4 GiB cast first would become 0.
    auto room = static_cast<uint32_t>(std::min<uint64_t>(span.size, maximum));
    if (span.coding == MemberCoding::Stored)
        return file->ReadAt(span.offset, buffer, room);
    // If decoding in one call fails, the stream starts again at the front of the buffer and
    // settles how many bytes count.
    if (room == span.size &&
        InflateInto(*file, span.offset, span.storedSize, WindowBitsOf(span.coding), buffer, span.size))
        return room;
    return ReadThroughStream(entry, buffer, maximum, damageGivesNothing);
}

uint32_t ArchiveDriver::ReadThroughStream(const PackEntry& entry, uint8_t* buffer, uint32_t maximum,
                                          bool damageGivesNothing)
{
    uint32_t room = std::min(entry.size, maximum);
    uint32_t filled = 0;
    StreamEnd end = Stream(entry, [&](const uint8_t* bytes, size_t count) {
        size_t taken = std::min<size_t>(count, room - filled);
        std::memcpy(buffer + filled, bytes, taken);
        filled += static_cast<uint32_t>(taken);
        // A buffer that holds the whole member lets the stream run to its end and check it.
        return filled < room || room == entry.size;
    });
    // Short is not damage here: the bytes that came before the end are returned even when
    // damageGivesNothing is set.
    bool damaged = end == StreamEnd::Corrupt || end == StreamEnd::Mismatch;
    return damaged && damageGivesNothing ? 0 : filled;
}

void ArchiveDriver::Shutdown()
{
    // Closing each slot first lets ReleaseSlot free the driver's own data while the index is still
    // valid.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].file.IsOpen())
            Close(static_cast<int16_t>(i));
    }
    slots.clear();
}

bool ArchiveDriver::HasOwnExtension(std::string_view fileName) const
{
    // Separators are searched too, so the dot of a folder is not taken: "mods.vpk/readme" stops at
    // '/' and gives false.
    size_t dot = fileName.find_last_of(".\\/");
    if (dot == std::string_view::npos || fileName[dot] != '.' || fileName.size() - dot < extension.size())
        return false;
    return platform::EqualsIgnoreCase(fileName.substr(dot, extension.size()), extension);
}

void ArchiveDriver::ForgetProbe()
{
    probedPath.clear();
    probedHeader.clear();
}

const platform::RealFile* ArchiveDriver::SlotFile(int16_t archive) const
{
    if (archive < 0 || static_cast<size_t>(archive) >= slots.size() || !slots[archive].file.IsOpen())
        return nullptr;
    // The pointer leads into slots, so it must not be kept past Init or Shutdown.
    return &slots[archive].file;
}
