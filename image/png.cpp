#include "image/png.h"

#include "image/argb_conversion.h"
#include "image/little_endian.h"
#include "image/texture_fill.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <iterator>

namespace {

constexpr uint32_t PNG_SIGNATURE_SIZE = 8;
constexpr uint32_t PNG_IHDR_TYPE_OFFSET = 12;
constexpr uint32_t PNG_IHDR_WIDTH_OFFSET = 16;
constexpr uint32_t PNG_IHDR_HEIGHT_OFFSET = 20;
constexpr uint32_t PNG_IHDR_BIT_DEPTH_OFFSET = 24;
constexpr uint32_t PNG_IHDR_COLOUR_TYPE_OFFSET = 25;
constexpr uint32_t PNG_IHDR_END = 26;
// Deflate never expands its input more than 1032 times, so rows beyond that are not in the file.
constexpr uint64_t PNG_INFLATE_RATIO_LIMIT = 1032;

// Channels of each PNG colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA).
constexpr uint32_t PNG_CHANNELS_BY_COLOUR_TYPE[] = {1, 0, 3, 1, 2, 0, 4};

struct PngSource {
    const uint8_t* bytes;
    uint32_t size;
    uint32_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "read past the end of the file");
    std::memcpy(out, source->bytes + source->position, count);
    source->position += static_cast<uint32_t>(count);
}

// libpng's errors end the one load: the handler returns to the decoder's setjmp, silently.
void StopDecoding(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Refuses a header whose rows (with their filter bytes) could not come out of the file's
// bytes, before libpng allocates them.
bool RowsFitTheFile(const uint8_t* bytes, uint32_t size)
{
    if (size < PNG_IHDR_END || !IsFourCc(bytes + PNG_IHDR_TYPE_OFFSET, "IHDR"))
        return false;
    uint64_t width = png_get_uint_32(bytes + PNG_IHDR_WIDTH_OFFSET);
    uint64_t height = png_get_uint_32(bytes + PNG_IHDR_HEIGHT_OFFSET);
    uint32_t colourType = bytes[PNG_IHDR_COLOUR_TYPE_OFFSET];
    if (colourType >= std::size(PNG_CHANNELS_BY_COLOUR_TYPE))
        return false;
    uint64_t bitsPerPixel = uint64_t{bytes[PNG_IHDR_BIT_DEPTH_OFFSET]} * PNG_CHANNELS_BY_COLOUR_TYPE[colourType];
    uint64_t rowBytes = 1 + (width * bitsPerPixel + 7) / 8;
    return height * rowBytes <= uint64_t{size} * PNG_INFLATE_RATIO_LIMIT;
}

// Nothing in this frame has a destructor, since libpng's errors jump back into it.
bool DecodeRows(png_structp png, png_infop info, PngSource* source)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, ReadFromMemory);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// The read and info structures, destroyed together.
class PngDecoder {
public:
    PngDecoder()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, StopDecoding, IgnoreWarning);
        if (png != nullptr)
            info = png_create_info_struct(png);
    }
    ~PngDecoder() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

void ConvertRgb(const uint8_t* row, uint32_t width, uint8_t* out)
{
    for (uint32_t x = 0; x < width; ++x, row += 3, out += 4) {
        out[0] = row[2];
        out[1] = row[1];
        out[2] = row[0];
        out[3] = 255;
    }
}

void ConvertRgba(const uint8_t* row, uint32_t width, uint8_t* out)
{
    for (uint32_t x = 0; x < width; ++x, row += 4, out += 4) {
        out[0] = row[2];
        out[1] = row[1];
        out[2] = row[0];
        out[3] = row[3];
    }
}

struct PngDepth {
    uint32_t pixelDepth;
    RowConverter convert;
};

// An 8-bit palette index is taken as a grey level.
constexpr PngDepth PNG_DEPTHS[] = {
    {8, ConvertL8ToArgb},
    {24, ConvertRgb},
    {32, ConvertRgba},
};

const PngDepth* FindPngDepth(uint32_t pixelDepth)
{
    for (const PngDepth& row : PNG_DEPTHS) {
        if (row.pixelDepth == pixelDepth)
            return &row;
    }
    return nullptr;
}

} // namespace

bool IsPng(const uint8_t* bytes, uint32_t size)
{
    return bytes != nullptr && size >= PNG_SIGNATURE_SIZE && png_sig_cmp(bytes, 0, PNG_SIGNATURE_SIZE) == 0;
}

int32_t LoadPng(const char* name, const uint8_t* bytes, uint32_t size)
{
    if (!IsPng(bytes, size))
        return -1;
    PngDecoder decoder;
    if (decoder.info == nullptr)
        return -1;
    TextureFill fill(name);
    if (!fill.Acquired())
        return fill.Handle();
    PngSource source{bytes, size, 0};
    if (!RowsFitTheFile(bytes, size) || !DecodeRows(decoder.png, decoder.info, &source))
        return -1;
    uint32_t width = png_get_image_width(decoder.png, decoder.info);
    uint32_t height = png_get_image_height(decoder.png, decoder.info);
    const PngDepth* depth =
        FindPngDepth(png_get_bit_depth(decoder.png, decoder.info) * png_get_channels(decoder.png, decoder.info));
    png_bytepp rows = png_get_rows(decoder.png, decoder.info);
    if (depth == nullptr || rows == nullptr || !fill.Begin(PF_ARGB8888, width, height))
        return -1;
    const LockedLevel& level = fill.Level();
    for (uint32_t y = 0; y < height; ++y)
        depth->convert(rows[y], width, level.bits + size_t{y} * level.pitch);
    return fill.Finish();
}
