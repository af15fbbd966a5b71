/*
 * Draws one procedural landscape and stores it as DDS, BMP, PNG, JPEG and Gothic 3 images. The
 * colour of a point comes from a single function that works in fractions of the side, so pictures
 * and mip levels of different sizes show the same scene. Uncompressed formats take it row by row
 * in a chosen byte layout, block-compressed ones sample two pixels per 4 x 4 block, and the JPEG
 * files one per 8 x 8 block. Each format's function fills fixtures and writes the results, and the
 * entry point runs these functions in turn until one fails.
 */
#include "platform/real_file.h"
#include "tools/fixtures/bmp_writer.h"
#include "tools/fixtures/byte_writer.h"
#include "tools/fixtures/dds_writer.h"
#include "tools/fixtures/g3_image_writer.h"
#include "tools/fixtures/jpeg_writer.h"
#include "tools/fixtures/png_writer.h"
#include "tools/sample/sample_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SAMPLE_SIDE = 64;

// Lives in the unnamed namespace, as the type and packing function of the same names in
// sample_textures_a.cpp do, so the two sets don't clash when linked together.
struct Colour {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

// A sunset over hills: a sky gradient, a sun disc, and alpha fading towards the right.
Colour Landscape(uint32_t x, uint32_t y, uint32_t side)
{
    // Half a pixel is added to sample at pixel centres, which keeps u and v strictly between 0 and
    // 1 at any side.
    double u = (x + 0.5) / side;
    double v = (y + 0.5) / side;
    // The ridge lies between 0.55 and 0.75 of the height. The sun's lower edge is at about 0.35 +
    // 0.11 = 0.46, so the hills don't cut into it.
    double hill = 0.65 + 0.1 * std::sin(u * 9.0);
    // Falls from 253 in the first column to 76 in the last at a side of 64, so no pixel is fully
    // transparent.
    auto alpha = static_cast<uint8_t>(255 - 180 * u);
    if (v > hill)
        return {static_cast<uint8_t>(40 + 60 * u), static_cast<uint8_t>(110 + 80 * (1 - v)), 50, alpha};
    double sunX = u - 0.7;
    double sunY = v - 0.35;
    // Compares squared distances: 0.012 is a radius of about 0.11, or 7 pixels at a side of 64.
    if (sunX * sunX + sunY * sunY < 0.012)
        return {255, 220, 90, alpha};
    return {static_cast<uint8_t>(250 - 120 * v), static_cast<uint8_t>(120 + 60 * v), static_cast<uint8_t>(90 + 150 * v),
            alpha};
}

uint16_t To565(Colour colour)
{
    return static_cast<uint16_t>((colour.r >> 3) << 11 | (colour.g >> 2) << 5 | colour.b >> 3);
}

// Five bits a channel with the top bit set, which 1-5-5-5 formats read as opaque and plain 5-5-5
// ones ignore.
uint16_t To555(Colour colour)
{
    return static_cast<uint16_t>(0x8000 | (colour.r >> 3) << 10 | (colour.g >> 3) << 5 | colour.b >> 3);
}

// The picture's stored bytes, row by row, in one of the layouts below.
enum class Layout { Bgr, Bgra, Rgb, Rgba, Grey, Rgb555, Rgb565 };

// Recomputes the landscape for one row and packs it without any padding; y counts from the top of
// the picture.
std::vector<uint8_t> Row(uint32_t y, uint32_t side, Layout layout)
{
    ByteWriter row;
    for (uint32_t x = 0; x < side; ++x) {
        Colour c = Landscape(x, y, side);
        switch (layout) {
        case Layout::Bgr: row.Append({c.b, c.g, c.r}); break;
        case Layout::Bgra: row.Append({c.b, c.g, c.r, c.a}); break;
        case Layout::Rgb: row.Append({c.r, c.g, c.b}); break;
        case Layout::Rgba: row.Append({c.r, c.g, c.b, c.a}); break;
        // The weights add up to 10, so white stays 255 and the sum can't overflow the byte.
        case Layout::Grey: row.U8(static_cast<uint8_t>((c.r * 3 + c.g * 6 + c.b) / 10)); break;
        case Layout::Rgb555: row.U16(To555(c)); break;
        case Layout::Rgb565: row.U16(To565(c)); break;
        }
    }
    return row.bytes;
}

// Rows stay separate for the BMP and PNG fixtures. With bottomUp the first row returned is y =
// side - 1, the order of a BMP whose height is positive.
std::vector<std::vector<uint8_t>> Rows(uint32_t side, Layout layout, bool bottomUp = false)
{
    std::vector<std::vector<uint8_t>> rows;
    for (uint32_t i = 0; i < side; ++i)
        rows.push_back(Row(bottomUp ? side - 1 - i : i, side, layout));
    return rows;
}

// Puts the rows end to end without padding, so 64 BGR pixels take exactly 192 bytes a row, as the
// uncompressed DDS files below store them.
std::vector<uint8_t> Joined(const std::vector<std::vector<uint8_t>>& rows)
{
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& row : rows)
        bytes.insert(bytes.end(), row.begin(), row.end());
    return bytes;
}

