#pragma once

#include "foundation/load_error.h"
#include "platform/real_file.h"
#include "vfs/pack_entry.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// One open pack file of a driver; its index is the pack file's archive index.
struct ArchiveSlot {
    std::string path;
    platform::RealFile file;
};

// The operations that serve one pack-file format. Drivers know nothing of one another
// or of the mount list; each keeps its own small table of open pack files.
class ArchiveDriver {
public:
    // extension: what Probe looks for at any '.' of a path (".vpk"; ".p" for Gothic 3).
    explicit ArchiveDriver(std::string_view extension);
    virtual ~ArchiveDriver() = default;
    ArchiveDriver(const ArchiveDriver&) = delete;
    ArchiveDriver& operator=(const ArchiveDriver&) = delete;

    bool Init(uint32_t slotCount);
    // True when the path names a pack file of this format; the path accepted last is
    // accepted again without touching the file. A refusal says why in refusal, when given.
    bool Probe(const std::string& path, LoadError* refusal = nullptr);
    // The archive index of the opened pack file, -1 on failure. A directory that could not be
    // read to its end leaves its warning in damage, when given: the members before the fault
    // are kept.
    int16_t Open(const std::string& path, const AddEntryFn& addEntry, LoadError* damage = nullptr);
    void Close(int16_t archive);
    virtual uint32_t EntrySize(PackEntry& entry);
    // Bytes read into buffer (decoded where the format compresses), 0 on failure.
    virtual uint32_t Read(const PackEntry& entry, uint8_t* buffer, uint32_t maximum);
    // Sends the member's bytes (decoded where the format compresses) to the sink in chunks,
    // so that no member needs memory in proportion to its size.
    virtual StreamEnd Stream(const PackEntry& entry, const ChunkSink& sink);
    // Where the member lies and how it decodes, which Read and Stream follow; by default its
    // size in bytes, stored at its location. False for a member that cannot be described so
    // (a driver that reads its own way says false for all).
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
    virtual std::string LinkTarget(const PackEntry& entry);
    void Shutdown();
    // Whether the last '.' of a file name starts this driver's extension, without opening it.
    bool HasOwnExtension(std::string_view fileName) const;
    // Drops the remembered probe, for a file that was replaced on disk.
    void ForgetProbe();

protected:
    // Whether the name may be of this format; by default some '.' starts the extension.
    virtual bool NameMatches(const std::string& path) const;
    // Reads and checks the header (or footer) of a file that Probe opened; a refusal names in
    // refusal the field that is not of this format.
    virtual bool ReadHeader(const platform::RealFile& file, std::vector<uint8_t>& header, LoadError& refusal) = 0;
    // Reads the directory of a file being opened into slot archive; header is what
    // ReadHeader read from this very file. Where the directory stops before its end, the
    // warning of damage says where and why.
    virtual void ReadDirectory(int16_t archive, const platform::RealFile& file, const std::vector<uint8_t>& header,
                               const AddEntryFn& addEntry, LoadError& damage) = 0;
    // Frees what a driver keeps per slot beside the file.
    virtual void ReleaseSlot(int16_t archive);

    // The read of the member's span: a buffer that holds the whole member is filled in one
    // call, a smaller one through the stream. A damaged member gives nothing when
    // damageGivesNothing, else the bytes it gave.
    uint32_t ReadSpan(const PackEntry& entry, uint8_t* buffer, uint32_t maximum, bool damageGivesNothing);
    // The member streamed into the buffer, at most maximum bytes; damage as for ReadSpan.
    uint32_t ReadThroughStream(const PackEntry& entry, uint8_t* buffer, uint32_t maximum, bool damageGivesNothing);
    const platform::RealFile* SlotFile(int16_t archive) const;

    std::vector<ArchiveSlot> slots;
    std::string probedPath;
    std::vector<uint8_t> probedHeader;
    std::string extension;
};
