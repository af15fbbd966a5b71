#pragma once

#include <cstdint>

// A run-length packet gives at most this many pixels.
constexpr uint32_t TGA_LARGEST_PACKET = 128;

// A Targa file's stored pixels in file order, plain or unpacked from run-length packets. A
// packet may run on into the next row; pixels past the picture's last one are never asked for.
class TgaPixelSource {
public:
    TgaPixelSource(const uint8_t* pixels, const uint8_t* fileEnd, uint32_t bytesPerPixel, bool packed)
        : at(pixels), end(fileEnd), pixelBytes(bytesPerPixel), runLength(packed)
    {
    }

    // Fills count pixels; false when the bytes end first.
    bool Read(uint8_t* out, uint32_t count);

private:
    bool StartPacket(uint32_t count);

    const uint8_t* at;
    const uint8_t* end;
    uint32_t pixelBytes;
    bool runLength;
    uint32_t left = 0;                  // pixels of the current packet still to give
    const uint8_t* repeated = nullptr; // the pixel a repeat packet gives, null for literal pixels
};