// The 3-bit DXT5 alpha indices of a block, eight interpolated steps from a0 (left) to a1 (right).
void PutAlphaBlock(ByteWriter& out, uint8_t a0, uint8_t a1)
{
    out.U8(a0);
    out.U8(a1);
    uint64_t indices = 0;
    // Indices 0 and 1 are the end points themselves and 2 and 3 the first blends after a0, so the
    // columns run in order from a0 to a1. With 210 and 140 they are 210, 200, 190 and 140. If a0
    // is not the larger, the blends are in fifths instead of sevenths but still lie between the
    // two.
    constexpr uint32_t ROW_INDICES[4] = {0, 2, 3, 1};
    // Sixteen indices of 3 bits fill 48 bits, the first pixel lowest. That is why they are
    // gathered in 64 bits and written as 6 bytes, low byte first.
    for (uint32_t pixel = 0; pixel < 16; ++pixel)
        indices |= uint64_t{ROW_INDICES[pixel % 4]} << (3 * pixel);
    for (uint32_t i = 0; i < 6; ++i)
        out.U8(static_cast<uint8_t>(indices >> (8 * i)));
}

// A four-colour block shading down its rows from the top colour to the bottom one (the larger
// end point comes first, so the rows run the other way when the bottom colour is larger).
void PutColourBlock(ByteWriter& out, Colour top, Colour bottom)
{
    uint16_t c0 = To565(top);
    uint16_t c1 = To565(bottom);
    bool swapped = c0 < c1;
    // The larger end point must come first to get four colours instead of three and black.
    // Swapping them would turn the shading upside down, so the flag selects mirrored row indices
    // below.
    if (swapped)
        std::swap(c0, c1);
    // A flat block gets a second end point one lower to stay in four-colour mode, which may tint
    // it by one step of blue. For black both remain 0, since subtracting would wrap to 0xFFFF.
    if (c0 == c1)
        c1 = static_cast<uint16_t>(c0 == 0 ? 0 : c0 - 1);
    out.U16(c0);
    out.U16(c1);
    // Each byte holds the four 2-bit indices of one row, so a repeated index gives an even row:
    // 0xAA is index 2 four times. After a swap the top colour is end point 1, so the rows start
    // with index 1 and end with index 0.
    if (swapped)
        out.Append({0x55, 0xFF, 0xAA, 0x00});
    else
        out.Append({0x00, 0xAA, 0xFF, 0x55});
}

// A block takes 8 bytes in Dxt1 and 16 in the other two: an alpha and a colour block for Dxt5, two
// alpha-style blocks for Ati2.
enum class Blocks { Dxt1, Dxt5, Ati2 };

// The side must be a multiple of 4; below 4 the loops don't run and the result is empty. A side of
// 64 gives 256 blocks, which is 2048 bytes in Dxt1 and 4096 in the others.
std::vector<uint8_t> BlockLevel(uint32_t side, Blocks kind)
{
    ByteWriter out;
    for (uint32_t by = 0; by < side / 4; ++by) {
        for (uint32_t bx = 0; bx < side / 4; ++bx) {
            // The two samples come from the block's top and bottom rows and become the end points
            // between which it shades.
            Colour first = Landscape(bx * 4 + 1, by * 4, side);
            Colour second = Landscape(bx * 4 + 2, by * 4 + 3, side);
            // Ati2 has no colour block: red and green are each stored like a DXT5 alpha channel,
            // and blue is dropped.
            if (kind == Blocks::Ati2) {
                PutAlphaBlock(out, first.r, second.r);
                PutAlphaBlock(out, first.g, second.g);
                continue;
            }
            if (kind == Blocks::Dxt5)
                PutAlphaBlock(out, first.a, second.a);
            PutColourBlock(out, first, second);
        }
    }
    return out.bytes;
}

