/*
 * Serves reads at any decoded offset of a deflate member by resuming inflation near it. Read takes
 * the lock and calls Inflate, which gets an inflater from TakeInflater, runs Advance in a loop,
 * drops the bytes before the offset and lets NotePoint record restart states on the way. An
 * inflater that stops before the member's end is parked for a later read; one that reaches the end
 * goes through EndFault. Faults lower damagedFrom, which cuts this read and later ones short.
 */
#include "vfs/inflate_restarts.h"

#include "vfs/drivers/inflate_stream.h"

#include <zlib.h>

#include <algorithm>

namespace {

// Points lie at least this far apart, and so much farther in a large member that it never
// holds more than RESTART_POINTS_MOST of them.
constexpr uint64_t RESTART_SPACING_LEAST = 1024 * 1024;
constexpr uint64_t RESTART_POINTS_MOST = 64;
constexpr uInt INFLATE_WINDOW_SIZE = 32768;
constexpr size_t RESTART_INPUT_CHUNK = 64 * 1024;
constexpr size_t RESTART_SKIP_CHUNK = 64 * 1024;
// Inflaters kept where reads stopped, for the next read of each of a few readers in turn.
constexpr size_t PARKED_INFLATERS_MOST = 4;
// What zlib allocates for one inflater: its state and its window.
constexpr size_t ZLIB_INFLATER_BYTES = 40 * 1024;

// What inflate tells in data_type after a call with Z_BLOCK.
constexpr int ZLIB_UNUSED_BITS = 7;
constexpr int ZLIB_LAST_BLOCK = 64;
constexpr int ZLIB_BLOCK_EDGE = 128;

constexpr char DAMAGE_CORRUPT[] = "the compressed data is corrupt";
constexpr char DAMAGE_SHORT[] = "the compressed data ends early";
constexpr char DAMAGE_LONG[] = "the compressed data holds more than its size";
constexpr char DAMAGE_MISMATCH[] = "CRC mismatch";

} // namespace

// A default Point is the stream's start: no bits to prime, no window and a CRC of 0.
struct InflateRestarts::Point {
    uint64_t out = 0;
    uint64_t in = 0;     // compressed bytes taken before it
    int bits = 0;        // bits of the byte before in still to be decoded
    uint8_t partial = 0; // that byte
    uint32_t crc = 0;    // of the decoded bytes before out
    std::vector<uint8_t> window;
};

// zlib's state points back at its z_stream, which therefore never moves.
struct InflateRestarts::Inflater {
    Inflater() = default;
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }

    z_stream stream{};
    bool ready = false;
    uint64_t out = 0;
    uint64_t fed = 0;     // compressed bytes handed to the stream
    uint8_t lastFed = 0;  // the byte before the chunk in input
    // Covers the decoded bytes from the member's start even after a restart, as StartAt takes up
    // the point's value.
    uint32_t crc = 0;
    std::vector<uint8_t> input;
};

// A 256 MiB member is spaced at 4 MiB, a 10 MiB one at the least spacing of 1 MiB. The one initial
// point is never removed, so a search from any offset finds a start.
InflateRestarts::InflateRestarts(const platform::RealFile& file, const MemberSpan& span)
    : file(file), span(span), spacing(std::max(RESTART_SPACING_LEAST, span.size / RESTART_POINTS_MOST)),
      points(1), damagedFrom(span.size)
{
}

InflateRestarts::~InflateRestarts() = default;

size_t InflateRestarts::RetainedBytes() const
{
    std::lock_guard lock(guard);
    size_t bytes = skipped.capacity();
    for (const Point& point : points)
        bytes += sizeof point + point.window.capacity();
    for (const std::unique_ptr<Inflater>& inflater : parked)
        bytes += sizeof *inflater + inflater->input.capacity() + ZLIB_INFLATER_BYTES;
    return bytes;
}

