/*
 * Holds one picture's pixels in a single owned buffer and converts them to 32 bits on request.
 * Create decides whether the buffer counts as a texture or as plain memory, and that choice
 * together with the format fixes the row pitch used everywhere else. Writers go through Lock and
 * Unlock, the latter moving the revision on so that the device copy can be refreshed. Upload turns
 * a memory picture into a texture by decoding it and shrinking it. Format, size, storage and
 * buffer describe each other, so they must change together.
 */
#include "image/image.h"

#include "foundation/bounded_string.h"
#include "image/argb_conversion.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A level of this many pixels or more is never converted to 32 bits, nor held in memory.
constexpr uint64_t IMAGE_PIXEL_LIMIT = uint64_t{1} << 30;

// Shared by Images that have no cache, so Renderer can return a reference in either case.
constexpr RendererValues DEFAULT_RENDERER_VALUES;

} // namespace

const RendererValues& Image::Renderer() const
{
    return renderer != nullptr ? *renderer : DEFAULT_RENDERER_VALUES;
}

Image::Image(const char* imageName)
{
    if (imageName == nullptr)
        return;
    size_t length = std::strlen(imageName);
    size_t keep = NAME_CAPACITY - 1;
    // The tail of a long path is the part that tells files apart: with 130 characters the copy
    // starts at character 3 and keeps 127.
    CopyBounded(name, keep, length > keep ? imageName + (length - keep) : imageName);
}

bool Image::AllocatePixels(size_t byteCount, NewPixels newPixels)
{
    // The trailing parentheses zero the array; without them its content is indeterminate and the
    // caller must write it. A failed allocation gives null instead of throwing.
    pixels.reset(newPixels == NewPixels::Cleared ? new (std::nothrow) uint8_t[byteCount]()
                                                 : new (std::nothrow) uint8_t[byteCount]);
    pixelBytes = pixels ? byteCount : 0;
    return pixels != nullptr;
}

bool Image::Create(PixelFormat pixelFormat, uint32_t pixelWidth, uint32_t pixelHeight, NewPixels newPixels)
{
    // Old pixels and the device copy go first, so a failed Create does not bring the former
    // picture back.
    Release();
    format = pixelFormat;
    width = pixelWidth;
    height = pixelHeight;
    // Set before the allocation, so levels is 1 even when that fails; this is why Lock and
    // LevelBytes also test pixels.
    levels = 1;
    frames = 1;
    const RendererValues& renderer = Renderer();
    const PixelFormatInfo& info = FormatInfo(pixelFormat);
    if (width <= renderer.maxTextureWidth && height <= renderer.maxTextureHeight && HasDeviceFormat(pixelFormat)) {
        storage = STORAGE_TEXTURE;
        // The device refuses textures without pixels.
        if (width == 0 || height == 0)
            return false;
        size_t byteCount = info.block ? static_cast<size_t>(BlockLevelBytes(pixelFormat, width, height))
                                      : size_t{width} * height * (info.textureBits / 8);
        if (!AllocatePixels(byteCount, newPixels))
            return false;
        lastUsedFrame = renderer.frameCounter;
        return true;
    }
    storage = STORAGE_MEMORY;
    // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32. A picture of
    // 32768 x 32768 is exactly 2^30 pixels and is refused.
    if (info.memoryBits == 0 || uint64_t{width} * height >= IMAGE_PIXEL_LIMIT)
        return false;
    return AllocatePixels(static_cast<size_t>(info.block ? BlockLevelBytes(pixelFormat, width, height)
                                                         : uint64_t{width} * info.memoryBits * height / 8),
                          newPixels);
}

uint32_t Image::Pitch() const
{
    const PixelFormatInfo& info = FormatInfo(format);
    // Block formats count a row of blocks, not of pixels: a DXT1 picture 10 wide has 3 blocks of 8
    // bytes, a pitch of 24.
    if (info.block)
        return BlocksAlong(width) * BlockBytes(format);
    // The same format may have different pixel sizes in a texture and in memory, so storage picks
    // the one that Create used.
    return storage == STORAGE_TEXTURE ? width * (info.textureBits / 8)
                                      : static_cast<uint32_t>(uint64_t{width} * info.memoryBits / 8);
}

bool Image::Lock(uint32_t level, LockedLevel& locked)
{
    if (level >= levels || !pixels)
        return false;
    locked.bits = pixels.get();
    locked.width = width >> level;
    locked.height = height >> level;
    locked.pitch = Pitch();
    return true;
}