bool WriteDdsSamples(const std::string& folder)
{
    struct Sample {
        const char* name;
        const char* fourCc;
        Blocks blocks;
    };
    const Sample blockSamples[] = {
        {"landscape_dxt1.dds", "DXT1", Blocks::Dxt1},
        {"landscape_dxt5.dds", "DXT5", Blocks::Dxt5},
        {"landscape_ati2.dds", "ATI2", Blocks::Ati2},
    };
    for (const Sample& sample : blockSamples) {
        DdsFixture fixture;
        fixture.width = SAMPLE_SIDE;
        fixture.height = SAMPLE_SIDE;
        fixture.fourCc = sample.fourCc;
        fixture.pixels = BlockLevel(SAMPLE_SIDE, sample.blocks);
        if (!WriteSampleFile(folder + sample.name, WriteDds(fixture)))
            return false;
    }
    // The 24 and 32-bit names give the channels from the highest byte down; in little-endian files
    // blue therefore comes first, hence the Bgr and Bgra layouts.
    return WriteSampleFile(folder + "landscape_l8.dds",
                          WriteDds(UncompressedDdsFixture(SAMPLE_SIDE, SAMPLE_SIDE, 8,
                                                          Joined(Rows(SAMPLE_SIDE, Layout::Grey))))) &&
           WriteSampleFile(folder + "landscape_rgb24.dds",
                          WriteDds(UncompressedDdsFixture(SAMPLE_SIDE, SAMPLE_SIDE, 24,
                                                          Joined(Rows(SAMPLE_SIDE, Layout::Bgr))))) &&
           WriteSampleFile(folder + "landscape_argb32.dds",
                          WriteDds(UncompressedDdsFixture(SAMPLE_SIDE, SAMPLE_SIDE, 32,
                                                          Joined(Rows(SAMPLE_SIDE, Layout::Bgra)))));
}

// Palette pictures index a palette of grey steps tinted towards orange.
std::vector<uint32_t> TintedPalette(uint32_t count)
{
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < count; ++i) {
        // Spreads the entries evenly from 0 to 255. The count must be at least 2, or this divides
        // by zero.
        uint32_t level = i * 255 / (count - 1);
        // Packed as 0x00RRGGBB with green at two thirds and blue at one third of red: the last
        // entry, level 255, is 0xFFAA55.
        palette.push_back(level / 3 | (level * 2 / 3) << 8 | level << 16);
    }
    return palette;
}

BmpFixture PaletteBmp(uint16_t bitsPerPixel)
{
    BmpFixture fixture;
    fixture.width = SAMPLE_SIDE;
    fixture.height = SAMPLE_SIDE;
    fixture.bitsPerPixel = bitsPerPixel;
    uint32_t count = 1u << bitsPerPixel;
    fixture.palette = TintedPalette(count);
    // The fixture's height is positive, so the rows are asked for bottom row first.
    for (std::vector<uint8_t>& row : Rows(SAMPLE_SIDE, Layout::Grey, true)) {
        std::vector<uint8_t> indices;
        for (size_t x = 0; x < row.size(); ++x) {
            // Scales the grey to the palette's range: with 16 entries a grey of 200 becomes 200 *
            // 15 / 255 = 11, while with 256 entries it stays as it is.
            uint8_t index = static_cast<uint8_t>(row[x] * (count - 1) / 255);
            // At 4 bits two pixels share a byte, the left one in the high half: an even x starts a
            // new byte and the odd x after it fills the low half. The 64 pixels of a row thus take
            // 32 bytes.
            if (bitsPerPixel == 8)
                indices.push_back(index);
            else if (x % 2 == 0)
                indices.push_back(static_cast<uint8_t>(index << 4));
            else
                indices.back() |= index;
        }
        fixture.rows.push_back(indices);
    }
    return fixture;
}

BmpFixture TrueColourBmp(uint16_t bitsPerPixel, Layout layout, bool bottomUp)
{
    BmpFixture fixture;
    fixture.width = SAMPLE_SIDE;
    // A negative BMP height marks the rows as stored top down, so the sign and the row order must
    // both follow bottomUp.
    fixture.height = bottomUp ? static_cast<int32_t>(SAMPLE_SIDE) : -static_cast<int32_t>(SAMPLE_SIDE);
    fixture.bitsPerPixel = bitsPerPixel;
    fixture.rows = Rows(SAMPLE_SIDE, layout, bottomUp);
    return fixture;
}

bool WriteBmpSamples(const std::string& folder)
{
    BmpFixture masked565 = TrueColourBmp(16, Layout::Rgb565, true);
    // Compression 3 is BI_BITFIELDS, where masks tell which bits hold red, green and blue. A
    // 16-bit BMP without masks is read as 5-5-5, so the 5-6-5 picture depends on them.
    masked565.compression = 3;
    masked565.masks = {0xF800, 0x07E0, 0x001F};
    BmpFixture masked32 = TrueColourBmp(32, Layout::Bgra, false);
    masked32.compression = 3;
    // 124 bytes is the size of BITMAPV5HEADER, which has fields of its own for the masks.
    masked32.headerSize = 124;
    masked32.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    return WriteSampleFile(folder + "landscape_palette4.bmp", WriteBmp(PaletteBmp(4))) &&
           WriteSampleFile(folder + "landscape_palette8.bmp", WriteBmp(PaletteBmp(8))) &&
           WriteSampleFile(folder + "landscape_rgb555.bmp", WriteBmp(TrueColourBmp(16, Layout::Rgb555, true))) &&
           WriteSampleFile(folder + "landscape_rgb565.bmp", WriteBmp(masked565)) &&
           WriteSampleFile(folder + "landscape_rgb24.bmp", WriteBmp(TrueColourBmp(24, Layout::Bgr, true))) &&
           WriteSampleFile(folder + "landscape_top_down32.bmp", WriteBmp(TrueColourBmp(32, Layout::Bgra, false))) &&
           WriteSampleFile(folder + "landscape_masks32.bmp", WriteBmp(masked32));
}

