/*
 * Decodes one level of the first surface of a DDS file, either by copying its bytes or by
 * converting pixels through channel masks. ReadSurface checks the header and has the format chosen
 * from the four-character code or from the masks; the resulting DdsSurface tells the later steps
 * which of the two ways applies. ChooseLevel then walks the stored levels towards the drawn side,
 * and DecodeDds fills an image of that level's size. ReadDdsHeader stops after ReadSurface, so it
 * reports the sides of level 0 even where DecodeDds would give a smaller level.
 */
#include "image/dds.h"

#include "foundation/little_endian.h"
#include "image/channel_mask.h"
#include "image/dds_header.h"
#include "image/four_cc_format.h"
#include "image/picture_fill.h"
#include "image/picture_side.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint8_t DDS_OPAQUE = 255;

// DXT2 and DXT4 share the block layout of DXT3 and DXT5 and differ in having colours premultiplied
// by alpha, so they map to the same formats.
constexpr FourCcFormat DDS_FOURCC_FORMATS[] = {
    {"DXT1", PF_DXT1}, {"DXT2", PF_DXT3}, {"DXT3", PF_DXT3}, {"DXT4", PF_DXT5},
    {"DXT5", PF_DXT5}, {"RXGB", PF_DXT5}, {"ATI2", PF_ATI2},
};

// What the colour masks of an uncompressed pixel give: colours, one grey (luminance, from the
// red mask), or none at all (an alpha-only picture, black as the device samples it).
enum class DdsColours : uint8_t {
    Rgb,
    Grey,
    None,
};

// An uncompressed pixel: its size and where its channels lie. The alpha mask counts only when
// the flags say the pixels carry alpha.
struct DdsMasks {
    uint32_t bitCount = 0;
    DdsColours colours = DdsColours::Rgb;
    // ReadMasks, the table of stored layouts and ConvertMaskedRow all depend on this order.
    std::array<uint32_t, 4> masks = {}; // red, green, blue, alpha
};

// Layouts that a pixel format holds byte for byte; every other one becomes PF_ARGB8888.
struct DdsStoredLayout {
    uint32_t bitCount;
    DdsColours colours;
    std::array<uint32_t, 4> masks;
    PixelFormat format;
};

// A row matches when bit count, colours and all four masks are equal. 32-bit pixels without alpha
// have an alpha mask of 0, miss the first row and are converted, which sets their alpha to 255.
constexpr DdsStoredLayout DDS_STORED_LAYOUTS[] = {
    {32, DdsColours::Rgb, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, PF_ARGB8888},
    {24, DdsColours::Rgb, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, PF_RGB888},
    {8, DdsColours::Grey, {0xFF, 0, 0, 0}, PF_L8},
};

struct DdsSurface {
    PixelFormat format = PF_NONE;
    uint32_t width = 0;
    uint32_t height = 0;
    // The size of level 0 in the file, which ReadSurface compares with the bytes behind the
    // header.
    uint64_t byteCount = 0;
    bool stored = true; // the bytes are the picture's as they are; otherwise masks converts them
    DdsMasks masks;

    // The bytes of a level of these sides.
    uint64_t LevelBytes(uint32_t levelWidth, uint32_t levelHeight) const
    {
        // Uncompressed levels are measured by the file's pixel size, not by that of format: a 4 x
        // 4 level of 16-bit pixels takes 32 bytes here, although it becomes 64 bytes of
        // PF_ARGB8888.
        return IsBlockFormat(format) ? BlockLevelBytes(format, levelWidth, levelHeight)
                                     : uint64_t{levelWidth} * levelHeight * (masks.bitCount / 8);
    }
};

// The level of a surface that is decoded: its sides and where its bytes start after the header.
struct DdsLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t offset = 0;
};

DdsMasks ReadMasks(const uint8_t* bytes, uint32_t flags, uint32_t bitCount)
{
    DdsMasks layout;
    layout.bitCount = bitCount;
    for (size_t i = 0; i < layout.masks.size(); ++i)
        layout.masks[i] = ReadU32(bytes + DDS_MASKS_OFFSET + 4 * i);
    // Luminance is tested first and wins over the other flags. Alpha without RGB leaves no
    // colours, and whatever remains counts as RGB.
    if ((flags & DDS_FLAG_LUMINANCE) != 0)
        layout.colours = DdsColours::Grey;
    else if ((flags & (DDS_FLAG_RGB | DDS_FLAG_ALPHA)) == DDS_FLAG_ALPHA)
        layout.colours = DdsColours::None;
    // Clearing the mask lets 24-bit pixels match their stored layout whatever the field holds, and
    // makes converted pixels opaque.
    if ((flags & (DDS_FLAG_ALPHA_PIXELS | DDS_FLAG_ALPHA)) == 0)
        layout.masks[3] = 0;
    return layout;
}

