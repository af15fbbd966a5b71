#include "image/tga.h"

#include "foundation/little_endian.h"
#include "image/argb_conversion.h"
#include "image/dxt.h"
#include "image/image.h"
#include "image/picture_budget.h"
#include "image/picture_fill.h"
#include "image/picture_side.h"
#include "image/row_halving.h"
#include "image/texture_cache.h"
#include "image/tga_pixel_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t TGA_HEADER_SIZE = 18;
constexpr uint32_t TGA_ID_LENGTH_OFFSET = 0;
constexpr uint32_t TGA_COLOUR_MAP_TYPE_OFFSET = 1;
constexpr uint32_t TGA_IMAGE_TYPE_OFFSET = 2;
constexpr uint32_t TGA_COLOUR_MAP_FIRST_OFFSET = 3;
constexpr uint32_t TGA_COLOUR_MAP_LENGTH_OFFSET = 5;
constexpr uint32_t TGA_COLOUR_MAP_DEPTH_OFFSET = 7;
constexpr uint32_t TGA_WIDTH_OFFSET = 12;
constexpr uint32_t TGA_HEIGHT_OFFSET = 14;
constexpr uint32_t TGA_DEPTH_OFFSET = 16;
constexpr uint32_t TGA_DESCRIPTOR_OFFSET = 17;
constexpr uint8_t TGA_NO_COLOUR_MAP = 0;
constexpr uint8_t TGA_WITH_COLOUR_MAP = 1;
constexpr uint8_t TGA_COLOUR_MAPPED = 1;
constexpr uint8_t TGA_TRUE_COLOUR = 2;
constexpr uint8_t TGA_GREY = 3;
// Added to the three types above for run-length packets.
constexpr uint8_t TGA_RUN_LENGTH = 8;
constexpr uint8_t TGA_LARGEST_DEPTH = 32;
constexpr uint8_t TGA_RIGHT_TO_LEFT = 0x10;
constexpr uint8_t TGA_TOP_DOWN = 0x20;
constexpr uint8_t TGA_WRITTEN_DEPTH = 32;
constexpr uint8_t TGA_WRITTEN_DESCRIPTOR = 8; // 8 alpha bits, origin at the bottom left
constexpr uint32_t TGA_LARGEST_SIDE = 0xFFFF;
constexpr uint32_t TGA_MAP_ENTRIES = 256;
constexpr uint8_t TGA_OPAQUE = 255;
// Rows a written file takes from the picture at a time: a multiple of the 4-row blocks.
constexpr uint32_t TGA_BAND_ROWS = 64;

// The colour map as B, G, R, A entries for the 8-bit indices; an index outside the stored
// entries is transparent black.
using TgaColourMap = std::array<uint8_t, TGA_MAP_ENTRIES * 4>;

// Writes one stored row of count pixels into a row of the Image.
using TgaRowConverter = void (*)(const TgaColourMap& map, const uint8_t* stored, uint32_t count, uint8_t* row);

// For depths whose stored bytes already have the layout of the Image's format, so a row needs no
// change.
void CopyRow(const uint8_t* stored, uint32_t count, uint8_t* row, uint32_t bytesPerPixel)
{
    std::memcpy(row, stored, size_t{count} * bytesPerPixel);
}

// The map goes unused here and in the other converters of unmapped pixels; they take it to fit
// TgaRowConverter.
void CopyRow32(const TgaColourMap&, const uint8_t* stored, uint32_t count, uint8_t* row)
{
    CopyRow(stored, count, row, 4);
}

void CopyRow24(const TgaColourMap&, const uint8_t* stored, uint32_t count, uint8_t* row)
{
    CopyRow(stored, count, row, 3);
}

void CopyRow8(const TgaColourMap&, const uint8_t* stored, uint32_t count, uint8_t* row)
{
    CopyRow(stored, count, row, 1);
}

void ConvertRow16(const TgaColourMap&, const uint8_t* stored, uint32_t count, uint8_t* row)
{
    CopyOpaque1555(stored, count, row);
}

void ConvertGrey8(const TgaColourMap&, const uint8_t* stored, uint32_t count, uint8_t* row)
{
    ConvertL8ToArgb(stored, count, row);
}

