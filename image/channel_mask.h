#pragma once

#include <cstdint>

// One channel of a pixel that a header places by a bit mask, as BMP and DDS files do.
struct ChannelMask {
    uint32_t mask = 0;
    uint32_t shift = 0; // the mask's lowest set bit
    uint32_t width = 0; // bits from the lowest set bit to the highest
};

ChannelMask MakeChannelMask(uint32_t mask);
// The channel of a pixel as a value of target bits: a narrower channel repeats its bits into
// the new low bits (5 bits x become (x << 3) | (x >> 2)), a wider one keeps its top bits. An
// empty mask gives 0.
uint32_t WidenChannel(uint32_t pixel, const ChannelMask& channel, uint32_t target);