// Needs the surface's width and height to be set already, since the byte count is worked out from
// them.
bool ChooseFourCcFormat(const uint8_t* bytes, DdsSurface& surface, LoadError& error)
{
    const uint8_t* fourCc = bytes + DDS_FOURCC_OFFSET;
    const FourCcFormat* row = FindFourCcFormat(DDS_FOURCC_FORMATS, fourCc);
    if (row == nullptr) {
        error.Refuse(LOAD_UNSUPPORTED, "DDS pixel format %s is not read", FourCcText(fourCc).c_str());
        return false;
    }
    surface.format = row->format;
    surface.byteCount = row->SurfaceBytes(surface.width, surface.height);
    return true;
}

bool ChooseMaskedFormat(const uint8_t* bytes, uint32_t flags, uint32_t bitCount, DdsSurface& surface,
                        LoadError& error)
{
    if ((flags & DDS_FLAG_PALETTE) != 0) {
        error.Refuse(LOAD_UNSUPPORTED, "DDS pictures with a palette are not read");
        return false;
    }
    // Whole bytes from 1 to 4, so that the divisions by 8 are exact and a pixel fits the 32-bit
    // word in ConvertMaskedRow.
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        error.Refuse(LOAD_UNSUPPORTED, "DDS pictures of %u bits a pixel are not read", bitCount);
        return false;
    }
    surface.masks = ReadMasks(bytes, flags, bitCount);
    surface.byteCount = uint64_t{surface.width} * surface.height * (bitCount / 8);
    // Conversion is the default; a matching row below replaces both the format and the flag. The
    // rows differ from one another, so at most one of them matches.
    surface.format = PF_ARGB8888;
    surface.stored = false;
    for (const DdsStoredLayout& row : DDS_STORED_LAYOUTS) {
        if (row.bitCount == bitCount && row.colours == surface.masks.colours && row.masks == surface.masks.masks) {
            surface.format = row.format;
            surface.stored = true;
        }
    }
    return true;
}

// A surface that the file's bytes hold in full, or false.
bool ReadSurface(const uint8_t* bytes, uint32_t size, DdsSurface& surface, LoadError& error)
{
    if (!RecogniseDds(bytes, size, error))
        return false;
    // RecogniseDds vouches for little more than the first four bytes, so the length is tested
    // before a header field is read.
    if (size < DDS_PIXELS_OFFSET || ReadU32(bytes + DDS_HEADER_SIZE_OFFSET) != DDS_HEADER_SIZE) {
        error.Refuse(LOAD_DAMAGED, "DDS: the file has no whole %u-byte header", DDS_HEADER_SIZE);
        return false;
    }
    surface.height = ReadU32(bytes + DDS_HEIGHT_OFFSET);
    surface.width = ReadU32(bytes + DDS_WIDTH_OFFSET);
    if (surface.width == 0 || surface.height == 0) {
        error.Refuse(LOAD_DAMAGED, "DDS: the picture is %u x %u pixels", surface.width, surface.height);
        return false;
    }
    uint32_t flags = ReadU32(bytes + DDS_FORMAT_FLAGS_OFFSET);
    uint32_t bitCount = ReadU32(bytes + DDS_BIT_COUNT_OFFSET);
    // A bit count of 0 cannot describe masked pixels, so such a file is tried by its
    // four-character code even if the flag is not set.
    bool chosen = (flags & DDS_FLAG_FOURCC) != 0 || bitCount == 0
                      ? ChooseFourCcFormat(bytes, surface, error)
                      : ChooseMaskedFormat(bytes, flags, bitCount, surface, error);
    if (!chosen)
        return false;
    // The size check above keeps the subtraction from wrapping. ChooseLevel repeats the
    // subtraction and relies on that check too.
    if (surface.byteCount > size - DDS_PIXELS_OFFSET) {
        error.Refuse(LOAD_DAMAGED, "DDS: the file is too short for its %u x %u pixels", surface.width,
                     surface.height);
        return false;
    }
    return true;
}

// The smallest level of the first surface whose longer side is at least the drawn side (level 0
// for a side of 0), among the levels the header counts and the file holds whole.
DdsLevel ChooseLevel(const uint8_t* bytes, uint32_t size, const DdsSurface& surface, uint32_t drawnSide)
{
    const uint32_t flags = ReadU32(bytes + DDS_FLAGS_OFFSET);
    // Without the flag the count field is ignored, and a count of 0 is raised to 1, which keeps
    // levels - 1 from wrapping.
    const uint32_t levels = (flags & DDS_FLAG_MIP_COUNT) != 0 ? std::max(ReadU32(bytes + DDS_MIP_COUNT_OFFSET), 1u) : 1;
    const uint32_t wanted = HalvingsForSide(surface.width, surface.height, drawnSide, levels - 1);
    const uint64_t available = size - DDS_PIXELS_OFFSET;
    DdsLevel level{surface.width, surface.height, 0};
    for (uint32_t halving = 1; halving <= wanted; ++halving) {
        // Levels lie one behind the other, so each starts where the one before ends, and a side
        // stops shrinking at 1. For 8 x 2 pixels of 32 bits, level 1 is 4 x 1 at offset 64 and
        // level 2 is 2 x 1 at offset 80.
        DdsLevel next{std::max(surface.width >> halving, 1u), std::max(surface.height >> halving, 1u),
                      level.offset + surface.LevelBytes(level.width, level.height)};
        // Stops at the first level that the file cuts off and keeps the one before it. Level 0
        // needs no test, as ReadSurface has already compared its size with the file.
        if (next.offset + surface.LevelBytes(next.width, next.height) > available)
            break;
        level = next;
    }
    return level;
}

