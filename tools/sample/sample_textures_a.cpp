/*
 * Builds brick, gradient, normal-map and HDR pictures in memory and writes them as loose texture
 * files and as entries of a VPK and a ZIP. The pixel and block builders make raw payloads, the
 * format helpers wrap them with the fixture writers, and each result is then paired with its path.
 * The pictures are computed from coordinates alone, with no input files. Loose files are written
 * first; the packs are built once those have succeeded, and the first failed write ends the run
 * with false.
 */
#include "platform/real_file.h"
#include "tools/fixtures/byte_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/vtf_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "tools/sample/sample_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Both pack paths are relative to the game folder, while the entries inside are named from
// materials/ on, just as the loose files are.
constexpr char SAMPLE_TEXTURE_VPK[] = "texture_packs/textures.vpk";
constexpr char SAMPLE_TEXTURE_ZIP[] = "texture_packs/textures.zip";

struct Colour {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

// Keeps the top 5, 6 and 5 bits of red, green and blue and drops the alpha. The mortar colour 200,
// 200, 190 becomes 25, 50, 23, which packs to 0xCE57.
uint16_t To565(Colour colour)
{
    return static_cast<uint16_t>((colour.r >> 3) << 11 | (colour.g >> 2) << 5 | colour.b >> 3);
}

// A brick wall: each 4 x 4 block is mortar or brick, shaded across the block's rows.
Colour BrickColour(uint32_t blockX, uint32_t blockY, uint32_t side)
{
    // Odd block rows are all mortar. Even ones have a joint every fourth block, shifted by two on
    // every other course: blocks 0, 4, 8 in row 0, but 2, 6, 10 in row 2.
    bool mortar = blockY % 2 == 1 || (blockX + (blockY / 2) % 2 * 2) % 4 == 0;
    // The divisor is the number of block rows, held at 1 or more so that levels under 4 pixels
    // don't divide by zero. For a side of 64, row 14 gives 40 + 105 = 145 and a brick red of 140 +
    // 72 = 212, which still fits a byte.
    uint8_t shade = static_cast<uint8_t>(40 + 120 * blockY / std::max(side / 4, 1u));
    return mortar ? Colour{200, 200, 190, 255} : Colour{static_cast<uint8_t>(140 + shade / 2), 60, 40, 255};
}

// DXT blocks with two end points of the colour and a darker one, indices running down the rows.
std::vector<uint8_t> DxtLevel(uint32_t width, uint32_t height, bool withAlpha)
{
    ByteWriter out;
    // A level smaller than 4 pixels still takes one whole block, hence the minimum of 1 in both
    // directions.
    for (uint32_t by = 0; by < std::max(height / 4, 1u); ++by) {
        for (uint32_t bx = 0; bx < std::max(width / 4, 1u); ++bx) {
            Colour light = BrickColour(bx, by, width);
            Colour dark = {static_cast<uint8_t>(light.r / 2), static_cast<uint8_t>(light.g / 2),
                           static_cast<uint8_t>(light.b / 2), 255};
            // A DXT5 block is 16 bytes, with its 8 alpha bytes ahead of the colour part. The
            // second alpha end point is at most 64 + 16 * 7 = 176, below the first one's 255,
            // which keeps the block in the mode with eight alpha values.
            if (withAlpha)
                out.Append({255, static_cast<uint8_t>(64 + 16 * (bx % 8)), 0x24, 0x49, 0x92, 0x24, 0x49, 0x92});
            uint16_t c0 = To565(light);
            uint16_t c1 = To565(dark);
            // DXT1 reads a block as four-colour only while the first end point is larger;
            // otherwise index 3 means black or transparent. A black first end point leaves both at
            // 0, because 0 - 1 would wrap to 0xFFFF.
            if (c0 <= c1)
                c1 = static_cast<uint16_t>(c0 == 0 ? 0 : c0 - 1);
            out.U16(c0);
            out.U16(c1);
            out.Append({0x00, 0x08, 0xAA, 0xFF});
        }
    }
    return out.bytes;
}

// Every level of a DXT texture, smallest first, as VTF and TTZ payloads keep them.
std::vector<uint8_t> DxtMipChain(uint32_t side, uint32_t levels, uint32_t firstLevel, bool withAlpha)
{
    std::vector<uint8_t> payload;
    // Counts from levels - 1 down to firstLevel, testing before the decrement so that the unsigned
    // counter can stop at 0. With side 64 and 7 levels the sides run 1, 2, 4 up to 64, which in
    // DXT1 is 8 + 8 + 8 + 32 + 128 + 512 + 2048 = 2744 bytes.
    for (uint32_t level = levels; level-- > firstLevel;) {
        std::vector<uint8_t> bytes = DxtLevel(std::max(side >> level, 1u), std::max(side >> level, 1u), withAlpha);
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
    return payload;
}

// Pixels of a picture in the given byte order ("bgra", "rgba", "bgr").
std::vector<uint8_t> Gradient(uint32_t width, uint32_t height, const std::string& order)
{
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            double angle = std::atan2(static_cast<double>(y) - height / 2.0, static_cast<double>(x) - width / 2.0);
            // Red grows to the right and green downwards, blue makes three lobes around the
            // centre, and alpha alternates between 255 and 55 in 4 x 4 checks. Swapped channels, a
            // flipped picture or lost alpha therefore show at once.
            Colour pixel = {static_cast<uint8_t>(255 * x / width), static_cast<uint8_t>(255 * y / height),
                            static_cast<uint8_t>(128 + 127 * std::sin(angle * 3)),
                            static_cast<uint8_t>(255 - 200 * ((x / 4 + y / 4) % 2))};
            // The order string sets both the byte order and the pixel size: "bgr" gives 3 bytes
            // and "g" a single grey one. A letter other than r, g or b writes alpha.
            for (char channel : order) {
                bytes.push_back(channel == 'r'   ? pixel.r
                                : channel == 'g' ? pixel.g
                                : channel == 'b' ? pixel.b
                                                 : pixel.a);
            }
        }
    }
    return bytes;
}

