#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A growable array of owned items; slots past count are empty.
template <typename T>
class PtrArray {
public:
    using Item = std::unique_ptr<T>;

    void Init()
    {
        items.clear();
        growthStep = 0;
        capacity = 0;
        count = 0;
    }

    bool SetGrowthStep(int32_t step)
    {
        growthStep = step;
        return true;
    }

    bool Resize(uint32_t n)
    {
        if (n == capacity)
            return true;
        if (n < count)
            count = n;
        items.resize(n);
        capacity = n;
        return true;
    }

    void Clear()
    {
        Resize(0);
        items.shrink_to_fit();
        growthStep = 0;
    }

    // A full array with no growth step grows by one slot, so nothing appended is lost.
    void Append(Item item)
    {
        if (count == capacity)
            Resize(capacity + (growthStep > 0 ? static_cast<uint32_t>(growthStep) : 1u));
        items[count++] = std::move(item);
    }

    std::vector<Item> items;
    int32_t growthStep = 0;
    uint32_t capacity = 0;
    uint32_t count = 0;
};