bool WritePngSamples(const std::string& folder)
{
    struct Sample {
        const char* name;
        uint8_t colourType;
        Layout layout;
    };
    const Sample samples[] = {
        {"landscape_rgb.png", PNG_FIXTURE_RGB, Layout::Rgb},
        {"landscape_rgba.png", PNG_FIXTURE_RGBA, Layout::Rgba},
        {"landscape_grey.png", PNG_FIXTURE_GREY, Layout::Grey},
        // Shown as grey levels: the palette's colours are not looked up.
        {"landscape_palette.png", PNG_FIXTURE_PALETTE, Layout::Grey},
    };
    for (const Sample& sample : samples) {
        PngFixture fixture;
        fixture.width = SAMPLE_SIDE;
        fixture.height = SAMPLE_SIDE;
        fixture.colourType = sample.colourType;
        fixture.rows = Rows(SAMPLE_SIDE, sample.layout);
        // All 256 entries are filled, so any grey byte of the rows is a valid index; 200, for
        // example, points at the colour 200, 55, 128.
        if (sample.colourType == PNG_FIXTURE_PALETTE) {
            for (uint32_t i = 0; i < 256; ++i)
                fixture.palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 128});
        }
        if (!WriteSampleFile(folder + sample.name, WritePng(fixture)))
            return false;
    }
    return true;
}

// Flat 8 x 8 blocks of the landscape, RGB and CMYK (with full K, so it shows the same colours).
bool WriteJpegSamples(const std::string& folder)
{
    for (uint32_t components : {3u, 4u}) {
        JpegFixture fixture;
        fixture.width = SAMPLE_SIDE;
        fixture.height = SAMPLE_SIDE;
        fixture.components = components;
        for (uint32_t by = 0; by < SAMPLE_SIDE / 8; ++by) {
            for (uint32_t bx = 0; bx < SAMPLE_SIDE / 8; ++bx) {
                // Samples the pixel at offset 4, 4 of each block. The samples are interleaved in
                // block order, left to right and top to bottom: 64 * 3 = 192 values for RGB and
                // 256 for CMYK.
                Colour c = Landscape(bx * 8 + 4, by * 8 + 4, SAMPLE_SIDE);
                fixture.blockSamples.insert(fixture.blockSamples.end(), {c.r, c.g, c.b});
                if (components == 4)
                    fixture.blockSamples.push_back(255);
            }
        }
        const char* name = components == 3 ? "landscape_rgb.jpg" : "landscape_cmyk.jpg";
        if (!WriteSampleFile(folder + name, WriteJpeg(fixture)))
            return false;
    }
    return true;
}

bool WriteG3Samples(const std::string& folder)
{
    for (Blocks kind : {Blocks::Dxt1, Blocks::Dxt5}) {
        G3ImageFixture fixture;
        fixture.width = SAMPLE_SIDE;
        fixture.height = SAMPLE_SIDE;
        fixture.fourCc = kind == Blocks::Dxt1 ? "DXT1" : "DXT5";
        // The smaller mip levels come first; the largest ends just before the trailer.
        for (uint32_t side = 4; side < SAMPLE_SIDE; side *= 2) {
            std::vector<uint8_t> level = BlockLevel(side, kind);
            fixture.smallerLevels.insert(fixture.smallerLevels.end(), level.begin(), level.end());
        }
        fixture.largestLevel = BlockLevel(SAMPLE_SIDE, kind);
        const char* name = kind == Blocks::Dxt1 ? "landscape_dxt1.ximg" : "landscape_dxt5.ximg";
        if (!WriteSampleFile(folder + name, WriteG3Image(fixture)))
            return false;
    }
    return true;
}

} // namespace

// Each format gets its own folder below images/, and a failure skips the formats after it while
// the files already written stay.
bool WriteSampleTexturesB(const std::string& gameFolder)
{
    std::string folder = gameFolder + "images/";
    return WriteDdsSamples(folder + "dds/") && WriteBmpSamples(folder + "bmp/") && WritePngSamples(folder + "png/") &&
           WriteJpegSamples(folder + "jpeg/") && WriteG3Samples(folder + "gothic3/");
}
