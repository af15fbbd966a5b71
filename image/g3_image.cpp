/*
 * Reads a compressed picture whose largest level is found from the end of the file rather than
 * from the header. ReadLevel does the checking for both the header reader and the decoder: tag,
 * minimum length, format code, then size against the bytes present. Once it succeeds, the decoder
 * can copy the blocks as they are stored, without expanding them.
 */
#include "image/g3_image.h"

#include "foundation/little_endian.h"
#include "image/four_cc_format.h"
#include "image/picture_fill.h"
#include "platform/real_path.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr uint32_t G3_TAG_OFFSET = 38;
constexpr std::string_view G3_TAG = "g3img";
constexpr uint32_t G3_WIDTH_OFFSET = 47;
constexpr uint32_t G3_HEIGHT_OFFSET = 51;
constexpr uint32_t G3_FOURCC_OFFSET = 71;
constexpr uint32_t G3_HEADER_END = G3_FOURCC_OFFSET + 4;
constexpr uint32_t G3_TRAILER_SIZE = 9;

// DXT2 and DXT4 have the same block layouts as DXT3 and DXT5, so they share those formats.
constexpr FourCcFormat G3_FORMATS[] = {
    {"DXT1", PF_DXT1}, {"DXT2", PF_DXT3}, {"DXT3", PF_DXT3}, {"DXT4", PF_DXT5}, {"DXT5", PF_DXT5},
};

// The largest level, which lies right before the trailer.
struct G3Level {
    // Points into the constant G3_FORMATS table, so it needs no release; it is set once the code
    // is known.
    const FourCcFormat* format = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t byteCount = 0;
};

// The header's level, checked against the file.
bool ReadLevel(const uint8_t* bytes, uint32_t size, G3Level& level, LoadError& error)
{
    if (!RecogniseG3Image(bytes, size, error))
        return false;
    // The tag check guarantees only 43 bytes. This one makes the field reads below stay inside the
    // file and keeps the later subtraction from wrapping below zero.
    if (size < G3_HEADER_END + G3_TRAILER_SIZE) {
        error.Refuse(LOAD_DAMAGED, "Gothic 3 image: the file is shorter than its header and trailer");
        return false;
    }
    level.format = FindFourCcFormat(G3_FORMATS, bytes + G3_FOURCC_OFFSET);
    if (level.format == nullptr) {
        error.Refuse(LOAD_UNSUPPORTED, "Gothic 3 images in %s are not read (only DXT1 to DXT5)",
                     FourCcText(bytes + G3_FOURCC_OFFSET).c_str());
        return false;
    }
    level.width = ReadU32(bytes + G3_WIDTH_OFFSET);
    level.height = ReadU32(bytes + G3_HEIGHT_OFFSET);
    // The count is 64-bit, so that huge sizes in the header are compared in full. A 4 x 4 DXT1
    // level takes 8 bytes and so needs a file of at least 75 + 9 + 8 = 92.
    level.byteCount = level.format->SurfaceBytes(level.width, level.height);
    // The level lies between the header and the trailer, or the file is damaged.
    if (level.width == 0 || level.height == 0 || level.byteCount > size - G3_HEADER_END - G3_TRAILER_SIZE) {
        error.Refuse(LOAD_DAMAGED, "Gothic 3 image: the file is too short for its %u x %u pixels", level.width,
                     level.height);
        return false;
    }
    return true;
}

} // namespace

bool IsG3Image(const uint8_t* bytes, uint32_t size)
{
    // The reason for a refusal is dropped here; callers who want it use RecogniseG3Image.
    LoadError error;
    return RecogniseG3Image(bytes, size, error);
}

bool RecogniseG3Image(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    if (bytes != nullptr && size >= G3_TAG_OFFSET + G3_TAG.size()) {
        // The view carries its own length, as the tag in the file need not end in a zero.
        std::string_view tag(reinterpret_cast<const char*>(bytes + G3_TAG_OFFSET), G3_TAG.size());
        if (platform::EqualsIgnoreCase(tag, G3_TAG))
            return true;
    }
    error.Refuse(LOAD_NOT_RECOGNISED, "Gothic 3 image: no \"g3img\" tag at offset %u", G3_TAG_OFFSET);
    return false;
}

bool ReadG3ImageHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error)
{
    G3Level level;
    if (!ReadLevel(bytes, size, level, error))
        return false;
    header = {level.format->format, level.width, level.height};
    return true;
}

Decoded DecodeG3Image(const LoadContext&, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                      LoadError& error)
{
    G3Level level;
    if (!ReadLevel(bytes, size, level, error))
        return Decoded::Refused;
    PictureFill fill(name, image, error);
    if (!fill.Begin(level.format->format, level.width, level.height))
        return Decoded::Refused;
    // The smaller of the two sizes bounds the copy on both the file's side and the picture's.
    size_t count = static_cast<size_t>(std::min<uint64_t>(level.byteCount, fill.LevelSize()));
    // Counting back from the trailer skips whatever lies between the header and this level.
    if (count != 0)
        std::memcpy(fill.Level().bits, bytes + size - G3_TRAILER_SIZE - level.byteCount, count);
    return fill.Finish();
}

