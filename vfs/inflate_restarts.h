#pragma once

#include "platform/real_file.h"
#include "vfs/offset_read.h"
#include "vfs/open_pack.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A compressed member read at any offset without decoding it whole. Inflation starts again
// from the nearest point an earlier pass noted (the stream's state at a block edge with the
// 32 KiB window before it, a few dozen points a member at most), or goes on from where an
// earlier read stopped, so that reading the end of a large member holds a few windows and
// never the member. Reads that reach the member's end check that the stream ends there and,
// where the member has one, its CRC-32. Any thread may read; reads of one member take turns.
class InflateRestarts {
public:
    // The file stays open while this reads it.
    InflateRestarts(const platform::RealFile& file, const MemberSpan& span);
    ~InflateRestarts();
    InflateRestarts(const InflateRestarts&) = delete;
    InflateRestarts& operator=(const InflateRestarts&) = delete;

    OffsetRead Read(uint64_t offset, uint8_t* buffer, uint32_t count);
    // The memory its restart points and waiting inflaters hold.
    size_t RetainedBytes() const;

private:
    struct Point;
    struct Inflater;
    // Starved: the compressed bytes, or the pack file, end before the stream does.
    enum class Step { Going, Ended, Starved, Damaged };

    std::unique_ptr<Inflater> TakeInflater(uint64_t offset);
    std::unique_ptr<Inflater> StartAt(const Point& point) const;
    // One inflation into room bytes at out; made says how many came.
    Step Advance(Inflater& inflater, uint8_t* out, uint32_t room, uint32_t& made);
    void NotePoint(const Inflater& inflater);
    // The bytes from offset up to end inflated into buffer; how many came before a fault.
    uint32_t Inflate(uint64_t offset, uint64_t end, uint8_t* buffer);
    // Why the stream, all of whose bytes came, does not end there with its CRC-32 where it
    // has one; empty when it does.
    std::string EndFault(Inflater& inflater, Step step);
    void MarkDamaged(uint64_t from, std::string why);
    void Park(std::unique_ptr<Inflater> inflater);

    const platform::RealFile& file;
    MemberSpan span;
    uint64_t spacing;
    mutable std::mutex guard;
    std::vector<Point> points; // by decoded offset; the first is the stream's start
    std::vector<std::unique_ptr<Inflater>> parked; // stopped where reads ended, oldest first
    std::vector<uint8_t> skipped; // where the bytes before a read's offset go
    uint64_t damagedFrom;         // the member's size while no damage is known
    std::string damage;
};
