/*
 * Decodes one mip level of a VTF picture, taken either from the file itself or from the zlib
 * payload of a TTH container's companion. ReadVtfSummary first checks the signatures and gathers
 * the header fields into a VtfSummary, which the later steps use instead of the raw header.
 * DecodeVtfWithCompanion then finds the pixel format, picks the source bytes, chooses a level,
 * computes where it starts and copies it into the image through PictureFill. The sizes read from a
 * file are compared with the bytes really present before pixels are copied.
 */
#include "image/vtf.h"

#include "foundation/little_endian.h"
#include "image/four_cc_format.h"
#include "image/picture_budget.h"
#include "image/picture_fill.h"
#include "image/picture_side.h"
#include "image/vtf_header.h"
#include "platform/message_sink.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr uint32_t VTF_MINIMUM_FILE_SIZE = 65;

constexpr uint16_t TTH_VERSION = 1;
constexpr uint32_t TTH_VERSION_OFFSET = 4;
constexpr uint32_t TTH_LEVEL_COUNT_OFFSET = 6;
constexpr uint32_t TTH_MISSING_LEVELS_OFFSET = 7;
constexpr uint32_t TTH_ENTRIES_OFFSET = 12;
constexpr uint32_t TTH_ENTRY_SIZE = 8;
// The inflated and compressed sizes of the payload, right before the VTF header.
constexpr uint32_t TTH_PAYLOAD_SIZES = 8;
// Deflate never expands its input more than 1032 times, so a larger stated size is false.
constexpr uint64_t TTZ_INFLATE_RATIO_LIMIT = 1032;

constexpr size_t VTF_MESSAGE_CAPACITY = 64;

// Bits a pixel that the reader counts; block formats take whole 4 x 4 blocks instead.
struct VtfFormat {
    // The number in the header, matched exactly by FindVtfFormat; a number without a row in the
    // table is an unsupported format.
    uint32_t vtfFormat;
    PixelFormat format;
    uint32_t bitsPerPixel;
};

// The bytes of RGBA8888 and UVWQ8888 are kept in the file's order; no channel is swapped.
constexpr VtfFormat VTF_FORMATS[] = {
    {0, PF_ARGB8888, 32},   // RGBA8888
    {3, PF_RGB888, 24},     // BGR888
    {12, PF_ARGB8888, 32},  // BGRA8888
    {13, PF_DXT1, 4},       // DXT1
    {15, PF_DXT5, 8},       // DXT5
    {22, PF_V8U8, 16},      // UV88
    {23, PF_ARGB8888, 32},  // UVWQ8888
    {24, PF_RGBA16F, 64},   // RGBA16161616F
};

const VtfFormat* FindVtfFormat(uint32_t vtfFormat)
{
    for (const VtfFormat& row : VTF_FORMATS) {
        if (row.vtfFormat == vtfFormat)
            return &row;
    }
    return nullptr;
}

bool IsVtfHeader(const uint8_t* at)
{
    return IsFourCc(at, "VTF") && ReadU32(at + VTF_MAJOR_OFFSET) == VTF_MAJOR_VERSION;
}

bool IsTthContainer(const uint8_t* bytes)
{
    return IsFourCc(bytes, "TTH") && ReadU16(bytes + TTH_VERSION_OFFSET) == TTH_VERSION;
}

// The VTF header follows the fixed fields, one entry for each level and the two payload sizes.
// With 10 levels that is 12 + 8 * 10 + 8 = 100, and the sizes lie at 92.
uint32_t TthVtfOffset(const uint8_t* bytes)
{
    return TTH_ENTRIES_OFFSET + TTH_ENTRY_SIZE * bytes[TTH_LEVEL_COUNT_OFFSET] + TTH_PAYLOAD_SIZES;
}

