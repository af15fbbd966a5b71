/*
 * Replaces the global operator new and delete so that a living LargeAllocationProbe can count big
 * requests. The probe sets a threshold, and the forms of new go through Allocate, which compares
 * the size with it. The memory comes from malloc, so each form of delete hands it to free.
 */
#include "tests/image/allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0 while no probe lives.
std::atomic<size_t> probeThreshold{0};
std::atomic<uint32_t> largeAllocations{0};

void* Allocate(size_t size)
{
    size_t threshold = probeThreshold.load(std::memory_order_relaxed);
    if (threshold != 0 && size >= threshold)
        largeAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new would take for a failure and throw.
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

LargeAllocationProbe::LargeAllocationProbe(size_t threshold)
{
    // The count is cleared before the threshold turns counting on.
    largeAllocations = 0;
    probeThreshold = threshold;
}

LargeAllocationProbe::~LargeAllocationProbe()
{
    probeThreshold = 0;
}

uint32_t LargeAllocationProbe::Count() const
{
    return largeAllocations;
}

void* operator new(size_t size)
{
    if (void* memory = Allocate(size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, size_t) noexcept
{
    std::free(memory);
}