std::unique_ptr<InflateRestarts::Inflater> InflateRestarts::StartAt(const Point& point) const
{
    auto inflater = std::make_unique<Inflater>();
    z_stream& stream = inflater->stream;
    // Only the start of a zlib stream has its header; later points lie within the deflate data and
    // resume as raw deflate.
    bool header = point.out == 0 && span.coding == MemberCoding::ZlibStream;
    inflater->ready = inflateInit2(&stream, header ? INFLATE_ZLIB_STREAM : INFLATE_RAW_DEFLATE) == Z_OK;
    if (!inflater->ready)
        return nullptr;
    // Deflate takes bits from the low end of a byte, so the undecoded ones are at the top: with
    // bits 3 and partial 0xB4, the shift by 5 primes the value 5.
    if (point.bits > 0 && inflatePrime(&stream, point.bits, point.partial >> (8 - point.bits)) != Z_OK)
        return nullptr;
    if (!point.window.empty() &&
        inflateSetDictionary(&stream, point.window.data(), static_cast<uInt>(point.window.size())) != Z_OK)
        return nullptr;
    inflater->out = point.out;
    inflater->fed = point.in;
    inflater->lastFed = point.partial;
    inflater->crc = point.crc;
    inflater->input.resize(std::min<uint64_t>(RESTART_INPUT_CHUNK, span.storedSize));
    return inflater;
}

std::unique_ptr<InflateRestarts::Inflater> InflateRestarts::TakeInflater(uint64_t offset)
{
    // upper_bound finds the first point past offset, and the step back gives the last one at or
    // before it; the point at 0 keeps that in range.
    auto point = std::upper_bound(points.begin(), points.end(), offset,
                                  [](uint64_t value, const Point& p) { return value < p.out; }) - 1;
    auto nearest = parked.end();
    for (auto it = parked.begin(); it != parked.end(); ++it) {
        if ((*it)->out <= offset && (nearest == parked.end() || (*it)->out > (*nearest)->out))
            nearest = it;
    }
    // With points at 0 and 4 MiB and a read at 7 MiB, an inflater parked at 6 MiB goes on, while
    // one parked at 3 MiB stays and the point at 4 MiB is used.
    if (nearest == parked.end() || (*nearest)->out < point->out)
        return StartAt(*point);
    std::unique_ptr<Inflater> inflater = std::move(*nearest);
    parked.erase(nearest);
    return inflater;
}

InflateRestarts::Step InflateRestarts::Advance(Inflater& inflater, uint8_t* out, uint32_t room, uint32_t& made)
{
    z_stream& stream = inflater.stream;
    if (stream.avail_in == 0 && inflater.fed < span.storedSize) {
        // The refill overwrites input, so the last byte consumed is saved first; NotePoint needs
        // it when an edge falls before the new chunk's first byte.
        if (stream.next_in != nullptr)
            inflater.lastFed = stream.next_in[-1];
        auto wanted = static_cast<uint32_t>(std::min<uint64_t>(span.storedSize - inflater.fed, inflater.input.size()));
        uint32_t got = file.ReadAt(span.offset + inflater.fed, inflater.input.data(), wanted);
        if (got == 0)
            return Step::Starved;
        inflater.fed += got;
        stream.next_in = inflater.input.data();
        stream.avail_in = got;
    }
    stream.next_out = out;
    stream.avail_out = room;
    // Z_BLOCK stops at block edges, where NotePoint can record a state, so a call may return with
    // room left.
    int result = inflate(&stream, Z_BLOCK);
    made = room - stream.avail_out;
    if (span.checked)
        inflater.crc = static_cast<uint32_t>(crc32(inflater.crc, out, made));
    inflater.out += made;
    if (result == Z_STREAM_END)
        return Step::Ended;
    if (result == Z_OK)
        return Step::Going;
    // No progress was possible: this is final only when no compressed bytes remain, otherwise the
    // next call goes on.
    if (result == Z_BUF_ERROR)
        return stream.avail_in == 0 && inflater.fed == span.storedSize ? Step::Starved : Step::Going;
    return Step::Damaged;
}

void InflateRestarts::NotePoint(const Inflater& inflater)
{
    const z_stream& stream = inflater.stream;
    bool edge = (stream.data_type & ZLIB_BLOCK_EDGE) != 0 && (stream.data_type & ZLIB_LAST_BLOCK) == 0;
    // The distance counts from the last point, so inflating a noted stretch again adds no
    // duplicates and the points stay sorted for TakeInflater.
    if (!edge || inflater.out < points.back().out + spacing)
        return;
    Point point;
    point.out = inflater.out;
    // Input not yet consumed comes off: 65536 fed with 1000 left gives 64536.
    point.in = inflater.fed - stream.avail_in;
    point.bits = stream.data_type & ZLIB_UNUSED_BITS;
    point.partial = stream.next_in > inflater.input.data() ? stream.next_in[-1] : inflater.lastFed;
    point.crc = inflater.crc;
    point.window.resize(INFLATE_WINDOW_SIZE);
    uInt length = INFLATE_WINDOW_SIZE;
    if (inflateGetDictionary(const_cast<z_stream*>(&stream), point.window.data(), &length) != Z_OK)
        return;
    point.window.resize(length);
    point.window.shrink_to_fit();
    points.push_back(std::move(point));
}

