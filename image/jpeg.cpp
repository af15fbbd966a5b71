#include "image/jpeg.h"

#include "image/picture_budget.h"
#include "image/picture_fill.h"
#include "image/picture_side.h"

// jpeglib.h needs FILE declared before it.
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

namespace {

// Even a flat picture needs about a bit for each 8 x 8 block, 512 pixels a byte; a header
// claiming eight times that many pixels is refused before anything is allocated.
constexpr uint64_t JPEG_PIXELS_PER_FILE_BYTE = 4096;
// Each progressive scan walks the whole picture again; real encoders write a dozen or so,
// so a file of many more is refused rather than decoded for minutes.
constexpr int JPEG_SCAN_LIMIT = 256;
// JPEG has no alpha: every pixel is opaque.
constexpr uint8_t JPEG_OPAQUE = 255;
// libjpeg decodes at an eighth, a quarter or a half of the size straight from the coefficients.
constexpr uint32_t JPEG_SCALE_HALVINGS = 3;

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf stop;
    char message[JMSG_LENGTH_MAX]; // libjpeg's last error
};

// libjpeg's errors end the one load instead of the program; the message is the reason.
void StopDecoding(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->stop, 1);
}

void IgnoreMessage(j_common_ptr) {}

void LimitScans(j_common_ptr common)
{
    auto info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > JPEG_SCAN_LIMIT)
        ERREXIT(info, JERR_BAD_PROGRESSION);
}

void StartSource(j_decompress_ptr) {}

// Every byte of the file is in the buffer from the start: a request for more is a truncated
// file, which ends the picture.
boolean RefillSource(j_decompress_ptr info)
{
    ERREXIT(info, JERR_INPUT_EOF);
    return FALSE;
}

void SkipSource(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    if (count <= 0)
        return;
    size_t skipped = static_cast<size_t>(count) < source->bytes_in_buffer ? static_cast<size_t>(count)
                                                                           : source->bytes_in_buffer;
    source->next_input_byte += skipped;
    source->bytes_in_buffer -= skipped;
}

void EndSource(j_decompress_ptr) {}

// The decompressor with its error manager and memory source, destroyed when it goes.
class JpegDecoder {
public:
    JpegDecoder(const uint8_t* bytes, uint32_t size)
    {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = StopDecoding;
        errors.manager.output_message = IgnoreMessage;
        progress.progress_monitor = LimitScans;
        source.next_input_byte = bytes;
        source.bytes_in_buffer = size;
        source.init_source = StartSource;
        source.fill_input_buffer = RefillSource;
        source.skip_input_data = SkipSource;
        source.resync_to_restart = jpeg_resync_to_restart;
        source.term_source = EndSource;
    }
    ~JpegDecoder()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    jpeg_decompress_struct info{};
    JpegErrors errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    bool created = false;
};

// The phases below hold nothing with a destructor, since libjpeg's errors jump back into them.
// A drawn side of 0 keeps the whole picture.
bool ReadHeader(JpegDecoder& decoder, uint32_t drawnSide)
{
    if (setjmp(decoder.errors.stop))
        return false;
    jpeg_create_decompress(&decoder.info);
    decoder.created = true;
    decoder.info.src = &decoder.source;
    decoder.info.progress = &decoder.progress;
    jpeg_read_header(&decoder.info, TRUE);
    // libjpeg spreads grey to three channels itself.
    if (decoder.info.jpeg_color_space == JCS_GRAYSCALE)
        decoder.info.out_color_space = JCS_RGB;
    decoder.info.scale_num = 1;
    decoder.info.scale_denom = 1u << HalvingsForSide(decoder.info.image_width, decoder.info.image_height, drawnSide,
                                                     JPEG_SCALE_HALVINGS);
    jpeg_calc_output_dimensions(&decoder.info);
    return true;
}

bool StartDecompress(JpegDecoder& decoder)
{
    if (setjmp(decoder.errors.stop))
        return false;
    jpeg_start_decompress(&decoder.info);
    return true;
}

