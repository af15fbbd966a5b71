/*
 * Reads one pack member at an offset in one of three ways, settled once by the constructor. A
 * member with a span is read from this object's own file, directly if stored and through
 * InflateRestarts if compressed; otherwise each read streams the member from its start. Damaged
 * results carry the count of bytes delivered and the reason.
 */
#include "vfs/member_offset_reader.h"

#include <algorithm>
#include <cstring>

namespace {

OffsetRead Damaged(uint32_t count, std::string why)
{
    return {count, true, std::move(why)};
}

} // namespace

// index must be below the slot's entry count. The parameter slot is moved from at once, hence
// this->slot; entry refers into the slot's entries, which the held pointer keeps alive.
MemberOffsetReader::MemberOffsetReader(std::shared_ptr<const MountSlot> slot, uint32_t index)
    : slot(std::move(slot)), entry(this->slot->entries[index]), unreadable(this->slot->pack->Unreadable(entry))
{
    // When the pack file cannot be opened here, reads still go through ReadStreamed.
    spanned = unreadable.empty() && this->slot->pack->Span(entry, span) && file.Open(this->slot->path);
    if (spanned && span.coding != MemberCoding::Stored)
        restarts = std::make_unique<InflateRestarts>(file, span);
}

size_t MemberOffsetReader::RetainedBytes() const
{
    return restarts != nullptr ? restarts->RetainedBytes() : 0;
}

OffsetRead MemberOffsetReader::Read(uint64_t offset, uint8_t* buffer, uint32_t count)
{
    if (!unreadable.empty())
        return Damaged(0, unreadable);
    if (offset >= entry.size || count == 0)
        return {};
    if (restarts != nullptr)
        return restarts->Read(offset, buffer, count);
    return spanned ? ReadStored(offset, buffer, count) : ReadStreamed(offset, buffer, count);
}

OffsetRead MemberOffsetReader::ReadStored(uint64_t offset, uint8_t* buffer, uint32_t count) const
{
    auto wanted = static_cast<uint32_t>(std::min<uint64_t>(count, span.size - offset));
    uint32_t got = file.ReadAt(span.offset + offset, buffer, wanted);
    if (got < wanted)
        return Damaged(got, "damaged from byte " + std::to_string(offset + got) + ": the pack file ends first");
    return {got, false, {}};
}

OffsetRead MemberOffsetReader::ReadStreamed(uint64_t offset, uint8_t* buffer, uint32_t count) const
{
    const uint64_t end = std::min<uint64_t>(entry.size, offset + count);
    uint64_t position = 0;
    uint32_t filled = 0;
    StreamEnd streamEnd = slot->pack->Stream(entry, [&](const uint8_t* bytes, size_t size) {
        // Finds the overlap of this chunk with the range. For 1000 bytes at 300000 in chunks of
        // 262144, the second chunk gives from 300000 and to 301000, and the copy starts 37856
        // bytes into it.
        uint64_t from = std::max(position, offset);
        uint64_t to = std::min<uint64_t>(position + size, end);
        if (from < to) {
            std::memcpy(buffer + (from - offset), bytes + (from - position), static_cast<size_t>(to - from));
            filled = static_cast<uint32_t>(to - offset);
        }
        position += size;
        // A read of the member's end lets the stream run on and check it.
        return position < end || end == entry.size;
    });
    if (streamEnd == StreamEnd::Whole && offset + filled == end)
        return {filled, false, {}};
    // A mismatch shows once every byte came: the read that reached the end fails.
    if (streamEnd == StreamEnd::Mismatch)
        return Damaged(0, "damaged from byte " + std::to_string(offset) + ": CRC mismatch");
    return Damaged(filled, "damaged from byte " + std::to_string(offset + filled) + ": it cannot be read further");
}