std::vector<uint8_t> BrickVtf()
{
    VtfFixture vtf;
    vtf.width = 64;
    vtf.height = 64;
    vtf.format = VTF_FIXTURE_DXT1;
    // Seven levels take a side of 64 down to 1; the count has to match the levels in the payload
    // below.
    vtf.mipCount = 7;
    vtf.payload = DxtMipChain(64, 7, 0, false);
    return WriteVtf(vtf);
}

// A BGR888 picture of two frames with a low-resolution thumbnail in front.
std::vector<uint8_t> StoneVtf()
{
    VtfFixture vtf;
    vtf.width = 32;
    vtf.height = 32;
    vtf.format = VTF_FIXTURE_BGR888;
    vtf.mipCount = 6;
    vtf.frames = 2;
    vtf.lowResolutionFormat = VTF_FIXTURE_DXT1;
    vtf.lowResolutionWidth = 8;
    vtf.lowResolutionHeight = 8;
    // The thumbnail is an image of its own, 2 x 2 DXT1 blocks or 32 bytes, whatever the format of
    // the main picture.
    vtf.lowResolution = DxtLevel(8, 8, false);
    vtf.payload = VtfFixturePayload(VTF_FIXTURE_BGR888, 32, 32, 6, 2, Gradient(32, 32, "bgr"), 0x60);
    return WriteVtf(vtf);
}

// Wraps one ready image without setting levels, frames or a thumbnail, which stay at the fixture's
// defaults. The caller must pass side * side pixels already in the byte layout of the format.
std::vector<uint8_t> PlainVtf(uint32_t format, uint16_t side, const std::vector<uint8_t>& pixels)
{
    VtfFixture vtf;
    vtf.width = side;
    vtf.height = side;
    vtf.format = format;
    vtf.payload = pixels;
    return WriteVtf(vtf);
}

// Normals tilting across the picture, as signed U and V.
std::vector<uint8_t> BumpPixels(uint32_t side)
{
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            // The value lies between -100 and 100, so it fits a signed byte; the second cast keeps
            // its bit pattern, which stores -100 as 156.
            bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::lround(100 * std::sin(x * 0.4)))));
            bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::lround(100 * std::cos(y * 0.4)))));
        }
    }
    return bytes;
}

// Half floats from 0 to 2: the bright half of the sky clamps to white.
std::vector<uint8_t> SkyPixels(uint32_t side)
{
    ByteWriter out;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            // Adding to the bits of a half float climbs evenly within each power of two: x = 0
            // gives 0x3000 or 0.125, x = 12 gives 0x3C00 or 1.0, and x = 15 gives 0x3F00 or 1.75.
            // Green stays below 1 at this size, and blue and alpha are exactly 1.
            out.U16(static_cast<uint16_t>(0x3000 + x * 0x100));
            out.U16(static_cast<uint16_t>(0x3400 + y * 0x80));
            out.U16(0x3C00);
            out.U16(0x3C00);
        }
    }
    return out.bytes;
}