// The product is taken in 64 bits, because two 16-bit sides times 64 bits a pixel pass 32 bits. A
// 16 x 16 BGR888 level is 256 * 24 / 8 = 768 bytes.
uint64_t LevelBytes(const VtfFormat& format, uint64_t width, uint64_t height)
{
    if (IsBlockFormat(format.format))
        return BlockLevelBytes(format.format, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    return width * height * format.bitsPerPixel / 8;
}

// Bytes of the mip levels stored before the given one (smaller levels come first in the
// file); each level halves the sides down to 1.
uint64_t SmallerLevelsSize(const VtfSummary& summary, const VtfFormat& format, uint32_t level)
{
    uint64_t w = summary.width;
    uint64_t h = summary.height;
    uint64_t bytes = 0;
    // Walks from level 1 to the smallest but adds only levels past the wanted one. For a 4 x 4
    // BGRA8888 picture with 3 levels, level 0 starts after 16 + 4 = 20 bytes and level 1 after 4,
    // each times frames and faces.
    for (uint32_t smaller = 1; smaller < summary.mipCount; ++smaller) {
        w = std::max<uint64_t>(w >> 1, 1);
        h = std::max<uint64_t>(h >> 1, 1);
        if (smaller > level)
            bytes += LevelBytes(format, w, h);
    }
    // Each level stores all its frames and faces together, so the result is where the wanted
    // level's first face of its first frame begins.
    return uint64_t{summary.frames} * summary.faces * bytes;
}

void ShowUnsupportedFormat(uint32_t vtfFormat)
{
    char text[VTF_MESSAGE_CAPACITY];
    std::snprintf(text, sizeof text, "VTF Texture Format '%d' Is Unsupported!", static_cast<int>(vtfFormat));
    platform::ShowRefusal(text);
}

// The TTH payload inflated from the companion; null when zlib does not report success or the
// payload passes the picture budget.
std::unique_ptr<uint8_t[]> InflatePayload(const char* name, const uint8_t* bytes, const VtfSummary& summary,
                                          std::span<const uint8_t> companion, uint64_t& inflatedSize,
                                          LoadError& error)
{
    // The subtraction cannot wrap: for a container headerOffset is at least 12 + 8 = 20.
    const uint8_t* sizes = bytes + summary.headerOffset - TTH_PAYLOAD_SIZES;
    uint64_t statedSize = ReadU32(sizes);
    // Cut to the companion's real length, so that zlib is never told to read past the span,
    // whatever the header states.
    uint64_t compressedSize = std::min<uint64_t>(ReadU32(sizes + 4), companion.size());
    if (companion.empty()) {
        error.Refuse(LOAD_MISSING, "TTH: the pixels are in a .ttz companion, and there is none");
        return nullptr;
    }
    // Checked before any allocation, so a small companion cannot demand a huge buffer: 100
    // compressed bytes allow at most 103200 unpacked ones.
    if (statedSize > compressedSize * TTZ_INFLATE_RATIO_LIMIT) {
        error.Refuse(LOAD_DAMAGED, "TTZ: %llu compressed bytes cannot unpack to the %llu bytes the header states",
                     static_cast<unsigned long long>(compressedSize), static_cast<unsigned long long>(statedSize));
        return nullptr;
    }
    if (!UnpackedDataFitsBudget(name, statedSize, error))
        return nullptr;
    std::unique_ptr<uint8_t[]> payload(new (std::nothrow) uint8_t[statedSize]());
    if (!payload) {
        error.Refuse(LOAD_NO_ROOM, "no memory for the %llu bytes of the payload",
                     static_cast<unsigned long long>(statedSize));
        return nullptr;
    }
    uLongf produced = static_cast<uLongf>(statedSize);
    int status = uncompress(payload.get(), &produced, companion.data(), static_cast<uLong>(compressedSize));
    if (status != Z_OK) {
        error.Refuse(LOAD_DAMAGED, "TTZ: zlib cannot inflate the payload (%s)", zError(status));
        return nullptr;
    }
    // zlib may produce fewer bytes than the header states, so the caller measures its level
    // against this count.
    inflatedSize = produced;
    return payload;
}

} // namespace