// Each pixel is a grey byte, then its alpha.
void ConvertGreyAlpha(const TgaColourMap&, const uint8_t* stored, uint32_t count, uint8_t* row)
{
    for (uint32_t i = 0; i < count; ++i, stored += 2, row += 4) {
        row[0] = row[1] = row[2] = stored[0];
        row[3] = stored[1];
    }
}

// A byte index cannot pass the map's 256 entries, so it needs no range check. Index 3 copies the
// map's bytes 12 to 15.
void ConvertMapped8(const TgaColourMap& map, const uint8_t* stored, uint32_t count, uint8_t* row)
{
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(row + 4 * i, &map[size_t{stored[i]} * 4], 4);
}

// One readable combination of image type and stored depth, with the Image format it becomes and
// the converter that gets it there. The converter has to write rows in exactly that format.
struct TgaFormat {
    uint8_t imageType; // without the run-length flag
    uint8_t depth;
    PixelFormat format;
    TgaRowConverter convert;
};

// Eight-bit true colour has no defined layout; each byte becomes an opaque grey pixel.
constexpr TgaFormat TGA_FORMATS[] = {
    {TGA_TRUE_COLOUR, 32, PF_ARGB8888, CopyRow32},
    {TGA_TRUE_COLOUR, 24, PF_RGB888, CopyRow24},
    {TGA_TRUE_COLOUR, 16, PF_ARGB1555, ConvertRow16},
    {TGA_TRUE_COLOUR, 8, PF_ARGB8888, ConvertGrey8},
    {TGA_GREY, 8, PF_L8, CopyRow8},
    {TGA_GREY, 16, PF_ARGB8888, ConvertGreyAlpha},
    {TGA_COLOUR_MAPPED, 8, PF_ARGB8888, ConvertMapped8},
};

// Needs a header of full length, which RecogniseTga has to confirm first. Clearing the run-length
// flag lets type 10 find the same row as type 2. Null means that the type and depth do not go
// together here, as with 24-bit grey.
const TgaFormat* FindTgaFormat(const uint8_t* bytes)
{
    uint8_t imageType = bytes[TGA_IMAGE_TYPE_OFFSET] & ~TGA_RUN_LENGTH;
    for (const TgaFormat& row : TGA_FORMATS) {
        if (row.imageType == imageType && row.depth == bytes[TGA_DEPTH_OFFSET])
            return &row;
    }
    return nullptr;
}

// Rounds up to whole bytes: a 15-bit entry takes (15 + 7) / 8 = 2.
uint32_t EntryBytes(uint32_t depth)
{
    return (depth + 7) / 8;
}

// One colour-map entry of 15, 16, 24 or 32 bits as B, G, R, A; 16-bit entries carry no alpha.
bool PutMapEntry(const uint8_t* entry, uint32_t depth, uint8_t* out)
{
    if (depth == 15 || depth == 16) {
        // Blue sits in the lowest five bits, green in the next five and red above them: 0x7C00 is
        // full red, with 31 in the last field and 0 in the others.
        uint32_t pixel = ReadU16(entry);
        out[0] = static_cast<uint8_t>(Widen5(pixel & 31));
        out[1] = static_cast<uint8_t>(Widen5((pixel >> 5) & 31));
        out[2] = static_cast<uint8_t>(Widen5((pixel >> 10) & 31));
        out[3] = TGA_OPAQUE;
    } else if (depth == 24 || depth == 32) {
        std::memcpy(out, entry, 3);
        out[3] = depth == 32 ? entry[3] : TGA_OPAQUE;
    } else {
        return false;
    }
    return true;
}

// The header's fields that decide how the pixels are read, each checked against the file.
struct TgaPicture {
    const TgaFormat* format = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    // Bytes of a pixel as stored in the file, which can differ from the Image's: a colour-mapped
    // pixel has 1 here and becomes 4.
    uint32_t pixelBytes = 0;
    bool runLength = false;
    bool topDown = false;
    bool rightToLeft = false;
    uint64_t pixelsOffset = 0;
    TgaColourMap map = {};
};