void ConvertRow(const JSAMPLE* row, uint32_t components, uint8_t* out, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, row += components, out += 4) {
        uint32_t k = components == 4 ? row[3] : 255;
        out[0] = static_cast<uint8_t>(row[2] * k / 255);
        out[1] = static_cast<uint8_t>(row[1] * k / 255);
        out[2] = static_cast<uint8_t>(row[0] * k / 255);
        out[3] = JPEG_OPAQUE;
    }
}

bool ReadScanlines(JpegDecoder& decoder, const LockedLevel& level)
{
    if (setjmp(decoder.errors.stop))
        return false;
    jpeg_decompress_struct& info = decoder.info;
    uint32_t components = static_cast<uint32_t>(info.output_components);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * components, 1);
    while (info.output_scanline < info.output_height) {
        uint8_t* out = level.bits + size_t{info.output_scanline} * level.pitch;
        jpeg_read_scanlines(&info, row, 1);
        ConvertRow(row[0], components, out, info.output_width);
    }
    jpeg_finish_decompress(&info);
    return true;
}

Decoded LibraryRefusal(const JpegDecoder& decoder, LoadError& error)
{
    error.Refuse(LOAD_DAMAGED, "JPEG: %s", decoder.errors.message);
    return Decoded::Refused;
}

// The checks of the file and the header libjpeg reads, before anything is allocated for the
// picture.
bool StartDecoding(const uint8_t* bytes, uint32_t size, uint32_t drawnSide, JpegDecoder& decoder, LoadError& error)
{
    if (!RecogniseJpeg(bytes, size, error))
        return false;
    if (!ReadHeader(decoder, drawnSide)) {
        LibraryRefusal(decoder, error);
        return false;
    }
    const jpeg_decompress_struct& info = decoder.info;
    if (info.out_color_components != 3 && info.out_color_components != 4) {
        error.Refuse(LOAD_UNSUPPORTED, "JPEG pictures of %d components are not read", info.out_color_components);
        return false;
    }
    if (uint64_t{info.image_width} * info.image_height > uint64_t{size} * JPEG_PIXELS_PER_FILE_BYTE) {
        error.Refuse(LOAD_DAMAGED, "JPEG: the file is too short for its %u x %u pixels", info.image_width,
                     info.image_height);
        return false;
    }
    return true;
}

} // namespace

bool IsJpeg(const uint8_t* bytes, uint32_t size)
{
    LoadError error;
    return RecogniseJpeg(bytes, size, error);
}

bool RecogniseJpeg(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    if (bytes != nullptr && size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return true;
    error.Refuse(LOAD_NOT_RECOGNISED, "JPEG: the file does not start with the bytes FF D8");
    return false;
}

bool ReadJpegHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error)
{
    JpegDecoder decoder(bytes, size);
    if (!StartDecoding(bytes, size, 0, decoder, error))
        return false;
    header = {PF_XRGB8888, decoder.info.output_width, decoder.info.output_height};
    return true;
}

Decoded DecodeJpeg(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                   LoadError& error)
{
    JpegDecoder decoder(bytes, size);
    if (!StartDecoding(bytes, size, context.drawnSide, decoder, error))
        return Decoded::Refused;
    const jpeg_decompress_struct& info = decoder.info;
    // Progressive files take buffers for the whole picture, at any scale, as decompression starts.
    if (!PictureFitsBudget(name, info.image_width, info.image_height, error))
        return Decoded::Refused;
    if (!StartDecompress(decoder))
        return LibraryRefusal(decoder, error);
    PictureFill fill(name, image, error);
    // Every row is written whole.
    if (!fill.Begin(PF_XRGB8888, info.output_width, info.output_height, NewPixels::Uncleared))
        return Decoded::Refused;
    if (!ReadScanlines(decoder, fill.Level()))
        return LibraryRefusal(decoder, error);
    return fill.Finish();
}

