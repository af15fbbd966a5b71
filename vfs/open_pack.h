#pragma once

#include "foundation/load_error.h"
#include "platform/real_file.h"
#include "vfs/pack_entry.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Receives a member's bytes in order, a chunk at a time; false stops the read.
using ChunkSink = std::function<bool(const uint8_t* bytes, size_t count)>;

// How a member's bytes came out of a read in order.
enum class StreamEnd {
    Whole,    // every byte was sent, or the sink stopped the read
    Short,    // the bytes end early: the file or the compressed stream ends first
    Corrupt,  // the compressed stream is damaged, or holds more than the member's size
    Mismatch, // every byte was sent, but they differ from what the member's checksum says
};

// Sends count bytes of a file from offset to the sink, a chunk at a time.
StreamEnd StreamFileBytes(const platform::RealFile& file, uint64_t offset, uint64_t count, const ChunkSink& sink);

// How a member's bytes are kept in its pack file.
enum class MemberCoding {
    Stored,
    RawDeflate, // as ZIP archives keep them
    ZlibStream, // with the zlib header and Adler-32
};

// Where a member's bytes lie and how they decode: enough to read it by offset from any open
// handle of its pack file, without its driver.
struct MemberSpan {
    uint64_t offset = 0;
    uint64_t storedSize = 0; // bytes at offset
    uint64_t size = 0;       // bytes once decoded
    MemberCoding coding = MemberCoding::Stored;
    bool checked = false;    // the decoded bytes must have the CRC-32 crc
    uint32_t crc = 0;
};

// Sends the member's decoded bytes to the sink, checked against its CRC-32 where it has one.
StreamEnd StreamSpan(const platform::RealFile& file, const MemberSpan& span, const ChunkSink& sink);

// One open pack file: its own descriptor, the header its format recognised it by, and what
// List learnt of its directory. List runs once, before any read; from then on nothing of it
// changes and every read goes through pread, so that any number of threads read its members
// at once.
class OpenPack {
public:
    OpenPack(platform::RealFile file, std::vector<uint8_t> header);
    virtual ~OpenPack() = default;
    OpenPack(const OpenPack&) = delete;
    OpenPack& operator=(const OpenPack&) = delete;

    // Reads the directory and hands one PackEntry per member to addEntry, its size known.
    // Where the directory stops before its end, the warning of damage says where and why: the
    // members before the fault are kept.
    virtual void List(const AddEntryFn& addEntry, LoadError& damage) = 0;
    // Bytes read into buffer (decoded where the format compresses), 0 on failure.
    virtual uint32_t Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum) const;
    // Sends the member's bytes (decoded where the format compresses) to the sink in chunks,
    // so that no member needs memory in proportion to its size.
    virtual StreamEnd Stream(const PackEntry& entry, const ChunkSink& sink) const;
    // Where the member lies and how it decodes, which Read and Stream follow; by default its
    // size in bytes, stored at its location. False for a member that cannot be described so
    // (a format that reads its own way says false for all).
    virtual bool Span(const PackEntry& entry, MemberSpan& span) const;
    // Why the member cannot be read at all, coded as it is ("it is encrypted, which is not
    // read"); empty for one that can, as every member of most formats.
    virtual std::string Unreadable(const PackEntry& entry) const;
    // When the member last changed, as the wall clock its pack file was made by read (no zone
    // is stored), asked for when shown rather than kept with every member; none for a format
    // that stores no time, as most do.
    virtual std::optional<std::chrono::local_seconds> Time(const PackEntry& entry) const;
    // What a member stored as a symbolic link points to, as its bytes name it (it is read as a
    // file all the same); empty for any other member, as every member of most formats.
    virtual std::string LinkTarget(const PackEntry& entry) const;
    // What the pack file's own checksums of whole sections say beyond its members' checks
    // (Valve VPK's MD5 sections), one line a fault; empty where they hold or there are none.
    virtual std::vector<std::string> SectionFaults() const;

protected:
    const platform::RealFile& File() const { return file; }
    // What the format's ReadHeader read from this very file.
    const std::vector<uint8_t>& Header() const { return header; }
    // The read of the member's span: a buffer that holds the whole member is filled in one
    // call, a smaller one through the stream. A damaged member gives nothing when
    // damageGivesNothing, else the bytes it gave.
    uint32_t ReadSpan(const PackEntry& entry, uint8_t* buffer, uint32_t maximum, bool damageGivesNothing) const;
    // The member streamed into the buffer, at most maximum bytes; damage as for ReadSpan.
    uint32_t ReadThroughStream(const PackEntry& entry, uint8_t* buffer, uint32_t maximum,
                               bool damageGivesNothing) const;

private:
    platform::RealFile file;
    std::vector<uint8_t> header;
};
