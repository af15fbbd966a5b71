#include "image/png.h"

#include "foundation/little_endian.h"
#include "image/four_cc_format.h"
#include "image/texture_fill.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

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
// What libpng's transforms make of every pixel: the bytes B, G, R, A.
constexpr uint32_t PNG_DECODED_PIXEL_BYTES = 4;
constexpr png_uint_32 PNG_OPAQUE = 0xFF;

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

// Reads the header and asks libpng for 8-bit B, G, R, A rows whatever the file holds: palettes
// and low-depth grey expanded, transparency chunks as alpha, 16-bit channels cut to their high
// byte, grey spread to three channels and opaque alpha added where there is none.
// Nothing in this frame has a destructor, since libpng's errors jump back into it.
bool ReadHeader(png_structp png, png_infop info, PngSource* source)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, ReadFromMemory);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, PNG_OPAQUE, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// Decodes every pass straight into the picture's rows and checks the chunks after them.
bool ReadRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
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
    if (!RowsFitTheFile(bytes, size) || !ReadHeader(decoder.png, decoder.info, &source))
        return -1;
    uint32_t width = png_get_image_width(decoder.png, decoder.info);
    uint32_t height = png_get_image_height(decoder.png, decoder.info);
    if (png_get_rowbytes(decoder.png, decoder.info) != size_t{width} * PNG_DECODED_PIXEL_BYTES ||
        !fill.Begin(PF_ARGB8888, width, height))
        return -1;
    const LockedLevel& level = fill.Level();
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[height]);
    if (!rows)
        return -1;
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = level.bits + size_t{y} * level.pitch;
    if (!ReadRows(decoder.png, rows.get()))
        return -1;
    return fill.Finish();
}
