/*
 * Measures a channel's bit mask once as shift and width, then uses these to take the channel out
 * of pixels and scale it to another number of bits.
 */
#include "image/channel_mask.h"

#include <bit>

ChannelMask MakeChannelMask(uint32_t mask)
{
    // Without this return the width would wrap below zero.
    if (mask == 0)
        return {};
    // 0xF800 gives shift 11 and width 5.
    uint32_t shift = static_cast<uint32_t>(std::countr_zero(mask));
    return {mask, shift, 32 - static_cast<uint32_t>(std::countl_zero(mask)) - shift};
}

uint32_t WidenChannel(uint32_t pixel, const ChannelMask& channel, uint32_t target)
{
    if (channel.width == 0)
        return 0;
    uint64_t value = (pixel & channel.mask) >> channel.shift;
    uint64_t repeated = value;
    uint32_t bits = channel.width;
    while (bits < target) {
        // A 5-bit 21 wanted as 8 bits repeats to the 10-bit 693, which loses its low 2 bits and
        // gives 173.
        repeated = repeated << channel.width | value;
        bits += channel.width;
    }
    return static_cast<uint32_t>(repeated >> (bits - target));
}
