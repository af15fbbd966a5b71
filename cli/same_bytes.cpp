/*
 * Compares two files by streaming both at once. A second thread pushes the first file's chunks
 * into a short ChunkQueue, while the calling thread streams the second file and checks its bytes
 * against what it pops. Either side may wait for the other, so the end of the first file and the
 * stop after a difference are both signalled through the queue.
 */
#include "cli/same_bytes.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How many chunks of the first file wait for the second at most.
constexpr size_t CHUNKS_AHEAD = 4;

bool StreamHeld(const HeldFile& file, const ChunkSink& sink)
{
    if (file.pack == nullptr) {
        platform::RealFile real;
        return real.Open(file.realPath) && StreamFileBytes(real, 0, real.Size(), sink) == StreamEnd::Whole;
    }
    if (file.index >= file.pack->entries.size())
        return false;
    const PackEntry& entry = file.pack->entries[file.index];
    uint64_t sent = 0;
    StreamEnd end = file.pack->pack->Stream(entry, [&](const uint8_t* bytes, size_t count) {
        sent += count;
        return sink(bytes, count);
    });
    // A stream may end normally and still fall short, so the pack file's own complaint and the
    // byte count are checked too.
    return end == StreamEnd::Whole && file.pack->pack->Unreadable(entry).empty() && sent >= entry.size;
}

// The first file's chunks on their way to the reader of the second.
class ChunkQueue {
public:
    bool Push(const uint8_t* bytes, size_t count)
    {
        std::unique_lock lock(mutex);
        // Stop also wakes a pusher held by a full queue, so that it leaves when nobody pops any
        // more.
        changed.wait(lock, [this] { return chunks.size() < CHUNKS_AHEAD || stopped; });
        if (stopped)
            return false;
        chunks.emplace_back(bytes, bytes + count);
        changed.notify_all();
        return true;
    }
    void End(bool whole)
    {
        std::lock_guard lock(mutex);
        ended = true;
        readWhole = whole;
        changed.notify_all();
    }
    // The next chunk; false once the first file has none left.
    bool Pop(std::vector<uint8_t>& chunk)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !chunks.empty() || ended; });
        // Chunks queued before End are still handed out; only an empty queue means the end.
        if (chunks.empty())
            return false;
        chunk = std::move(chunks.front());
        chunks.pop_front();
        changed.notify_all();
        return true;
    }
    // Whether the first file read to its end, once it has.
    bool WaitForEnd()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return ended; });
        return readWhole;
    }
    void Stop()
    {
        std::lock_guard lock(mutex);
        stopped = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<uint8_t>> chunks;
    bool ended = false;
    bool readWhole = false;
    bool stopped = false;
};

} // namespace


Comparison CompareBytes(const HeldFile& a, const HeldFile& b)
{
    ChunkQueue queue;
    // Declared after queue, so the thread is joined before the queue it uses is destroyed.
    std::jthread first([&] { queue.End(StreamHeld(a, [&](const uint8_t* bytes, size_t count) {
        return queue.Push(bytes, count);
    })); });
    std::vector<uint8_t> pending;
    size_t used = 0;
    bool different = false;
    bool secondWhole = StreamHeld(b, [&](const uint8_t* bytes, size_t count) {
        while (count > 0 && !different) {
            // The two streams cut their chunks independently: with 6 bytes pending and 10
            // arriving, 6 are compared, the next chunk is popped and the other 4 are compared with
            // its start.
            if (used == pending.size()) {
                used = 0;
                different = !queue.Pop(pending);
                continue;
            }
            size_t step = std::min(count, pending.size() - used);
            different = std::memcmp(bytes, pending.data() + used, step) != 0;
            bytes += step;
            count -= step;
            used += step;
        }
        return !different;
    });
    // The first file may hold bytes past the end of the second.
    std::vector<uint8_t> rest;
    different = different || used < pending.size() || (secondWhole && queue.Pop(rest));
    // Must come before WaitForEnd: the other thread may be blocked in Push on a full queue and
    // would never reach End.
    queue.Stop();
    bool firstWhole = queue.WaitForEnd();
    if (different)
        return Comparison::Different;
    return firstWhole && secondWhole ? Comparison::Same : Comparison::Unreadable;
}