bool IsVtfOrTth(const uint8_t* bytes, uint32_t size)
{
    LoadError error;
    return RecogniseVtfOrTth(bytes, size, error);
}

bool RecogniseVtfOrTth(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    // The length test comes first because the signature tests read the first bytes.
    if (bytes == nullptr || size < VTF_MINIMUM_FILE_SIZE)
        error.Refuse(LOAD_NOT_RECOGNISED, "VTF: the file is shorter than %u bytes", VTF_MINIMUM_FILE_SIZE);
    else if (!IsVtfHeader(bytes) && !IsTthContainer(bytes))
        error.Refuse(LOAD_NOT_RECOGNISED, "not a VTF file of major version %u nor a TTH container of version %u",
                     VTF_MAJOR_VERSION, TTH_VERSION);
    else
        return true;
    return false;
}

bool ReadVtfSummary(const uint8_t* bytes, uint32_t size, VtfSummary& summary, LoadError& error)
{
    if (!RecogniseVtfOrTth(bytes, size, error))
        return false;
    // Starts from the defaults, so a reused summary keeps nothing of an earlier file; faces must
    // be 1 again for a picture that is no cube map.
    summary = VtfSummary{};
    summary.inTth = IsTthContainer(bytes);
    summary.headerOffset = summary.inTth ? TthVtfOffset(bytes) : 0;
    // Added in 64 bits. For a plain VTF the offset is 0 and the test passes, since at least 65
    // bytes are known to be there; for a container the level count can push the header up to
    // offset 2060.
    if (uint64_t{summary.headerOffset} + VTF_HEADER_FIELDS > size) {
        error.Refuse(LOAD_DAMAGED, "TTH: the VTF header at offset %u lies past the end of the file",
                     summary.headerOffset);
        return false;
    }
    const uint8_t* header = bytes + summary.headerOffset;
    if (!IsVtfHeader(header)) {
        error.Refuse(LOAD_DAMAGED, "TTH: no VTF header of major version %u at offset %u", VTF_MAJOR_VERSION,
                     summary.headerOffset);
        return false;
    }
    summary.width = ReadU16(header + VTF_WIDTH_OFFSET);
    summary.height = ReadU16(header + VTF_HEIGHT_OFFSET);
    summary.frames = ReadU16(header + VTF_FRAMES_OFFSET);
    if ((ReadU32(header + VTF_FLAGS_OFFSET) & VTF_FLAG_ENVIRONMENT_MAP) != 0) {
        // Minor version 4 with first frame 0 gives 7 faces; minor version 5, or first frame
        // 0xFFFF, gives 6. The count matters because SmallerLevelsSize multiplies by it.
        bool sphereMap = ReadU32(header + VTF_MINOR_OFFSET) < VTF_SPHERE_MAP_BEFORE_MINOR &&
                         ReadU16(header + VTF_FIRST_FRAME_OFFSET) != VTF_NO_SPHERE_MAP_FRAME;
        summary.faces = VTF_CUBE_FACES + (sphereMap ? 1 : 0);
    }
    summary.vtfFormat = ReadU32(header + VTF_FORMAT_OFFSET);
    // A container's count comes from its own fields, not from the inner header: 10 levels of which
    // 3 are missing leave 7 in the payload.
    summary.mipCount = summary.inTth
                           ? static_cast<uint8_t>(bytes[TTH_LEVEL_COUNT_OFFSET] - bytes[TTH_MISSING_LEVELS_OFFSET])
                           : header[VTF_MIP_COUNT_OFFSET];
    summary.headerSize = ReadU32(header + VTF_HEADER_SIZE_OFFSET);
    summary.lowResolutionFormat = ReadU32(header + VTF_LOW_FORMAT_OFFSET);
    summary.lowResolutionWidth = header[VTF_LOW_WIDTH_OFFSET];
    summary.lowResolutionHeight = header[VTF_LOW_HEIGHT_OFFSET];
    return true;
}

