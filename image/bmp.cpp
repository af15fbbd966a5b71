/*
 * Reads bitmap files into images by a table that pairs each compression and bit depth with a pixel
 * format and a row converter. ReadHeader checks the fields and picks the table row, ReadPalette or
 * ReadMasks fills the layout that the converter will need, and ReadPicture works out the row
 * length and checks that the pixels lie in the file. DecodeBmp then converts row by row into the
 * locked image, while ReadBmpHeader stops after the same checks, so both agree on format and size.
 * The layout points into the file's bytes, which must stay in memory until decoding ends.
 */
#include "image/bmp.h"

#include "foundation/little_endian.h"
#include "image/argb_conversion.h"
#include "image/channel_mask.h"
#include "image/picture_fill.h"

#include <cstring>

namespace {

// The offsets below count from the start of the file, not from the information header, which
// begins at 14.
constexpr uint32_t BMP_FILE_HEADER_SIZE = 14;
constexpr uint32_t BMP_FILE_SIZE_OFFSET = 2;
constexpr uint32_t BMP_HEADER_SIZE_OFFSET = 14;
constexpr uint32_t BMP_WIDTH_OFFSET = 18;
constexpr uint32_t BMP_HEIGHT_OFFSET = 22;
constexpr uint32_t BMP_BITS_OFFSET = 28;
constexpr uint32_t BMP_COMPRESSION_OFFSET = 30;
constexpr uint32_t BMP_COLOURS_OFFSET = 46;
// The first byte after the file header and a 40-byte information header: 14 + 40.
constexpr uint32_t BMP_MASKS_OFFSET = 54;
constexpr uint32_t BMP_MASKS_SIZE = 12;
constexpr uint32_t BMP_ALPHA_MASK_OFFSET = BMP_MASKS_OFFSET + BMP_MASKS_SIZE;
constexpr uint32_t BMP_INFO_HEADER_SIZE = 40;
// The first information header that holds an alpha mask after the colour masks.
constexpr uint32_t BMP_ALPHA_MASK_HEADER_SIZE = 56;
constexpr uint32_t BMP_PALETTE_ENTRY_SIZE = 4;

constexpr uint32_t BMP_COMPRESSION_NONE = 0;
constexpr uint32_t BMP_COMPRESSION_MASKS = 3;

// Bitmaps have no alpha unless an alpha mask gives them one.
constexpr uint8_t BMP_OPAQUE = 255;

// What a row converter needs besides the row: the palette or the colour masks.
struct BmpLayout {
    // Points into the file's bytes and is not owned. It stays null for pictures without a palette,
    // whose converters do not use it.
    const uint8_t* palette = nullptr;
    uint32_t paletteCount = 0;
    ChannelMask red;
    ChannelMask green;
    ChannelMask blue;
    // A width of 0 means that the picture has no alpha mask; ConvertMasks32 and ReadPicture both
    // test it.
    ChannelMask alpha;
};

using BmpRowConverter = void (*)(const BmpLayout& layout, const uint8_t* stored, uint8_t* out, uint32_t width);

// Indices beyond the palette's colours give black rather than bytes past the palette. The
// entries' fourth byte is reserved, not alpha.
void PutPaletteEntry(const BmpLayout& layout, uint32_t index, uint8_t* out)
{
    // Three bytes are copied because an entry is stored blue, green, red, the order the output
    // pixel has too.
    if (index < layout.paletteCount)
        std::memcpy(out, layout.palette + index * BMP_PALETTE_ENTRY_SIZE, BMP_PALETTE_ENTRY_SIZE - 1);
    else
        std::memset(out, 0, BMP_PALETTE_ENTRY_SIZE - 1);
    out[3] = BMP_OPAQUE;
}

void ConvertPalette4(const BmpLayout& layout, const uint8_t* stored, uint8_t* out, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x) {
        // Each byte holds two pixels, the left one in the high half. A row of 5 pixels takes its
        // last one from the high half of the third byte.
        uint8_t pair = stored[x / 2];
        PutPaletteEntry(layout, x % 2 == 0 ? pair >> 4 : pair & 15, out + x * 4);
    }
}

void ConvertPalette8(const BmpLayout& layout, const uint8_t* stored, uint8_t* out, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x)
        PutPaletteEntry(layout, stored[x], out + x * 4);
}

void Convert1555(const BmpLayout&, const uint8_t* stored, uint8_t* out, uint32_t width)
{
    CopyOpaque1555(stored, width, out);
}

