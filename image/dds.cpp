/*
 * Turns the first surface of a DDS file into an Image without unpacking it. ReadSurface checks the
 * start of the file, the header and the picture's size, lets ChooseFormat find the pixel format
 * and byte count, and compares that count with the file's length. Only then does DecodeDds begin a
 * PictureFill and copy the stored bytes into its level. Each step writes its own refusal to the
 * LoadError, so callers just pass the failure on.
 */
#include "image/dds.h"

#include "foundation/little_endian.h"
#include "image/four_cc_format.h"
#include "image/picture_fill.h"

#include <algorithm>
#include <cstring>

namespace {

// The offsets below count from the start of the file, so they include the four magic bytes.
constexpr uint32_t DDS_MAGIC_SIZE = 4;
constexpr uint32_t DDS_HEADER_SIZE_OFFSET = 4;
constexpr uint32_t DDS_HEADER_SIZE = 124;
constexpr uint32_t DDS_HEIGHT_OFFSET = 12;
constexpr uint32_t DDS_WIDTH_OFFSET = 16;
constexpr uint32_t DDS_FORMAT_FLAGS_OFFSET = 80;
constexpr uint32_t DDS_FOURCC_OFFSET = 84;
constexpr uint32_t DDS_BIT_COUNT_OFFSET = 88;
// Magic and header together, 4 + 124 bytes; the pixels follow directly.
constexpr uint32_t DDS_PIXELS_OFFSET = 128;
constexpr uint32_t DDS_FLAG_FOURCC = 4;

// The last two numbers are bytes per pixel as a fraction: 64 x 64 pixels take 2048 bytes in DXT1
// and 4096 in the others. DXT2, DXT4 and RXGB share the block layout of the format beside them,
// and their blocks are copied as stored.
constexpr FourCcFormat DDS_FOURCC_FORMATS[] = {
    {"DXT1", PF_DXT1, 1, 2}, {"DXT2", PF_DXT3, 1, 1}, {"DXT3", PF_DXT3, 1, 1}, {"DXT4", PF_DXT5, 1, 1},
    {"DXT5", PF_DXT5, 1, 1}, {"RXGB", PF_DXT5, 1, 1}, {"ATI2", PF_ATI2, 1, 1},
};

// The colour masks are not looked at: 32 bits are B, G, R, A and 24 bits B, G, R.
struct DdsBitCountFormat {
    uint32_t bitCount;
    PixelFormat format;
    uint32_t bytesPerPixel;
};

constexpr DdsBitCountFormat DDS_BIT_COUNT_FORMATS[] = {
    {8, PF_L8, 1},
    {24, PF_RGB888, 3},
    {32, PF_ARGB8888, 4},
};

struct DdsSurface {
    PixelFormat format = PF_NONE;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t byteCount = 0;
};

// Needs width and height already set in surface, because byteCount is worked out from them.
bool ChooseFormat(const uint8_t* bytes, DdsSurface& surface, LoadError& error)
{
    uint32_t bitCount = ReadU32(bytes + DDS_BIT_COUNT_OFFSET);
    // A header with no bit count is read by its FourCC code even when the flag is not set, since
    // no row below could match 0.
    if ((ReadU32(bytes + DDS_FORMAT_FLAGS_OFFSET) & DDS_FLAG_FOURCC) != 0 || bitCount == 0) {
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
    for (const DdsBitCountFormat& row : DDS_BIT_COUNT_FORMATS) {
        if (row.bitCount == bitCount) {
            surface.format = row.format;
            // Widening the first factor makes the product 64 bits wide; in 32 bits, 65536 x 65536
            // would come out as 0.
            surface.byteCount = uint64_t{surface.width} * surface.height * row.bytesPerPixel;
            return true;
        }
    }
    error.Refuse(LOAD_UNSUPPORTED, "DDS pictures of %u bits a pixel are not read", bitCount);
    return false;
}

// A surface that the file's bytes hold in full, or false.
bool ReadSurface(const uint8_t* bytes, uint32_t size, DdsSurface& surface, LoadError& error)
{
    if (!RecogniseDds(bytes, size, error))
        return false;
    // RecogniseDds vouches for only five bytes. The length test must come first: it keeps this
    // header read and those that follow inside the file.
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
    if (!ChooseFormat(bytes, surface, error))
        return false;
    // The subtraction cannot wrap, as size is at least 128 here. A 64 x 64 DXT1 picture needs a
    // file of 2176 bytes; anything beyond that, such as smaller mip levels, is ignored.
    if (surface.byteCount > size - DDS_PIXELS_OFFSET) {
        error.Refuse(LOAD_DAMAGED, "DDS: the file is too short for its %u x %u pixels", surface.width,
                     surface.height);
        return false;
    }
    return true;
}

} // namespace

bool IsDds(const uint8_t* bytes, uint32_t size)
{
    LoadError error;
    return RecogniseDds(bytes, size, error);
}

bool RecogniseDds(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    // The null and length tests come before the comparison, which reads four bytes.
    if (bytes != nullptr && size > DDS_MAGIC_SIZE && IsFourCc(bytes, "DDS "))
        return true;
    error.Refuse(LOAD_NOT_RECOGNISED, "DDS: the file does not start with \"DDS \"");
    return false;
}

Decoded DecodeDds(const LoadContext&, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error)
{
    DdsSurface surface;
    // image is handed on only after the file has passed these checks, so a refusal here leaves it
    // as it was.
    if (!ReadSurface(bytes, size, surface, error))
        return Decoded::Refused;
    PictureFill fill(name, image, error);
    if (!fill.Begin(surface.format, surface.width, surface.height))
        return Decoded::Refused;
    // The smaller of the two sizes bounds the copy on both sides: by what the file was found to
    // hold and by what the level has room for.
    size_t count = static_cast<size_t>(std::min<uint64_t>(surface.byteCount, fill.LevelSize()));
    if (count != 0)
        std::memcpy(fill.Level().bits, bytes + DDS_PIXELS_OFFSET, count);
    return fill.Finish();
}

int32_t LoadDds(const char* name, const uint8_t* bytes, uint32_t size)
{
    return LoadWithCurrentContext(DecodeDds, name, bytes, size);
}