// One row of pixels by their masks as A8R8G8B8 words.
void ConvertMaskedRow(const DdsMasks& layout, const uint8_t* stored, uint32_t count, uint8_t* row)
{
    // The masks are measured once a row rather than for each pixel.
    const ChannelMask red = MakeChannelMask(layout.masks[0]);
    const ChannelMask green = MakeChannelMask(layout.masks[1]);
    const ChannelMask blue = MakeChannelMask(layout.masks[2]);
    const ChannelMask alpha = MakeChannelMask(layout.masks[3]);
    const uint32_t pixelBytes = layout.bitCount / 8;
    for (uint32_t x = 0; x < count; ++x, stored += pixelBytes, row += 4) {
        uint32_t pixel = 0;
        // Put together byte by byte, lowest first, because pixels have 1 to 4 bytes; a 32-bit read
        // of a shorter last pixel would go past its end.
        for (uint32_t i = 0; i < pixelBytes; ++i)
            pixel |= static_cast<uint32_t>(stored[i]) << (8 * i);
        uint32_t r = 0;
        uint32_t g = 0;
        uint32_t b = 0;
        if (layout.colours == DdsColours::Rgb) {
            r = WidenChannel(pixel, red, 8);
            g = WidenChannel(pixel, green, 8);
            b = WidenChannel(pixel, blue, 8);
        } else if (layout.colours == DdsColours::Grey) {
            // Grey lies under the red mask and goes to all three channels. Pixels without colours
            // match neither branch and stay black.
            r = g = b = WidenChannel(pixel, red, 8);
        }
        uint32_t a = alpha.width != 0 ? WidenChannel(pixel, alpha, 8) : DDS_OPAQUE;
        // With 5-6-5 masks the pixel 0xF800 has red 31, widened to 255, and no alpha mask, so the
        // word is 0xFFFF0000.
        WriteU32(row, a << 24 | r << 16 | g << 8 | b);
    }
}

} // namespace

bool IsDds(const uint8_t* bytes, uint32_t size)
{
    LoadError error;
    return RecogniseDds(bytes, size, error);
}

bool RecogniseDds(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    // The null and length tests come first, as the comparison reads the first four bytes.
    if (bytes != nullptr && size > DDS_MAGIC_SIZE && IsFourCc(bytes, "DDS "))
        return true;
    error.Refuse(LOAD_NOT_RECOGNISED, "DDS: the file does not start with \"DDS \"");
    return false;
}

bool ReadDdsHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error)
{
    DdsSurface surface;
    if (!ReadSurface(bytes, size, surface, error))
        return false;
    header = {surface.format, surface.width, surface.height};
    return true;
}

Decoded DecodeDds(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error)
{
    DdsSurface surface;
    if (!ReadSurface(bytes, size, surface, error))
        return Decoded::Refused;
    // From here on the sides and the offset are those of the chosen level, while the format is
    // that of the whole surface.
    const DdsLevel chosen = ChooseLevel(bytes, size, surface, context.drawnSide);
    PictureFill fill(name, image, error);
    if (!fill.Begin(surface.format, chosen.width, chosen.height))
        return Decoded::Refused;
    const LockedLevel& level = fill.Level();
    const uint8_t* pixels = bytes + DDS_PIXELS_OFFSET + chosen.offset;
    if (surface.stored) {
        // Limited to the smaller of the level's size in the file and the size of the locked level,
        // so the copy overruns neither.
        size_t count =
            static_cast<size_t>(std::min<uint64_t>(surface.LevelBytes(chosen.width, chosen.height), fill.LevelSize()));
        if (count != 0)
            std::memcpy(level.bits, pixels, count);
        return fill.Finish();
    }
    const size_t storedRowBytes = size_t{chosen.width} * (surface.masks.bitCount / 8);
    for (uint32_t y = 0; y < chosen.height; ++y)
        ConvertMaskedRow(surface.masks, pixels + storedRowBytes * y, chosen.width, level.bits + size_t{y} * level.pitch);
    return fill.Finish();
}