void Copy24(const BmpLayout&, const uint8_t* stored, uint8_t* out, uint32_t width)
{
    std::memcpy(out, stored, size_t{width} * 3);
}

// The fourth byte of a plain 32-bit pixel is reserved, not alpha.
void Copy32(const BmpLayout&, const uint8_t* stored, uint8_t* out, uint32_t width)
{
    // Pixels go one by one because the fourth byte has to be replaced, which a single copy of the
    // row could not do.
    for (uint32_t x = 0; x < width; ++x) {
        std::memcpy(out + x * 4, stored + x * 4, 3);
        out[x * 4 + 3] = BMP_OPAQUE;
    }
}

void ConvertMasks16(const BmpLayout& layout, const uint8_t* stored, uint8_t* out, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t pixel = ReadU16(stored + x * 2);
        // Whatever the file's masks are, the result is 5-6-5. With 5-bit green, 31 repeats to 1023
        // and loses its low 4 bits, which gives 63, the 6-bit maximum. WidenChannel returns at
        // most the asked number of bits, so the channels cannot run into each other.
        WriteU16(out + x * 2, WidenChannel(pixel, layout.red, 5) << 11 | WidenChannel(pixel, layout.green, 6) << 5 |
                                  WidenChannel(pixel, layout.blue, 5));
    }
}

// Without an alpha mask the pixels are opaque.
void ConvertMasks32(const BmpLayout& layout, const uint8_t* stored, uint8_t* out, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t pixel = ReadU32(stored + x * 4);
        uint32_t alpha = layout.alpha.width != 0 ? WidenChannel(pixel, layout.alpha, 8) : BMP_OPAQUE;
        WriteU32(out + x * 4, alpha << 24 | WidenChannel(pixel, layout.red, 8) << 16 |
                                  WidenChannel(pixel, layout.green, 8) << 8 | WidenChannel(pixel, layout.blue, 8));
    }
}

struct BmpFormat {
    uint32_t compression;
    uint16_t bitsPerPixel;
    PixelFormat format;
    // Equals format in the rows whose converter writes no alpha from the file, so a mask in the
    // header does not change their result.
    PixelFormat alphaFormat; // when the header gives an alpha mask
    BmpRowConverter convert;
};

// Only 32-bit masked pictures take alpha from an alpha mask; the others are opaque.
constexpr BmpFormat BMP_FORMATS[] = {
    {BMP_COMPRESSION_NONE, 4, PF_XRGB8888, PF_XRGB8888, ConvertPalette4},
    {BMP_COMPRESSION_NONE, 8, PF_XRGB8888, PF_XRGB8888, ConvertPalette8},
    {BMP_COMPRESSION_NONE, 16, PF_ARGB1555, PF_ARGB1555, Convert1555},
    {BMP_COMPRESSION_NONE, 24, PF_RGB888, PF_RGB888, Copy24},
    {BMP_COMPRESSION_NONE, 32, PF_XRGB8888, PF_XRGB8888, Copy32},
    {BMP_COMPRESSION_MASKS, 16, PF_RGB565, PF_RGB565, ConvertMasks16},
    {BMP_COMPRESSION_MASKS, 32, PF_XRGB8888, PF_ARGB8888, ConvertMasks32},
};

// Both values must match a row. Run-length compression (1 and 2) and masked 4- or 8-bit pictures
// have no row and give null, which ReadHeader turns into a refusal.
const BmpFormat* FindBmpFormat(uint32_t compression, uint16_t bitsPerPixel)
{
    for (const BmpFormat& row : BMP_FORMATS) {
        if (row.compression == compression && row.bitsPerPixel == bitsPerPixel)
            return &row;
    }
    return nullptr;
}

// The picture as the reader takes it, every offset inside the file.
struct BmpPicture {
    // Points at a row of the constant table, so nothing has to free it.
    const BmpFormat* format = nullptr;
    PixelFormat pixelFormat = PF_NONE;
    BmpLayout layout;
    uint32_t width = 0;
    uint32_t height = 0;
    bool bottomUp = false;
    uint64_t pixelsOffset = 0;
    // The length of a row in the file with its padding, which can differ from the pitch of the
    // image row it is converted into.
    uint64_t storedRowLength = 0;
};