bool ReadVtfSummary(const uint8_t* bytes, uint32_t size, VtfSummary& summary)
{
    LoadError error;
    return ReadVtfSummary(bytes, size, summary, error);
}

Decoded DecodeVtf(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error)
{
    // The empty span is unused for a plain VTF file; for a container it makes InflatePayload
    // refuse with LOAD_MISSING.
    return DecodeVtfWithCompanion(context, name, bytes, size, {}, image, error);
}

Decoded DecodeVtfWithCompanion(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                               std::span<const uint8_t> companion, Image& image, LoadError& error)
{
    VtfSummary summary;
    if (!ReadVtfSummary(bytes, size, summary, error))
        return Decoded::Refused;
    const VtfFormat* format = FindVtfFormat(summary.vtfFormat);
    if (format == nullptr) {
        // An unsupported format is also shown to the user and answered with the checker texture,
        // while damaged data below returns Refused.
        ShowUnsupportedFormat(summary.vtfFormat);
        error.Refuse(LOAD_UNSUPPORTED, "VTF pixel format %u is not read", summary.vtfFormat);
        return Decoded::Checker;
    }
    const uint8_t* source = nullptr;
    uint64_t available = 0;
    // Declared outside the branch because source points into it until the copy at the end.
    std::unique_ptr<uint8_t[]> payload;
    if (summary.inTth) {
        payload = InflatePayload(name, bytes, summary, companion, available, error);
        if (!payload)
            return Decoded::Refused;
        source = payload.get();
    } else {
        // The low-resolution picture is taken to be DXT1 whatever its format number says.
        uint64_t start = summary.headerSize;
        // DXT1 takes half a byte a pixel, so a 16 x 16 low-resolution picture moves the start on
        // by 128 bytes.
        if (summary.lowResolutionFormat != VTF_NO_LOW_RESOLUTION)
            start += summary.lowResolutionWidth * summary.lowResolutionHeight / 2;
        if (start > size) {
            error.Refuse(LOAD_DAMAGED, "VTF: the pixels would start at %llu, past the end of the file",
                         static_cast<unsigned long long>(start));
            return Decoded::Refused;
        }
        source = bytes + start;
        available = size - start;
    }
    // The last argument is the highest level number there is; a mip count of 0 is treated as 1,
    // which leaves only level 0.
    const uint32_t level =
        HalvingsForSide(summary.width, summary.height, context.drawnSide, std::max(summary.mipCount, 1u) - 1);
    // Below level 0 a side stops at 1, so 256 x 16 at level 5 is 8 x 1. Level 0 keeps the header's
    // sides unchanged, even a zero.
    const uint32_t width = level == 0 ? summary.width : std::max(summary.width >> level, 1u);
    const uint32_t height = level == 0 ? summary.height : std::max(summary.height >> level, 1u);
    uint64_t offset = SmallerLevelsSize(summary, *format, level);
    uint64_t levelSize = LevelBytes(*format, width, height);
    // The offset is compared first, so that available - offset cannot wrap around in the second
    // test.
    if (offset > available || levelSize > available - offset) {
        error.Refuse(LOAD_DAMAGED, "%s is too short for its %u x %u level %u",
                     summary.inTth ? "TTZ: the payload" : "VTF: the file", width, height, level);
        return Decoded::Refused;
    }
    PictureFill fill(name, image, error);
    if (!fill.Begin(format->format, width, height))
        return Decoded::Refused;
    // The smaller of the two sizes bounds the copy, so it neither reads past the checked level nor
    // writes past the image's.
    std::memcpy(fill.Level().bits, source + offset, std::min<uint64_t>(levelSize, fill.LevelSize()));
    return fill.Finish();
}
