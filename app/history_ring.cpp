/*
 * Keeps the entries in a fixed array, where next is the slot to write and start the oldest entry.
 * Since start equals next both when empty and when full, the full flag tells the two apart.
 */
#include "app/history_ring.h"

#include <algorithm>

namespace {

const std::string NO_ENTRY;

} // namespace

void HistoryRing::Push(std::string path)
{
    items[next] = std::move(path);
    next = (next + 1) % CAPACITY;
    if (full)
        start = next;
    else if (next == start)
        full = true;
}

void HistoryRing::Drop(uint32_t n)
{
    for (uint32_t count = std::min(n, Size()); count > 0; --count) {
        next = (next + CAPACITY - 1) % CAPACITY;
        items[next].clear();
    }
    full = false;
}

uint32_t HistoryRing::Size() const
{
    if (start != next)
        return (next + CAPACITY - start) % CAPACITY;
    return full ? CAPACITY : 0;
}

const std::string& HistoryRing::Get(uint32_t k) const
{
    if (k >= Size())
        return NO_ENTRY;
    // Adding CAPACITY keeps the unsigned sum from wrapping: with next 0, k 0 reads slot 63.
    return items[(next + CAPACITY - 1 - k) % CAPACITY];
}

void HistoryRing::Release()
{
    Drop(CAPACITY);
    start = 0;
    next = 0;
}
