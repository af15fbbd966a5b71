/*
 * Delivers pack members either chunk by chunk to a sink or into a buffer. Span tells where a
 * member lies and how it is coded; Stream hands that to StreamSpan, which picks plain file reads
 * or inflation and compares the CRC. ReadSpan reads or inflates directly where it can and
 * otherwise falls back to ReadThroughStream, which collects the chunks of Stream. A sink that
 * returns false ends the stream early and leaves the CRC uncompared.
 */
#include "vfs/open_pack.h"

#include "vfs/drivers/inflate_stream.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The largest piece of a member held in memory at once while it streams.
constexpr uint64_t STREAM_CHUNK = 256 * 1024;

int WindowBitsOf(MemberCoding coding)
{
    return coding == MemberCoding::RawDeflate ? INFLATE_RAW_DEFLATE : INFLATE_ZLIB_STREAM;
}

} // namespace

// 600000 bytes come as chunks of 262144, 262144 and 75712; a count of 0 never calls the sink and
// is Whole.
StreamEnd StreamFileBytes(const platform::RealFile& file, uint64_t offset, uint64_t count, const ChunkSink& sink)
{
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, STREAM_CHUNK)));
    for (uint64_t done = 0; done < count;) {
        auto wanted = static_cast<uint32_t>(std::min<uint64_t>(count - done, chunk.size()));
        uint32_t got = file.ReadAt(offset + done, chunk.data(), wanted);
        // The bytes of a short read reach the sink before Short is returned, and a sink that stops
        // here gets Whole even then.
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
    // The CRC of a part cannot be compared, so a stopped stream returns as it is. A sink that
    // wants the check must accept the last chunk too.
    if (end != StreamEnd::Whole || stopped || !span.checked)
        return end;
    return crc == span.crc ? StreamEnd::Whole : StreamEnd::Mismatch;
}

OpenPack::OpenPack(platform::RealFile file, std::vector<uint8_t> header)
    : file(std::move(file)), header(std::move(header))
{
}

uint32_t OpenPack::Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum) const
{
    return ReadSpan(entry, buffer, maximum, true);
}

StreamEnd OpenPack::Stream(const PackEntry& entry, const ChunkSink& sink) const
{
    MemberSpan span;
    // Without a span nothing can be streamed, which is a whole result just for an empty member.
    if (!Span(entry, span))
        return entry.size == 0 ? StreamEnd::Whole : StreamEnd::Short;
    return StreamSpan(file, span, sink);
}

// Every entry is taken as stored bytes at its location, with no CRC to compare.
bool OpenPack::Span(const PackEntry& entry, MemberSpan& span) const
{
    span = MemberSpan{entry.location, entry.size, entry.size, MemberCoding::Stored, false, 0};
    return true;
}

std::string OpenPack::Unreadable(const PackEntry&) const
{
    return {};
}

std::vector<std::string> OpenPack::SectionFaults() const
{
    return {};
}

std::optional<std::chrono::local_seconds> OpenPack::Time(const PackEntry&) const
{
    return std::nullopt;
}

std::string OpenPack::LinkTarget(const PackEntry&) const
{
    return {};
}

uint32_t OpenPack::ReadSpan(const PackEntry& entry, uint8_t* buffer, uint32_t maximum, bool damageGivesNothing) const
{
    MemberSpan span;
    if (!Span(entry, span))
        return 0;
    auto room = static_cast<uint32_t>(std::min<uint64_t>(span.size, maximum));
    if (span.coding == MemberCoding::Stored)
        return file.ReadAt(span.offset, buffer, room);
    // Inflating in one go needs room for the whole member. When it fails, the stream fills the
    // buffer again from its start.
    if (room == span.size &&
        InflateInto(file, span.offset, span.storedSize, WindowBitsOf(span.coding), buffer, span.size))
        return room;
    return ReadThroughStream(entry, buffer, maximum, damageGivesNothing);
}

uint32_t OpenPack::ReadThroughStream(const PackEntry& entry, uint8_t* buffer, uint32_t maximum,
                                     bool damageGivesNothing) const
{
    uint32_t room = std::min(entry.size, maximum);
    uint32_t filled = 0;
    StreamEnd end = Stream(entry, [&](const uint8_t* bytes, size_t count) {
        // With room for 100, a chunk of 400 copies 100; once the buffer is full, further chunks
        // copy nothing.
        size_t taken = std::min<size_t>(count, room - filled);
        std::memcpy(buffer + filled, bytes, taken);
        filled += static_cast<uint32_t>(taken);
        // A buffer that holds the whole member lets the stream run to its end and check it.
        return filled < room || room == entry.size;
    });
    // Short does not count as damage here, so the bytes that came are still returned.
    bool damaged = end == StreamEnd::Corrupt || end == StreamEnd::Mismatch;
    return damaged && damageGivesNothing ? 0 : filled;
}