// The stored entries sit at indices first to first + length - 1.
bool ReadColourMap(const uint8_t* bytes, uint32_t size, uint64_t offset, TgaPicture& picture, LoadError& error)
{
    uint32_t first = ReadU16(bytes + TGA_COLOUR_MAP_FIRST_OFFSET);
    uint32_t length = ReadU16(bytes + TGA_COLOUR_MAP_LENGTH_OFFSET);
    uint32_t depth = bytes[TGA_COLOUR_MAP_DEPTH_OFFSET];
    uint32_t entryBytes = EntryBytes(depth);
    // The whole map must lie within the file before an entry is read, since the loop below does no
    // checks of its own. The sum is done in 64 bits.
    if (length == 0 || offset + uint64_t{length} * entryBytes > size) {
        error.Refuse(LOAD_DAMAGED, "Targa: the colour map of %u entries is not in the file", length);
        return false;
    }
    // Entries past index 255 are dropped, as no 8-bit pixel can name them. With first 250 and
    // length 10 the loop stops at 256 and stores six entries. The file position counts from first,
    // the map position from 0.
    for (uint32_t index = first; index < std::min(first + length, TGA_MAP_ENTRIES); ++index) {
        if (!PutMapEntry(bytes + offset + size_t{index - first} * entryBytes, depth, &picture.map[index * 4])) {
            error.Refuse(LOAD_UNSUPPORTED, "Targa colour-map entries of %u bits are not read", depth);
            return false;
        }
    }
    return true;
}

// Each packet of at least 1 + pixel bytes gives at most TGA_LARGEST_PACKET pixels.
bool PixelsFitTheFile(const TgaPicture& picture, uint32_t size)
{
    // The caller must have made sure that pixelsOffset is not beyond size, or this subtraction
    // would wrap around.
    uint64_t available = size - picture.pixelsOffset;
    uint64_t pixels = uint64_t{picture.width} * picture.height;
    // This is only an upper bound: 10 bytes of 4-byte pixels hold at most 10 / 5 = 2 packets, but
    // those may be short ones. A file that passes can still run out of pixels, which DecodeTga
    // notices while reading rows.
    if (picture.runLength)
        return pixels <= available / (1 + picture.pixelBytes) * TGA_LARGEST_PACKET;
    return pixels * picture.pixelBytes <= available;
}

bool ReadPicture(const uint8_t* bytes, uint32_t size, TgaPicture& picture, LoadError& error)
{
    // Has to come first: it establishes that the 18 header bytes exist, and everything below reads
    // them freely.
    if (!RecogniseTga(bytes, size, error))
        return false;
    picture.format = FindTgaFormat(bytes);
    if (picture.format == nullptr) {
        error.Refuse(LOAD_UNSUPPORTED, "Targa image type %u with %u-bit pixels is not read",
                     bytes[TGA_IMAGE_TYPE_OFFSET], bytes[TGA_DEPTH_OFFSET]);
        return false;
    }
    picture.width = ReadU16(bytes + TGA_WIDTH_OFFSET);
    picture.height = ReadU16(bytes + TGA_HEIGHT_OFFSET);
    // Exact, because the depths in TGA_FORMATS are multiples of 8.
    picture.pixelBytes = picture.format->depth / 8;
    picture.runLength = (bytes[TGA_IMAGE_TYPE_OFFSET] & TGA_RUN_LENGTH) != 0;
    picture.topDown = (bytes[TGA_DESCRIPTOR_OFFSET] & TGA_TOP_DOWN) != 0;
    picture.rightToLeft = (bytes[TGA_DESCRIPTOR_OFFSET] & TGA_RIGHT_TO_LEFT) != 0;
    // The image ID, of 0 to 255 bytes, lies between the header and the colour map.
    uint64_t mapOffset = TGA_HEADER_SIZE + uint64_t{bytes[TGA_ID_LENGTH_OFFSET]};
    picture.pixelsOffset = mapOffset;
    if (bytes[TGA_COLOUR_MAP_TYPE_OFFSET] == TGA_WITH_COLOUR_MAP) {
        // Pictures of other types may carry a colour map too; their pixels follow it.
        if (picture.format->imageType == TGA_COLOUR_MAPPED && !ReadColourMap(bytes, size, mapOffset, picture, error))
            return false;
        // Skips the map whether or not it was read. With no ID, 256 entries of 24 bits put the
        // pixels at 18 + 768 = 786.
        picture.pixelsOffset += uint64_t{ReadU16(bytes + TGA_COLOUR_MAP_LENGTH_OFFSET)} *
                                EntryBytes(bytes[TGA_COLOUR_MAP_DEPTH_OFFSET]);
    }
    // The order matters: PixelsFitTheFile may only run once the offset is known to lie within the
    // file.
    if (picture.pixelsOffset > size || !PixelsFitTheFile(picture, size)) {
        error.Refuse(LOAD_DAMAGED, "Targa: the file is too short for its %u x %u pixels", picture.width,
                     picture.height);
        return false;
    }
    return true;
}