// The palette follows the information header; the masks sit at 54, inside a longer header or
// right after the 40-byte one (the pixels then follow the masks).
bool ReadPalette(const uint8_t* bytes, uint32_t size, uint32_t headerSize, BmpPicture& picture, LoadError& error)
{
    // 64-bit sums keep a header size near 2^32 from wrapping round to a small offset that would
    // pass the check below.
    uint64_t paletteOffset = uint64_t{BMP_FILE_HEADER_SIZE} + headerSize;
    uint32_t count = ReadU32(bytes + BMP_COLOURS_OFFSET);
    // A count of 0 stands for the full palette: 16 colours at 4 bits, 256 at 8. The caller comes
    // here with those two depths alone, so the shift stays small.
    if (count == 0)
        count = 1u << picture.format->bitsPerPixel;
    // The pixels are taken to start right behind the palette. A 40-byte header and 16 colours put
    // them at 54 + 64 = 118.
    picture.pixelsOffset = paletteOffset + uint64_t{count} * BMP_PALETTE_ENTRY_SIZE;
    if (picture.pixelsOffset > size) {
        error.Refuse(LOAD_DAMAGED, "BMP: the palette of %u colours runs past the end of the file", count);
        return false;
    }
    // Set after the size check, so that PutPaletteEntry can rely on each index below the count
    // lying inside the file.
    picture.layout.palette = bytes + paletteOffset;
    picture.layout.paletteCount = count;
    return true;
}

bool ReadMasks(const uint8_t* bytes, uint32_t size, uint32_t headerSize, BmpPicture& picture, LoadError& error)
{
    if (size < BMP_MASKS_OFFSET + BMP_MASKS_SIZE) {
        error.Refuse(LOAD_DAMAGED, "BMP: the colour masks are not in the file");
        return false;
    }
    picture.layout.red = MakeChannelMask(ReadU32(bytes + BMP_MASKS_OFFSET));
    picture.layout.green = MakeChannelMask(ReadU32(bytes + BMP_MASKS_OFFSET + 4));
    picture.layout.blue = MakeChannelMask(ReadU32(bytes + BMP_MASKS_OFFSET + 8));
    // The alpha mask takes bytes 66 to 69, so both the header and the file must reach that far.
    // Otherwise alpha keeps its width of 0 and the pixels come out opaque.
    if (headerSize >= BMP_ALPHA_MASK_HEADER_SIZE && size >= BMP_ALPHA_MASK_OFFSET + 4)
        picture.layout.alpha = MakeChannelMask(ReadU32(bytes + BMP_ALPHA_MASK_OFFSET));
    // Masks behind a 40-byte header are not counted in its size, so the pixels move from 54 to 66.
    // A 56-byte header already includes them and its pixels start at 70.
    if (headerSize == BMP_INFO_HEADER_SIZE)
        picture.pixelsOffset += BMP_MASKS_SIZE;
    return true;
}

// The header's fields, each checked against the file.
bool ReadHeader(const uint8_t* bytes, uint32_t size, BmpPicture& picture, LoadError& error)
{
    if (!RecogniseBmp(bytes, size, error))
        return false;
    // The fields read below end before byte 54, so this one test covers them.
    if (size < BMP_MASKS_OFFSET) {
        error.Refuse(LOAD_DAMAGED, "BMP: the file is shorter than its %u bytes of headers", BMP_MASKS_OFFSET);
        return false;
    }
    uint32_t headerSize = ReadU32(bytes + BMP_HEADER_SIZE_OFFSET);
    int32_t width = ReadI32(bytes + BMP_WIDTH_OFFSET);
    // Held in 64 bits because the height is negated below, and the negative of -2147483648 does
    // not fit in 32 bits.
    int64_t height = ReadI32(bytes + BMP_HEIGHT_OFFSET);
    uint32_t compression = ReadU32(bytes + BMP_COMPRESSION_OFFSET);
    uint16_t bitsPerPixel = ReadU16(bytes + BMP_BITS_OFFSET);
    picture.format = FindBmpFormat(compression, bitsPerPixel);
    if (headerSize < BMP_INFO_HEADER_SIZE)
        error.Refuse(LOAD_UNSUPPORTED, "BMP information headers of %u bytes are not read", headerSize);
    else if (picture.format == nullptr)
        error.Refuse(LOAD_UNSUPPORTED, "BMP pictures of %u bits with compression %u are not read", bitsPerPixel,
                     compression);
    else if (width <= 0 || height == 0)
        error.Refuse(LOAD_DAMAGED, "BMP: the picture is %d x %lld pixels", width, static_cast<long long>(height));
    // One test serves the three refusals above. It has to come before the uses of picture.format
    // below, which may be null until here.
    if (error.Failed())
        return false;
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height < 0 ? -height : height);
    // A positive height means that the file stores the bottom row first, a negative one that it
    // stores the top row first.
    picture.bottomUp = height > 0;
    picture.pixelsOffset = uint64_t{BMP_FILE_HEADER_SIZE} + headerSize;
    bool palettized = picture.format->bitsPerPixel <= 8;
    if (palettized && !ReadPalette(bytes, size, headerSize, picture, error))
        return false;
    // Palette and masks do not occur together, since the masked rows of the table have 16 and 32
    // bits.
    return compression != BMP_COMPRESSION_MASKS || ReadMasks(bytes, size, headerSize, picture, error);
}

