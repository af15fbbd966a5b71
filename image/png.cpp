#include "image/png.h"

#include "foundation/little_endian.h"
#include "image/four_cc_format.h"
#include "image/picture_budget.h"
#include "image/picture_fill.h"
#include "image/picture_side.h"
#include "image/row_halving.h"
#include "platform/real_file.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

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

// Where libpng's bytes come from: the whole file in memory, or a file read as libpng asks, a
// buffer at a time.
struct PngSource {
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    const platform::RealFile* file = nullptr;
    std::unique_ptr<uint8_t[]> buffer; // of a file: the bytes from bufferStart on
    uint64_t bufferStart = 0;
    uint32_t buffered = 0;
};

constexpr uint32_t PNG_READ_BUFFER = 64 * 1024;

void ReadFromSource(png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "the file ends early");
    if (source->file == nullptr) {
        std::memcpy(out, source->bytes + source->position, count);
        source->position += count;
        return;
    }
    while (count > 0) {
        if (source->position < source->bufferStart || source->position >= source->bufferStart + source->buffered) {
            source->bufferStart = source->position;
            source->buffered = source->file->ReadAt(source->position, source->buffer.get(), PNG_READ_BUFFER);
            if (source->buffered == 0)
                png_error(png, "the file ends early");
        }
        const uint64_t at = source->position - source->bufferStart;
        const size_t taken = static_cast<size_t>(std::min<uint64_t>(count, source->buffered - at));
        std::memcpy(out, source->buffer.get() + at, taken);
        out += taken;
        count -= taken;
        source->position += taken;
    }
}

// libpng's errors end the one load: the handler keeps the message for the reason and returns to
// the decoder's setjmp.
void StopDecoding(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Refuses a header whose rows (with their filter bytes) could not come out of the file's
// bytes, before libpng allocates them.
bool RowsFitTheFile(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    if (size < PNG_IHDR_END || !IsFourCc(bytes + PNG_IHDR_TYPE_OFFSET, "IHDR")) {
        error.Refuse(LOAD_DAMAGED, "PNG: no IHDR chunk after the signature");
        return false;
    }
    uint32_t width = png_get_uint_32(bytes + PNG_IHDR_WIDTH_OFFSET);
    uint32_t height = png_get_uint_32(bytes + PNG_IHDR_HEIGHT_OFFSET);
    uint32_t colourType = bytes[PNG_IHDR_COLOUR_TYPE_OFFSET];
    if (colourType >= std::size(PNG_CHANNELS_BY_COLOUR_TYPE)) {
        error.Refuse(LOAD_UNSUPPORTED, "PNG colour type %u is not read", colourType);
        return false;
    }
    uint64_t bitsPerPixel = uint64_t{bytes[PNG_IHDR_BIT_DEPTH_OFFSET]} * PNG_CHANNELS_BY_COLOUR_TYPE[colourType];
    uint64_t rowBytes = 1 + (width * bitsPerPixel + 7) / 8;
    if (height * rowBytes > uint64_t{size} * PNG_INFLATE_RATIO_LIMIT) {
        error.Refuse(LOAD_DAMAGED, "PNG: the file is too short for its %u x %u pixels", width, height);
        return false;
    }
    return true;
}

// libpng names a chunk before its message ("IDAT: CRC error"); people read "CRC error in
// chunk IDAT".
std::string LibraryReason(const std::string& message)
{
    constexpr size_t CHUNK_NAME_SIZE = 4;
    if (message.size() > CHUNK_NAME_SIZE + 2 && message.compare(CHUNK_NAME_SIZE, 2, ": ") == 0)
        return message.substr(CHUNK_NAME_SIZE + 2) + " in chunk " + message.substr(0, CHUNK_NAME_SIZE);
    return message;
}

// Reads the header and asks libpng for 8-bit B, G, R, A rows whatever the file holds: palettes
// and low-depth grey expanded, transparency chunks as alpha, 16-bit channels cut to their high
// byte, grey spread to three channels and opaque alpha added where there is none.
// Nothing in this frame has a destructor, since libpng's errors jump back into it.
bool ReadHeader(png_structp png, png_infop info, PngSource* source)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, ReadFromSource);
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

// Reads the rows one at a time into row, each handed to the halving.
bool ReadRowsHalved(png_structp png, uint32_t height, png_bytep row, RowHalving& halving)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        halving.Add(y, row);
    }
    png_read_end(png, nullptr);
    return true;
}

// The read and info structures, destroyed together.
class PngDecoder {
public:
    PngDecoder()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, StopDecoding, IgnoreWarning);
        if (png != nullptr)
            info = png_create_info_struct(png);
    }
    ~PngDecoder() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string message; // libpng's last error
};