// Turns a stored row that runs right to left around.
void MirrorRow(uint8_t* row, uint32_t count, uint32_t pixelBytes)
{
    // Swaps pixels from both ends towards the middle: of five pixels, 0 trades with 4 and 1 with
    // 3, and the middle one stays. The bytes within a pixel keep their order.
    for (uint32_t i = 0; i < count / 2; ++i)
        std::swap_ranges(row + size_t{i} * pixelBytes, row + size_t{i + 1} * pixelBytes,
                         row + size_t{count - 1 - i} * pixelBytes);
}

// Writes the level's rows bottom first, a band at a time, so that the picture is never held
// a second time as 32-bit pixels.
bool WriteRowsBottomFirst(Image& image, uint32_t level, uint32_t width, uint32_t height, platform::WritableFile& file)
{
    const size_t rowBytes = size_t{width} * 4;
    std::unique_ptr<uint8_t[]> band(new (std::nothrow) uint8_t[rowBytes * TGA_BAND_ROWS]);
    if (!band)
        return false;
    for (uint32_t bandEnd = height; bandEnd > 0;) {
        uint32_t bandStart = (bandEnd - 1) / TGA_BAND_ROWS * TGA_BAND_ROWS;
        if (!image.DecodeRowsToArgb(level, bandStart, bandEnd - bandStart, band.get()))
            return false;
        for (uint32_t y = bandEnd; y > bandStart; --y) {
            if (!file.Write(band.get() + rowBytes * (y - 1 - bandStart), rowBytes))
                return false;
        }
        bandEnd = bandStart;
    }
    return true;
}

} // namespace

bool IsTga(const uint8_t* bytes, uint32_t size)
{
    LoadError error;
    return RecogniseTga(bytes, size, error);
}

bool RecogniseTga(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    if (bytes == nullptr || size < TGA_HEADER_SIZE) {
        error.Refuse(LOAD_NOT_RECOGNISED, "Targa: the file is shorter than the 18-byte header");
        return false;
    }
    uint8_t mapType = bytes[TGA_COLOUR_MAP_TYPE_OFFSET];
    uint8_t imageType = bytes[TGA_IMAGE_TYPE_OFFSET] & ~TGA_RUN_LENGTH;
    bool knownType = imageType == TGA_TRUE_COLOUR || imageType == TGA_GREY || imageType == TGA_COLOUR_MAPPED;
    if (mapType != TGA_NO_COLOUR_MAP && mapType != TGA_WITH_COLOUR_MAP)
        error.Refuse(LOAD_UNSUPPORTED, "Targa colour-map type %u is not read", mapType);
    else if (imageType == TGA_COLOUR_MAPPED && mapType == TGA_NO_COLOUR_MAP)
        error.Refuse(LOAD_DAMAGED, "colour-mapped Targa without a colour map");
    else if (!knownType)
        error.Refuse(LOAD_UNSUPPORTED, "Targa image type %u is not read", bytes[TGA_IMAGE_TYPE_OFFSET]);
    else if (bytes[TGA_DEPTH_OFFSET] > TGA_LARGEST_DEPTH)
        error.Refuse(LOAD_UNSUPPORTED, "Targa pixels of %u bits are not read", bytes[TGA_DEPTH_OFFSET]);
    else
        return true;
    return false;
}

bool ReadTgaHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error)
{
    TgaPicture picture;
    if (!ReadPicture(bytes, size, picture, error))
        return false;
    header = {picture.format->format, picture.width, picture.height};
    return true;
}

