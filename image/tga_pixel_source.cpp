/*
 * Unpacks stored pixels on demand into a caller's buffer. Read loops over packets: when none is
 * left, StartPacket sets the count and, for a repeat packet, the pixel to copy. What a request
 * does not use up stays in the object, so the next call goes on in the middle of a packet.
 */
#include "image/tga_pixel_source.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr uint8_t TGA_PACKET_REPEATS = 0x80;
constexpr uint32_t TGA_PACKET_COUNT_MASK = 0x7F;

} // namespace

bool TgaPixelSource::Read(uint8_t* out, uint32_t count)
{
    while (count > 0) {
        if (left == 0 && !StartPacket(count))
            return false;
        uint32_t taken = std::min(left, count);
        if (repeated != nullptr) {
            for (uint32_t i = 0; i < taken; ++i)
                std::memcpy(out + size_t{i} * pixelBytes, repeated, pixelBytes);
        } else {
            size_t bytes = size_t{taken} * pixelBytes;
            if (static_cast<size_t>(end - at) < bytes)
                return false;
            std::memcpy(out, at, bytes);
            at += bytes;
        }
        out += size_t{taken} * pixelBytes;
        count -= taken;
        left -= taken;
    }
    return true;
}

// Plain pixels are one literal packet as long as the request.
bool TgaPixelSource::StartPacket(uint32_t count)
{
    repeated = nullptr;
    if (!runLength) {
        left = count;
        return true;
    }
    if (at == end)
        return false;
    uint8_t packet = *at++;
    // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x7F announces
    // 128 literal pixels.
    left = (packet & TGA_PACKET_COUNT_MASK) + 1;
    if ((packet & TGA_PACKET_REPEATS) != 0) {
        if (static_cast<size_t>(end - at) < pixelBytes)
            return false;
        repeated = at;
        at += pixelBytes;
    }
    return true;
}