bool ReadPicture(const uint8_t* bytes, uint32_t size, BmpPicture& picture, LoadError& error)
{
    if (!ReadHeader(bytes, size, picture, error))
        return false;
    picture.pixelFormat = picture.layout.alpha.width != 0 ? picture.format->alphaFormat : picture.format->format;
    // Bits are rounded up to whole bytes, then bytes to a multiple of 4. Five 4-bit pixels take 20
    // bits, so 3 bytes, stored as 4; three 24-bit pixels take 9 bytes, stored as 12.
    uint64_t rowBytes = (uint64_t{picture.width} * picture.format->bitsPerPixel + 7) / 8;
    picture.storedRowLength = (rowBytes + 3) & ~uint64_t{3};
    // The first comparison keeps the subtraction from going below zero. The product fits in 64
    // bits: the width is under 2^31 at 4 bytes a pixel at most, and the height is at most 2^31.
    // The last row must be present with its padding.
    if (picture.pixelsOffset > size || picture.storedRowLength * picture.height > size - picture.pixelsOffset) {
        error.Refuse(LOAD_DAMAGED, "BMP: the file is too short for its %u x %u pixels", picture.width,
                     picture.height);
        return false;
    }
    return true;
}

} // namespace

bool IsBmp(const uint8_t* bytes, uint32_t size)
{
    LoadError error;
    return RecogniseBmp(bytes, size, error);
}

bool RecogniseBmp(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    // The size test comes before the reads of the signature and of the file size at bytes 2 to 5.
    // Bytes beyond the size that the header names are accepted.
    if (bytes == nullptr || size <= BMP_FILE_HEADER_SIZE || bytes[0] != 'B' || bytes[1] != 'M')
        error.Refuse(LOAD_NOT_RECOGNISED, "BMP: the file does not start with \"BM\" and a 14-byte header");
    else if (size < ReadU32(bytes + BMP_FILE_SIZE_OFFSET))
        error.Refuse(LOAD_DAMAGED, "BMP: the file holds %u of the %u bytes its header names", size,
                     ReadU32(bytes + BMP_FILE_SIZE_OFFSET));
    else
        return true;
    return false;
}

bool ReadBmpHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error)
{
    BmpPicture picture;
    // Includes the check of the pixel data, so a file cut short is refused here just as it is by
    // DecodeBmp.
    if (!ReadPicture(bytes, size, picture, error))
        return false;
    header = {picture.pixelFormat, picture.width, picture.height};
    return true;
}

Decoded DecodeBmp(const LoadContext&, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error)
{
    BmpPicture picture;
    // Everything about the file is checked before the image is touched, so a file refused here
    // leaves image as it was.
    if (!ReadPicture(bytes, size, picture, error))
        return Decoded::Refused;
    PictureFill fill(name, image, error);
    if (!fill.Begin(picture.pixelFormat, picture.width, picture.height))
        return Decoded::Refused;
    const LockedLevel& level = fill.Level();
    const uint8_t* stored = bytes + picture.pixelsOffset;
    for (uint32_t row = 0; row < picture.height; ++row) {
        // In a bottom-up picture of 4 rows, stored row 0 goes to image row 3 and stored row 3 to
        // image row 0.
        uint32_t imageRow = picture.bottomUp ? picture.height - 1 - row : row;
        picture.format->convert(picture.layout, stored + row * picture.storedRowLength,
                                level.bits + size_t{imageRow} * level.pitch, picture.width);
    }
    return fill.Finish();
}

