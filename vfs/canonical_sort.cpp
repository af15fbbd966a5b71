#include "vfs/canonical_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t KEY_BYTES = 8;

// Eight bytes of a name from offset, its first byte highest, so that keys order as the
// bytes do; past its end a name reads as zeros.
struct Keyed {
    uint64_t key;
    uint32_t index;  // of the entry
    uint32_t length; // of its name
};

uint64_t KeyAt(std::string_view name, size_t offset)
{
    uint8_t bytes[KEY_BYTES] = {};
    if (offset < name.size())
        std::memcpy(bytes, name.data() + offset, std::min(KEY_BYTES, name.size() - offset));
    uint64_t key = 0;
    for (uint8_t byte : bytes)
        key = key << 8 | byte;
    return key;
}

// Function objects, so that the sort inlines its comparisons. Ties keep their entries' order,
// so that keying them again walks the entries forwards.
struct KeyedLess {
    bool operator()(const Keyed& a, const Keyed& b) const { return a.key != b.key ? a.key < b.key : a.index < b.index; }
};

// Names of equal keys that all end within the keyed bytes differ at most in trailing bytes
// of zero, so the shorter is the prefix and comes first.
struct EndedLess {
    bool operator()(const Keyed& a, const Keyed& b) const
    {
        return a.length != b.length ? a.length < b.length : a.index < b.index;
    }
};

// Ties are keyed again further on. Their entries lie anywhere, so each entry is fetched
// ahead, and its name once the entry has come.
constexpr size_t ENTRY_AHEAD = 16;
constexpr size_t NAME_AHEAD = 8;

void Rekey(const std::vector<PackEntry>& entries, std::vector<Keyed>& order, size_t begin, size_t end, size_t offset)
{
    for (size_t k = begin; k < end; ++k) {
        if (k + ENTRY_AHEAD < end)
            __builtin_prefetch(&entries[order[k + ENTRY_AHEAD].index]);
        if (k + NAME_AHEAD < end)
            __builtin_prefetch(entries[order[k + NAME_AHEAD].index].name.View().data());
        order[k].key = KeyAt(entries[order[k].index].name, offset);
    }
}

// A range of keyed entries whose names agree before offset.
struct Run {
    size_t begin;
    size_t end;
    size_t offset;
};

// Moves each entry to the position its keyed record has.
void Arrange(std::vector<PackEntry>& entries, std::vector<Keyed>& order)
{
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start].index == start)
            continue;
        PackEntry held = std::move(entries[start]);
        size_t at = start;
        while (order[at].index != start) {
            size_t from = order[at].index;
            entries[at] = std::move(entries[from]);
            order[at].index = static_cast<uint32_t>(at);
            at = from;
        }
        entries[at] = std::move(held);
        order[at].index = static_cast<uint32_t>(at);
    }
}

} // namespace

void SortByCanonicalName(std::vector<PackEntry>& entries)
{
    std::vector<Keyed> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string_view name = entries[i].name;
        order[i] = {KeyAt(name, 0), static_cast<uint32_t>(i), static_cast<uint32_t>(name.size())};
    }
    std::vector<Run> work{{0, order.size(), 0}};
    while (!work.empty()) {
        Run run = work.back();
        work.pop_back();
        auto first = order.begin() + static_cast<std::ptrdiff_t>(run.begin);
        auto last = order.begin() + static_cast<std::ptrdiff_t>(run.end);
        // A run whose names all agree over these bytes too needs no sorting at this offset.
        bool alike = std::all_of(first, last, [&](const Keyed& keyed) { return keyed.key == first->key; });
        if (!alike)
            std::sort(first, last, KeyedLess());
        for (size_t i = run.begin; i < run.end;) {
            size_t j = i + 1;
            bool longer = order[i].length > run.offset + KEY_BYTES;
            for (; j < run.end && order[j].key == order[i].key; ++j)
                longer = longer || order[j].length > run.offset + KEY_BYTES;
            auto tieBegin = order.begin() + static_cast<std::ptrdiff_t>(i);
            auto tieEnd = order.begin() + static_cast<std::ptrdiff_t>(j);
            if (j - i > 1 && longer) {
                Rekey(entries, order, i, j, run.offset + KEY_BYTES);
                work.push_back({i, j, run.offset + KEY_BYTES});
            } else if (j - i > 1) {
                std::sort(tieBegin, tieEnd, EndedLess());
            }
            i = j;
        }
    }
    Arrange(entries, order);
}