void Image::Unlock(uint32_t level)
{
    // Memory Images have no device copy to refresh, so their revision stays put.
    if (storage == STORAGE_TEXTURE && level < levels)
        ++pixelRevision;
}

bool Image::Use()
{
    if (storage != STORAGE_TEXTURE || !pixels)
        return false;
    lastUsedFrame = Renderer().frameCounter;
    return true;
}

void Image::Release()
{
    // Width, height, storage and pixelRevision keep their values; with levels at 0, Lock refuses
    // until the next Create.
    deviceTexture.reset();
    pixels.reset();
    pixelBytes = 0;
    format = PF_NONE;
    levels = 0;
    frames = 0;
}

std::unique_ptr<uint8_t[]> Image::DecodeToArgb(uint32_t level, uint32_t& decodedWidth, uint32_t& decodedHeight)
{
    // Cleared up front and set only on success, so each failing return leaves both at 0.
    decodedWidth = 0;
    decodedHeight = 0;
    LockedLevel locked;
    if (!Lock(level, locked))
        return nullptr;
    uint64_t pixelCount = uint64_t{locked.width} * locked.height;
    if (pixelCount >= IMAGE_PIXEL_LIMIT)
        return nullptr;
    std::unique_ptr<uint8_t[]> argb(new (std::nothrow) uint8_t[pixelCount * 4]);
    // The new buffer is not cleared here because DecodeRowsToArgb zeroes the rows it is given.
    if (!argb || !DecodeRowsToArgb(level, 0, locked.height, argb.get()))
        return nullptr;
    decodedWidth = locked.width;
    decodedHeight = locked.height;
    return argb;
}

// Reading leaves the pixels as they were, so the level is not unlocked as after a write.
bool Image::DecodeRowsToArgb(uint32_t level, uint32_t firstRow, uint32_t rowCount, uint8_t* destination)
{
    LockedLevel locked;
    // Testing firstRow first keeps the subtraction from wrapping, and comparing with the remainder
    // avoids an overflow in firstRow + rowCount.
    if (!Lock(level, locked) || firstRow > locked.height || rowCount > locked.height - firstRow)
        return false;
    const size_t rowBytes = size_t{locked.width} * 4;
    // Rows that a short buffer cannot supply stay zero, as does everything when the format has
    // neither a block decoder nor a row converter; the result is still true.
    std::memset(destination, 0, rowBytes * rowCount);
    const uint8_t* source = locked.bits;
    const size_t available = pixelBytes;
    const uint32_t endRow = firstRow + rowCount;
    const PixelFormatInfo& info = FormatInfo(format);
    if (BlockDecoder decode = BlockDecoderOf(format)) {
        const uint32_t blockBytes = BlockBytes(format);
        const uint32_t columns = BlocksAlong(locked.width);
        // The band need not start on a block edge. Rows 6 to 9 touch block rows 1 and 2: the first
        // gives its rows 2 and 3, the second its rows 0 and 1.
        for (uint32_t blockRow = firstRow / 4; blockRow * 4 < endRow; ++blockRow) {
            size_t rowStart = size_t{blockRow} * locked.pitch;
            // Stops before a block row that the buffer holds only in part; later ones lie further
            // on still.
            if (rowStart + size_t{columns} * blockBytes > available)
                break;
            // A block at the right or bottom edge gives only its texels inside the picture.
            for (uint32_t column = 0; column < columns; ++column) {
                BlockPixels block;
                decode(source + rowStart + size_t{column} * blockBytes, block);
                uint32_t x = column * 4;
                // For a width of 10, the third block starts at x 8 and gives 2 texels.
                size_t texels = std::min<uint32_t>(4, locked.width - x);
                for (uint32_t y = std::max(blockRow * 4, firstRow); y < std::min(blockRow * 4 + 4, endRow); ++y) {
                    uint8_t* target = destination + size_t{y - firstRow} * rowBytes + size_t{x} * 4;
                    std::memcpy(target, &block[(y - blockRow * 4) * 4], texels * 4);
                }
            }
        }
    } else if (RowConverter convert = RowConverterOf(format)) {
        const uint32_t bits = storage == STORAGE_TEXTURE ? info.textureBits : info.memoryBits;
        const size_t sourceRowBytes = size_t{locked.width} * bits / 8;
        for (uint32_t y = firstRow; y < endRow; ++y) {
            size_t rowStart = size_t{y} * locked.pitch;
            // The check uses the bytes a row needs rather than the pitch, so a last row without
            // padding is still converted.
            if (rowStart + sourceRowBytes > available)
                break;
            convert(source + rowStart, locked.width, destination + size_t{y - firstRow} * rowBytes);
        }
    }
    return true;
}

