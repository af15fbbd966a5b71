/*
 * Copies the largest level of a tagged DXT image into an Image, still compressed. The tag, the
 * total length, the FourCC code and the picture's size are checked in that order before a
 * PictureFill is begun. The level is found by counting back from the end of the file, not forward
 * from the header.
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

// Unlike the tag, these codes must match in case, as they are compared byte for byte.
constexpr FourCcFormat G3_FORMATS[] = {
    {"DXT1", PF_DXT1, 1, 2}, {"DXT2", PF_DXT3, 1, 1}, {"DXT3", PF_DXT3, 1, 1},
    {"DXT4", PF_DXT5, 1, 1}, {"DXT5", PF_DXT5, 1, 1},
};

} // namespace

bool IsG3Image(const uint8_t* bytes, uint32_t size)
{
    LoadError error;
    return RecogniseG3Image(bytes, size, error);
}

bool RecogniseG3Image(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    // The tag ends at byte 43, so a shorter file is refused before any of it is read.
    if (bytes != nullptr && size >= G3_TAG_OFFSET + G3_TAG.size()) {
        std::string_view tag(reinterpret_cast<const char*>(bytes + G3_TAG_OFFSET), G3_TAG.size());
        if (platform::EqualsIgnoreCase(tag, G3_TAG))
            return true;
    }
    error.Refuse(LOAD_NOT_RECOGNISED, "Gothic 3 image: no \"g3img\" tag at offset %u", G3_TAG_OFFSET);
    return false;
}

Decoded DecodeG3Image(const LoadContext&, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                      LoadError& error)
{
    if (!RecogniseG3Image(bytes, size, error))
        return Decoded::Refused;
    // Recognition vouches for only 43 bytes. Header and trailer take 75 + 9 = 84, which covers the
    // size and code fields read below and keeps the later subtraction from size from wrapping.
    if (size < G3_HEADER_END + G3_TRAILER_SIZE) {
        error.Refuse(LOAD_DAMAGED, "Gothic 3 image: the file is shorter than its header and trailer");
        return Decoded::Refused;
    }
    const FourCcFormat* format = FindFourCcFormat(G3_FORMATS, bytes + G3_FOURCC_OFFSET);
    if (format == nullptr) {
        error.Refuse(LOAD_UNSUPPORTED, "Gothic 3 images in %s are not read (only DXT1 to DXT5)",
                     FourCcText(bytes + G3_FOURCC_OFFSET).c_str());
        return Decoded::Refused;
    }
    uint32_t width = ReadU32(bytes + G3_WIDTH_OFFSET);
    uint32_t height = ReadU32(bytes + G3_HEIGHT_OFFSET);
    // Computed in 64 bits, so that large sides from the file are not cut to 32 bits before the
    // comparison with its length.
    uint64_t levelBytes = format->SurfaceBytes(width, height);
    // The level lies between the header and the trailer, or the file is damaged.
    if (width == 0 || height == 0 || levelBytes > size - G3_HEADER_END - G3_TRAILER_SIZE) {
        error.Refuse(LOAD_DAMAGED, "Gothic 3 image: the file is too short for its %u x %u pixels", width, height);
        return Decoded::Refused;
    }
    PictureFill fill(name, image, error);
    if (!fill.Begin(format->format, width, height))
        return Decoded::Refused;
    // The level ends where the trailer starts, and whatever lies between header and level is
    // skipped. In a file of 3000 bytes, a 64 x 64 DXT1 level of 2048 bytes starts at 3000 - 9 -
    // 2048 = 943. The check above keeps this from falling inside the header.
    const uint8_t* level = bytes + size - G3_TRAILER_SIZE - levelBytes;
    // Limits the copy to the room in the destination level as well as to the bytes the file was
    // found to hold.
    size_t count = static_cast<size_t>(std::min<uint64_t>(levelBytes, fill.LevelSize()));
    if (count != 0)
        std::memcpy(fill.Level().bits, level, count);
    return fill.Finish();
}

int32_t LoadG3Image(const char* name, const uint8_t* bytes, uint32_t size)
{
    return LoadWithCurrentContext(DecodeG3Image, name, bytes, size);
}
