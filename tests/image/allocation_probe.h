#pragma once

#include <cstddef>
#include <cstdint>

// Counts the allocations through operator new of at least a given size while it lives: the
// image test program replaces operator new to report them. One probe at a time.
class LargeAllocationProbe {
public:
    explicit LargeAllocationProbe(size_t threshold);
    ~LargeAllocationProbe();
    LargeAllocationProbe(const LargeAllocationProbe&) = delete;
    LargeAllocationProbe& operator=(const LargeAllocationProbe&) = delete;

    uint32_t Count() const;
};