// The checks of the file and its header, and libpng's reading of the chunks before the pixels.
bool StartDecoding(const uint8_t* bytes, uint32_t size, PngDecoder& decoder, PngSource& source, LoadError& error)
{
    if (!RecognisePng(bytes, size, error))
        return false;
    if (decoder.info == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "PNG: libpng cannot start a decoder");
        return false;
    }
    if (!RowsFitTheFile(bytes, size, error))
        return false;
    if (!ReadHeader(decoder.png, decoder.info, &source)) {
        error.Refuse(LOAD_DAMAGED, "PNG: %s", LibraryReason(decoder.message).c_str());
        return false;
    }
    if (png_get_rowbytes(decoder.png, decoder.info) != size_t{png_get_image_width(decoder.png, decoder.info)} *
                                                           PNG_DECODED_PIXEL_BYTES) {
        error.Refuse(LOAD_UNSUPPORTED, "PNG: the rows do not decode to 32-bit pixels");
        return false;
    }
    return true;
}

// The picture of a decoder whose header is read.
Decoded DecodeRows(const LoadContext& context, const char* name, PngDecoder& decoder, Image& image, LoadError& error)
{
    const uint32_t width = png_get_image_width(decoder.png, decoder.info);
    const uint32_t height = png_get_image_height(decoder.png, decoder.info);
    // Interlaced rows come in passes over the whole picture, so only plain ones are halved.
    const uint32_t halvings = png_get_interlace_type(decoder.png, decoder.info) == PNG_INTERLACE_NONE
                                  ? HalvingsForSide(width, height, context.drawnSide, ROW_HALVING_LIMIT)
                                  : 0;
    // The budget holds for the whole picture, however little of it is kept.
    if (!PictureFitsBudget(name, width, height, error))
        return Decoded::Refused;
    // Every row is written whole.
    PictureFill fill(name, image, error);
    if (!fill.Begin(PF_ARGB8888, width >> halvings, height >> halvings, NewPixels::Uncleared))
        return Decoded::Refused;
    const LockedLevel& level = fill.Level();
    bool read = false;
    if (halvings != 0) {
        std::unique_ptr<png_byte[]> row(new (std::nothrow) png_byte[size_t{width} * PNG_DECODED_PIXEL_BYTES]);
        RowHalving halving(level, width, height, halvings);
        if (!row || !halving.Ready()) {
            error.Refuse(LOAD_NO_ROOM, "no memory for a row of the picture");
            return Decoded::Refused;
        }
        read = ReadRowsHalved(decoder.png, height, row.get(), halving);
    } else {
        std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[height]);
        if (!rows) {
            error.Refuse(LOAD_NO_ROOM, "no memory for the rows of the picture");
            return Decoded::Refused;
        }
        for (uint32_t y = 0; y < height; ++y)
            rows[y] = level.bits + size_t{y} * level.pitch;
        read = ReadRows(decoder.png, rows.get());
    }
    if (!read) {
        error.Refuse(LOAD_DAMAGED, "PNG: %s", LibraryReason(decoder.message).c_str());
        return Decoded::Refused;
    }
    return fill.Finish();
}

} // namespace

bool IsPng(const uint8_t* bytes, uint32_t size)
{
    LoadError error;
    return RecognisePng(bytes, size, error);
}

bool RecognisePng(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    if (bytes != nullptr && size >= PNG_SIGNATURE_SIZE && png_sig_cmp(bytes, 0, PNG_SIGNATURE_SIZE) == 0)
        return true;
    error.Refuse(LOAD_NOT_RECOGNISED, "PNG: the file does not start with the PNG signature");
    return false;
}

bool ReadPngHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error)
{
    PngDecoder decoder;
    PngSource source;
    source.bytes = bytes;
    source.size = size;
    if (!StartDecoding(bytes, size, decoder, source, error))
        return false;
    header = {PF_ARGB8888, png_get_image_width(decoder.png, decoder.info),
              png_get_image_height(decoder.png, decoder.info)};
    return true;
}

Decoded DecodePng(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error)
{
    PngDecoder decoder;
    PngSource source;
    source.bytes = bytes;
    source.size = size;
    if (!StartDecoding(bytes, size, decoder, source, error))
        return Decoded::Refused;
    return DecodeRows(context, name, decoder, image, error);
}

Decoded DecodePngFile(const LoadContext& context, const char* name, const platform::RealFile& file, Image& image,
                      LoadError& error)
{
    // The signature and the header chunk are checked from the file's first bytes.
    uint8_t start[PNG_IHDR_END] = {};
    const uint64_t fileSize = file.Size();
    const auto checkedSize = static_cast<uint32_t>(std::min<uint64_t>(fileSize, UINT32_MAX));
    const uint32_t startSize = file.ReadAt(0, start, PNG_IHDR_END);
    PngDecoder decoder;
    PngSource source;
    source.size = fileSize;
    source.file = &file;
    source.buffer.reset(new (std::nothrow) uint8_t[PNG_READ_BUFFER]);
    if (!source.buffer) {
        error.Refuse(LOAD_NO_ROOM, "no memory to read the file with");
        return Decoded::Refused;
    }
    if (!StartDecoding(start, startSize < PNG_IHDR_END ? startSize : checkedSize, decoder, source, error))
        return Decoded::Refused;
    return DecodeRows(context, name, decoder, image, error);
}
