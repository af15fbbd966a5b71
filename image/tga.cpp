#include "image/tga.h"

#include "image/argb_conversion.h"
#include "image/image.h"
#include "image/little_endian.h"
#include "image/texture_cache.h"
#include "image/texture_fill.h"
#include "platform/real_file.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t TGA_HEADER_SIZE = 18;
constexpr uint32_t TGA_ID_LENGTH_OFFSET = 0;
constexpr uint32_t TGA_IMAGE_TYPE_OFFSET = 2;
constexpr uint32_t TGA_COLOUR_MAP_LENGTH_OFFSET = 5;
constexpr uint32_t TGA_WIDTH_OFFSET = 12;
constexpr uint32_t TGA_HEIGHT_OFFSET = 14;
constexpr uint32_t TGA_DEPTH_OFFSET = 16;
constexpr uint32_t TGA_DESCRIPTOR_OFFSET = 17;
constexpr uint8_t TGA_TRUE_COLOUR = 2;
constexpr uint8_t TGA_GREY = 3;
constexpr uint8_t TGA_LARGEST_DEPTH = 32;
constexpr uint8_t TGA_WRITTEN_DEPTH = 32;
constexpr uint8_t TGA_WRITTEN_DESCRIPTOR = 8; // 8 alpha bits, origin at the bottom left
constexpr uint32_t TGA_LARGEST_SIDE = 0xFFFF;

// Writes one stored row of count pixels into a row of the Image.
using TgaRowConverter = void (*)(const uint8_t* stored, uint32_t count, uint8_t* row);

void CopyRow(const uint8_t* stored, uint32_t count, uint8_t* row, uint32_t bytesPerPixel)
{
    std::memcpy(row, stored, size_t{count} * bytesPerPixel);
}

void CopyRow32(const uint8_t* stored, uint32_t count, uint8_t* row)
{
    CopyRow(stored, count, row, 4);
}

void CopyRow24(const uint8_t* stored, uint32_t count, uint8_t* row)
{
    CopyRow(stored, count, row, 3);
}

void CopyRow8(const uint8_t* stored, uint32_t count, uint8_t* row)
{
    CopyRow(stored, count, row, 1);
}

void ConvertRow16(const uint8_t* stored, uint32_t count, uint8_t* row)
{
    for (uint32_t i = 0; i < count; ++i)
        WriteU16(row + 2 * i, Rgb565FromArgb1555(ReadU16(stored + 2 * i)));
}

struct TgaFormat {
    uint8_t imageType;
    uint8_t depth;
    PixelFormat format;
    TgaRowConverter convert;
};

// Eight-bit true colour has no defined layout; each byte becomes an opaque grey pixel.
constexpr TgaFormat TGA_FORMATS[] = {
    {TGA_TRUE_COLOUR, 32, PF_ARGB8888, CopyRow32},
    {TGA_TRUE_COLOUR, 24, PF_RGB888, CopyRow24},
    {TGA_TRUE_COLOUR, 16, PF_RGB565, ConvertRow16},
    {TGA_TRUE_COLOUR, 8, PF_ARGB8888, ConvertL8ToArgb},
    {TGA_GREY, 8, PF_L8, CopyRow8},
};

const TgaFormat* FindTgaFormat(const uint8_t* bytes)
{
    for (const TgaFormat& row : TGA_FORMATS) {
        if (row.imageType == bytes[TGA_IMAGE_TYPE_OFFSET] && row.depth == bytes[TGA_DEPTH_OFFSET])
            return &row;
    }
    return nullptr;
}

} // namespace

bool IsTga(const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr || size < TGA_HEADER_SIZE)
        return false;
    uint8_t imageType = bytes[TGA_IMAGE_TYPE_OFFSET];
    return ReadU16(bytes + TGA_COLOUR_MAP_LENGTH_OFFSET) == 0 && bytes[TGA_DEPTH_OFFSET] <= TGA_LARGEST_DEPTH &&
           (imageType == TGA_TRUE_COLOUR || imageType == TGA_GREY);
}

// Rows are always taken as stored bottom to top; the descriptor's origin bit is not looked at.
int32_t LoadTga(const char* name, const uint8_t* bytes, uint32_t size)
{
    if (!IsTga(bytes, size))
        return -1;
    const TgaFormat* format = FindTgaFormat(bytes);
    if (format == nullptr)
        return -1;
    uint32_t width = ReadU16(bytes + TGA_WIDTH_OFFSET);
    uint32_t height = ReadU16(bytes + TGA_HEIGHT_OFFSET);
    uint64_t start = TGA_HEADER_SIZE + bytes[TGA_ID_LENGTH_OFFSET];
    uint64_t storedRow = uint64_t{width} * (format->depth / 8);
    if (start + storedRow * height > size)
        return -1;
    TextureFill fill(name);
    if (!fill.Acquired())
        return fill.Handle();
    if (!fill.Begin(format->format, width, height))
        return -1;
    const LockedLevel& level = fill.Level();
    for (uint32_t i = 0; i < height; ++i)
        format->convert(bytes + start + storedRow * (height - 1 - i), width, level.bits + size_t{i} * level.pitch);
    return fill.Finish();
}

bool SaveTga(Image* image, const char* path, uint32_t level)
{
    if (image == nullptr)
        return false;
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> argb = image->DecodeToArgb(level, width, height);
    // The header holds 16-bit sides; a larger picture cannot be written faithfully.
    if (!argb || width > TGA_LARGEST_SIDE || height > TGA_LARGEST_SIDE)
        return false;
    const size_t rowBytes = size_t{width} * 4;
    std::vector<uint8_t> file(TGA_HEADER_SIZE + rowBytes * height, 0);
    file[TGA_IMAGE_TYPE_OFFSET] = TGA_TRUE_COLOUR;
    WriteU16(&file[TGA_WIDTH_OFFSET], width);
    WriteU16(&file[TGA_HEIGHT_OFFSET], height);
    file[TGA_DEPTH_OFFSET] = TGA_WRITTEN_DEPTH;
    file[TGA_DESCRIPTOR_OFFSET] = TGA_WRITTEN_DESCRIPTOR;
    // The bottom row comes first.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(file.data() + TGA_HEADER_SIZE + rowBytes * (height - 1 - y), argb.get() + rowBytes * y, rowBytes);
    return platform::WriteRealFile(path, file.data(), file.size());
}

bool SaveTgaByHandle(int32_t handle, const char* path, uint32_t level)
{
    TextureCache* cache = TextureCache::Instance();
    return cache != nullptr && SaveTga(cache->Find(handle), path, level);
}
