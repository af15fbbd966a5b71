#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What a driver keeps for each open pack file beside the base class's slots, by archive
// index. A slot's value is emptied when its pack file is opened and again when it closes.
template <typename Value>
class SlotValues {
public:
    // The emptied value of a slot whose pack file is being opened.
    Value& Reset(int16_t archive)
    {
        if (values.size() <= static_cast<size_t>(archive))
            values.resize(static_cast<size_t>(archive) + 1);
        values[archive] = Value{};
        return values[archive];
    }

    // Null for an archive index that was never opened.
    Value* Find(int16_t archive) { return IsKnown(archive) ? &values[archive] : nullptr; }
    const Value* Find(int16_t archive) const { return IsKnown(archive) ? &values[archive] : nullptr; }

    void Release(int16_t archive)
    {
        if (Value* value = Find(archive))
            *value = Value{};
    }

private:
    bool IsKnown(int16_t archive) const { return archive >= 0 && static_cast<size_t>(archive) < values.size(); }

    std::vector<Value> values;
};