// A 64 x 64 DXT5 texture of 7 levels; the payload leaves out the 2 smallest.
TthFiles CrateTth(uint16_t side)
{
    TthFixture tth;
    tth.levelCount = 7;
    tth.missingLevels = 2;
    tth.vtf.width = side;
    tth.vtf.height = side;
    tth.vtf.format = VTF_FIXTURE_DXT5;
    tth.vtf.mipCount = 7;
    // Writes levels 4 to 0, for a side of 64 the sides 4 to 64. The 5 here is levelCount less
    // missingLevels, so the three numbers must change together.
    tth.payload = DxtMipChain(side, 5, 0, true);
    return WriteTth(tth);
}

// The depth picks the pixel layout, while imageType is passed on unchecked: the callers pair type
// 2 (true colour) with 16, 24 and 32 bits and type 3 (grey) with 8.
std::vector<uint8_t> Targa(uint8_t imageType, uint8_t depth, uint16_t side)
{
    TgaFixture tga;
    tga.imageType = imageType;
    tga.depth = depth;
    tga.width = side;
    tga.height = side;
    if (depth == 32) {
        tga.pixels = Gradient(side, side, "bgra");
    } else if (depth == 24) {
        tga.pixels = Gradient(side, side, "bgr");
    } else if (depth == 16) {
        ByteWriter pixels;
        // Packs the column into the 5 red bits and the row into the 5 green bits, with the top
        // attribute bit set. The side may be at most 32, since a column or row of 32 would spill
        // into the next field.
        for (uint32_t i = 0; i < uint32_t{side} * side; ++i)
            pixels.U16(static_cast<uint16_t>(0x8000 | (i % side) << 10 | (i / side) << 5 | 16));
        tga.pixels = pixels.bytes;
    } else {
        tga.pixels = Gradient(side, side, "g");
    }
    return WriteTga(tga);
}

struct SampleTexture {
    std::string path;
    std::vector<uint8_t> bytes;
};

std::vector<SampleTexture> LooseTextures()
{
    // One call yields both the header file and its payload file, so the pair saved below belongs
    // together.
    TthFiles crate = CrateTth(64);
    return {
        {"materials/walls/brick.vtf", BrickVtf()},
        {"materials/walls/stone.vtf", StoneVtf()},
        {"materials/walls/plaster.vtf", PlainVtf(VTF_FIXTURE_BGRA8888, 32, Gradient(32, 32, "bgra"))},
        {"materials/walls/paint.vtf", PlainVtf(VTF_FIXTURE_RGBA8888, 16, Gradient(16, 16, "rgba"))},
        {"materials/normals/bump.vtf", PlainVtf(VTF_FIXTURE_UV88, 32, BumpPixels(32))},
        {"materials/sky/sky_hdr.vtf", PlainVtf(VTF_FIXTURE_RGBA16161616F, 16, SkyPixels(16))},
        {"materials/models/crate.tth", crate.tth},
        {"materials/models/crate.ttz", crate.ttz},
        {"materials/models/plain_vtf.tth", PlainVtf(VTF_FIXTURE_BGRA8888, 16, Gradient(16, 16, "bgra"))},
        {"materials/decals/sign.tga", Targa(2, 32, 32)},
        {"materials/decals/poster.tga", Targa(2, 24, 32)},
        {"materials/decals/stencil.tga", Targa(2, 16, 32)},
        {"materials/decals/dirt.tga", Targa(3, 8, 32)},
    };
}

bool WriteTexturePacks(const std::string& gameFolder)
{
    TthFiles wood = CrateTth(32);
    VpkWriter vpk;
    vpk.Add("materials/packed/wood.tth", wood.tth);
    vpk.Add("materials/packed/wood.ttz", wood.ttz);
    vpk.Add("materials/packed/metal.vtf", BrickVtf());
    ZipWriter zip;
    zip.AddFile("materials/zipped/glass.vtf", PlainVtf(VTF_FIXTURE_BGRA8888, 32, Gradient(32, 32, "bgra")));
    zip.AddFile("materials/zipped/label.tga", Targa(2, 24, 16), ZipMethod::Stored);
    // Both archives are complete in memory before the first write, and a failed VPK write leaves
    // the ZIP unwritten.
    return WriteSampleFile(gameFolder + SAMPLE_TEXTURE_VPK, vpk.Bytes()) &&
           WriteSampleFile(gameFolder + SAMPLE_TEXTURE_ZIP, zip.Bytes());
}

} // namespace

bool WriteSampleTexturesA(const std::string& gameFolder)
{
    // The whole list is built before anything is written. On a failure the files already written
    // stay on disk.
    for (const SampleTexture& texture : LooseTextures()) {
        if (!WriteSampleFile(gameFolder + texture.path, texture.bytes))
            return false;
    }
    return WriteTexturePacks(gameFolder);
}
