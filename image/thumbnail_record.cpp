/*
 * Packs a square picture of four-byte pixels into a palette with one index per pixel, and unpacks
 * it again. EncodeThumbnailRecord drops the fourth byte of each pixel, has ColourQuantizer choose
 * the colours, then maps the same pixels through the tree just built, so the two quantizer calls
 * must keep their order. ThumbnailPixels looks each index up.
 */
#include "image/thumbnail_record.h"

#include "image/thumbnail_quantizer.h"

#include <cstring>

namespace {

constexpr uint32_t RECORD_BYTES_PER_PIXEL = 3;
constexpr uint32_t RECORD_OPAQUE = 0xFF000000;

} // namespace

uint32_t EncodeThumbnailRecord(const uint8_t* pixels, uint32_t pitch, ThumbnailRecord& record)
{
    // Blue, green and red of each pixel, rows without gaps; each row starts at the pitch
    // rounded down to whole pixels.
    uint8_t colours[THUMBNAIL_PIXELS * RECORD_BYTES_PER_PIXEL];
    const uint32_t rowStep = pitch & ~3u;
    for (uint32_t y = 0; y < THUMBNAIL_SIDE; ++y) {
        const uint8_t* row = pixels + size_t{y} * rowStep;
        uint8_t* target = colours + size_t{y} * THUMBNAIL_SIDE * RECORD_BYTES_PER_PIXEL;
        for (uint32_t x = 0; x < THUMBNAIL_SIDE; ++x)
            std::memcpy(target + x * RECORD_BYTES_PER_PIXEL, row + x * 4, RECORD_BYTES_PER_PIXEL);
    }
    record = ThumbnailRecord();
    ColourQuantizer quantizer;
    uint32_t found = quantizer.QuantizeColours(colours, THUMBNAIL_PIXELS, RECORD_BYTES_PER_PIXEL, record.palette,
                                               nullptr, THUMBNAIL_COLOURS);
    quantizer.MapToPalette(colours, THUMBNAIL_PIXELS, RECORD_BYTES_PER_PIXEL);
    // The mapping has packed the indices at the front of colours, one byte each; what follows them
    // is left-over colour data.
    std::memcpy(record.indices, colours, THUMBNAIL_PIXELS);
    return found;
}

std::array<uint32_t, THUMBNAIL_PIXELS> ThumbnailPixels(const ThumbnailRecord& record)
{
    std::array<uint32_t, THUMBNAIL_PIXELS> pixels;
    for (uint32_t i = 0; i < THUMBNAIL_PIXELS; ++i) {
        const uint8_t* entry = record.palette + size_t{record.indices[i]} * 3;
        // Palette entries keep blue first, so the bytes 0x10, 0x20, 0x30 give 0xFF302010.
        pixels[i] = RECORD_OPAQUE | uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0];
    }
    return pixels;
}