void Image::Upload()
{
    if (storage == STORAGE_TEXTURE)
        return;
    uint32_t fullWidth = 0;
    uint32_t fullHeight = 0;
    // Decoding has to come before any field changes, as it reads the old buffer through the old
    // format and storage.
    std::unique_ptr<uint8_t[]> argb = DecodeToArgb(0, fullWidth, fullHeight);
    if (!argb)
        return;
    // From here the Image is a consistent 32-bit memory picture, and it stays so if a later step
    // returns early.
    pixels = std::move(argb);
    pixelBytes = size_t{fullWidth} * fullHeight * 4;
    format = PF_ARGB8888;
    const RendererValues& renderer = Renderer();
    uint32_t shift = 0;
    // Both sides share one shift, which keeps the proportions: 5000 x 3000 under limits of 2048
    // takes shift 2 and becomes 1250 x 750. The bound of 31 keeps the shifts defined for 32-bit
    // values.
    while (shift < 31 && ((width >> shift) > renderer.maxTextureWidth || (height >> shift) > renderer.maxTextureHeight))
        ++shift;
    uint32_t textureWidth = width >> shift;
    uint32_t textureHeight = height >> shift;
    // A very thin picture can shrink to nothing: 8192 x 1 needs shift 2, which leaves a height of
    // 0.
    if (textureWidth == 0 || textureHeight == 0)
        return;
    std::unique_ptr<uint8_t[]> texture(new (std::nothrow) uint8_t[size_t{textureWidth} * textureHeight * 4]);
    if (!texture)
        return;
    // The full-size buffer is the source, so it is replaced only afterwards; with shift 0 this is
    // a plain copy.
    BoxDownsample(texture.get(), textureWidth * 4, pixels.get(), width * 4, width, height, shift);
    storage = STORAGE_TEXTURE;
    pixels = std::move(texture);
    pixelBytes = size_t{textureWidth} * textureHeight * 4;
    width = textureWidth;
    height = textureHeight;
    lastUsedFrame = renderer.frameCounter;
    ++pixelRevision;
}

std::span<const uint8_t> Image::LevelBytes(uint32_t level) const
{
    if (level >= levels || !pixels)
        return {};
    // The whole buffer is the level, since Create makes just one.
    return {pixels.get(), pixelBytes};
}

uint32_t Image::LevelPitch(uint32_t level) const
{
    return level < levels ? Pitch() : 0;
}

void BoxDownsample(uint8_t* destination, uint32_t destinationPitch, const uint8_t* source, uint32_t sourcePitch,
                   uint32_t sourceWidth, uint32_t sourceHeight, uint32_t shift)
{
    // Pixels beyond the last full square are dropped: 5 columns at shift 1 give 2, and the fifth
    // is not read.
    const uint32_t outputWidth = sourceWidth >> shift;
    const uint32_t outputHeight = sourceHeight >> shift;
    const uint32_t side = 1u << shift;
    const uint32_t areaShift = 2 * shift;
    for (uint32_t y = 0; y < outputHeight; ++y) {
        uint8_t* target = destination + size_t{y} * destinationPitch;
        for (uint32_t x = 0; x < outputWidth; ++x) {
            // 64 bits are needed for large squares: from shift 13 on, a sum of 255s no longer fits
            // in 32.
            uint64_t sums[4] = {};
            for (uint32_t dy = 0; dy < side; ++dy) {
                const uint8_t* cell = source + (size_t{y} * side + dy) * sourcePitch + size_t{x} * side * 4;
                for (uint32_t dx = 0; dx < side; ++dx, cell += 4) {
                    sums[0] += cell[0];
                    sums[1] += cell[1];
                    sums[2] += cell[2];
                    sums[3] += cell[3];
                }
            }
            // Shifting by areaShift divides by the number of pixels in the square: 10, 11, 12 and
            // 14 sum to 47, and 47 >> 2 is 11.
            for (uint32_t channel = 0; channel < 4; ++channel)
                target[size_t{x} * 4 + channel] = static_cast<uint8_t>(sums[channel] >> areaShift);
        }
    }
}