// Expects every byte of the member decoded. The spare byte of room lets inflate move on through
// the trailer and shows up a stream that decodes more.
std::string InflateRestarts::EndFault(Inflater& inflater, Step step)
{
    uint8_t beyond[1];
    uint32_t made = 0;
    // Block edges and a stream's trailer take calls that decode nothing.
    while (step == Step::Going && made == 0)
        step = Advance(inflater, beyond, sizeof beyond, made);
    if (made != 0)
        return DAMAGE_LONG;
    if (step != Step::Ended)
        return step == Step::Starved ? DAMAGE_SHORT : DAMAGE_CORRUPT;
    return span.checked && inflater.crc != span.crc ? DAMAGE_MISMATCH : "";
}

// Damage only moves toward the start: after 5000, a report of 7000 is ignored and one of 3000
// replaces it.
void InflateRestarts::MarkDamaged(uint64_t from, std::string why)
{
    if (from >= damagedFrom)
        return;
    damagedFrom = from;
    damage = "damaged from byte " + std::to_string(from) + ": " + std::move(why);
}

void InflateRestarts::Park(std::unique_ptr<Inflater> inflater)
{
    parked.push_back(std::move(inflater));
    if (parked.size() > PARKED_INFLATERS_MOST)
        parked.erase(parked.begin());
}

OffsetRead InflateRestarts::Read(uint64_t offset, uint8_t* buffer, uint32_t count)
{
    std::lock_guard lock(guard);
    OffsetRead read;
    if (offset >= span.size || count == 0)
        return read;
    const uint64_t end = std::min(span.size, offset + count);
    if (offset < damagedFrom)
        read.count = Inflate(offset, end, buffer);
    // A read that ends exactly at damagedFrom is good. With damage at 70, a read from 50 to 90
    // gives 20 bytes and one from 80 gives none.
    if (damagedFrom < end) {
        read.count = static_cast<uint32_t>(std::min<uint64_t>(read.count, damagedFrom > offset ? damagedFrom - offset : 0));
        read.damaged = true;
        read.damage = damage;
    }
    return read;
}

uint32_t InflateRestarts::Inflate(uint64_t offset, uint64_t end, uint8_t* buffer)
{
    std::unique_ptr<Inflater> inflater = TakeInflater(offset);
    if (inflater == nullptr) {
        MarkDamaged(offset, DAMAGE_CORRUPT);
        return 0;
    }
    Step step = Step::Going;
    while (step == Step::Going && inflater->out < end) {
        bool before = inflater->out < offset;
        if (before && skipped.empty())
            skipped.resize(RESTART_SKIP_CHUNK);
        uint8_t* out = before ? skipped.data() : buffer + (inflater->out - offset);
        // While skipping, room stops at offset, so no single call has to write to both the skip
        // buffer and the caller's.
        uint64_t room = before ? std::min<uint64_t>(skipped.size(), offset - inflater->out) : end - inflater->out;
        uint32_t made = 0;
        step = Advance(*inflater, out, static_cast<uint32_t>(room), made);
        if (step == Step::Going)
            NotePoint(*inflater);
    }
    std::string fault;
    if (step == Step::Damaged)
        fault = DAMAGE_CORRUPT;
    else if (step == Step::Starved || inflater->out < end)
        fault = DAMAGE_SHORT;
    else if (end == span.size)
        fault = EndFault(*inflater, step);
    // A fault found past the last byte, at the stream's end or its check, spoils the read that found it.
    if (!fault.empty())
        MarkDamaged(inflater->out < span.size ? inflater->out : offset, fault);
    uint32_t count = inflater->out > offset ? static_cast<uint32_t>(inflater->out - offset) : 0;
    // Only a stream that can still go on is parked; one that faulted, ended or reached the
    // member's end is freed.
    if (fault.empty() && step == Step::Going && end < span.size)
        Park(std::move(inflater));
    return count;
}
