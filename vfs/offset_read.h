#pragma once

#include <cstdint>
#include <string>

// What one read of a member at an offset gave.
struct OffsetRead {
    uint32_t count = 0; // bytes placed in the buffer, from the offset on
    // The member cannot be read at the offset the bytes stop at, within the range asked for:
    // count ends where the damage begins, and damage says what it is.
    bool damaged = false;
    std::string damage;
};