// Rows are read in stored order and placed by the descriptor's origin bits; with a drawn side
// in the context, halved as they come, as 32-bit pixels, while the longer side stays at least that.
Decoded DecodeTga(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error)
{
    TgaPicture picture;
    if (!ReadPicture(bytes, size, picture, error))
        return Decoded::Refused;
    const uint32_t halvings = HalvingsForSide(picture.width, picture.height, context.drawnSide, ROW_HALVING_LIMIT);
    const PixelFormat format = picture.format->format;
    // The budget holds for the whole picture, however little of it is kept.
    if (!PictureFitsBudget(name, picture.width, picture.height, error))
        return Decoded::Refused;
    PictureFill fill(name, image, error);
    if (!fill.Begin(halvings != 0 ? PF_ARGB8888 : format, picture.width >> halvings, picture.height >> halvings))
        return Decoded::Refused;
    const LockedLevel& level = fill.Level();
    // A halved picture's rows go through a row of the file's format and one of 32-bit pixels.
    const PixelFormatInfo& info = FormatInfo(format);
    const size_t formatRowBytes = size_t{picture.width} * std::max(info.memoryBits, info.textureBits) / 8;
    const size_t rowBytes = size_t{picture.width} * picture.pixelBytes;
    std::unique_ptr<uint8_t[]> stored(
        new (std::nothrow) uint8_t[halvings != 0 ? rowBytes + formatRowBytes + size_t{picture.width} * 4 : rowBytes]);
    RowHalving halving(level, picture.width, picture.height, halvings);
    if (!stored || !halving.Ready()) {
        error.Refuse(LOAD_NO_ROOM, "no memory for a row of the picture");
        return Decoded::Refused;
    }
    uint8_t* converted = stored.get() + rowBytes;
    uint8_t* argb = converted + formatRowBytes;
    TgaPixelSource source(bytes + picture.pixelsOffset, bytes + size, picture.pixelBytes, picture.runLength);
    for (uint32_t row = 0; row < picture.height; ++row) {
        if (!source.Read(stored.get(), picture.width)) {
            error.Refuse(LOAD_DAMAGED, "Targa: the pixels end in row %u of %u", row + 1, picture.height);
            return Decoded::Refused;
        }
        if (picture.rightToLeft)
            MirrorRow(stored.get(), picture.width, picture.pixelBytes);
        uint32_t imageRow = picture.topDown ? row : picture.height - 1 - row;
        if (halvings == 0) {
            picture.format->convert(picture.map, stored.get(), picture.width, level.bits + size_t{imageRow} * level.pitch);
            continue;
        }
        picture.format->convert(picture.map, stored.get(), picture.width, converted);
        RowConverterOf(format)(converted, picture.width, argb);
        halving.Add(imageRow, argb);
    }
    return fill.Finish();
}

bool SaveTga(platform::FileWriter& files, Image* image, const char* path, uint32_t level)
{
    LockedLevel locked;
    // The header holds 16-bit sides; a larger picture cannot be written faithfully.
    if (image == nullptr || !image->Lock(level, locked) || locked.width > TGA_LARGEST_SIDE ||
        locked.height > TGA_LARGEST_SIDE)
        return false;
    std::array<uint8_t, TGA_HEADER_SIZE> header = {};
    header[TGA_IMAGE_TYPE_OFFSET] = TGA_TRUE_COLOUR;
    WriteU16(&header[TGA_WIDTH_OFFSET], locked.width);
    WriteU16(&header[TGA_HEIGHT_OFFSET], locked.height);
    header[TGA_DEPTH_OFFSET] = TGA_WRITTEN_DEPTH;
    header[TGA_DESCRIPTOR_OFFSET] = TGA_WRITTEN_DESCRIPTOR;
    std::string reason;
    return files.WriteWhole(
        path,
        [&](platform::WritableFile& file) {
            return file.Write(header.data(), header.size()) &&
                   WriteRowsBottomFirst(*image, level, locked.width, locked.height, file);
        },
        reason);
}

bool SaveTgaByHandle(platform::FileWriter& files, TextureCache& cache, int32_t handle, const char* path,
                     uint32_t level)
{
    return SaveTga(files, cache.Find(handle), path, level);
}
