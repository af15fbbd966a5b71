#pragma once

#include "image/pixel_format.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

enum ImageStorage : uint8_t {
    STORAGE_MEMORY = 0,  // pixels is a buffer that the device never sees
    STORAGE_TEXTURE = 1, // pixels is the texture's content; the renderer keeps the device copy
};

// Whether Create clears the new pixels, or leaves them to a reader that writes every byte.
enum class NewPixels : uint8_t {
    Cleared,
    Uncleared,
};

// One level of an Image opened for reading and writing its pixels.
struct LockedLevel {
    uint8_t* bits = nullptr; // first row
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;      // bytes from one row to the next (one row of 4 x 4 blocks for block formats)
};

// The renderer's values that Images read, kept by each TextureCache for its Images. The
// renderer sets the limits of its stores' cache from its device (each at most 2048) and
// advances frameCounter after each scene; programs without a device keep the defaults.
struct RendererValues {
    static constexpr uint32_t TEXTURE_SIDE_LIMIT = 2048;

    uint32_t maxTextureWidth = TEXTURE_SIDE_LIMIT;
    uint32_t maxTextureHeight = TEXTURE_SIDE_LIMIT;
    uint32_t frameCounter = 0;
};

// The renderer's object for an Image's texture on the device. The Image owns it and lets it go
// together with its pixels, so it must be destroyed where the device is current.
class DeviceTexture {
public:
    virtual ~DeviceTexture() = default;
};

// The one in-memory picture of the system. A texture keeps its pixels in memory (they are the
// truth, as in a managed pool) and the renderer copies them to the device when it has one:
// readers, the Targa writer and the command line never need a device.
class Image {
public:
    static constexpr size_t NAME_CAPACITY = 128;

    // A name longer than 127 characters keeps its last 127; null gives an empty name.
    explicit Image(const char* name = nullptr);

    // A texture when the size fits the device limits and the format has a device layout,
    // otherwise a memory buffer (which fails for formats without a memory size).
    bool Create(PixelFormat format, uint32_t width, uint32_t height, NewPixels newPixels = NewPixels::Cleared);
    bool Lock(uint32_t level, LockedLevel& locked);
    // Ends a write: a texture's pixelRevision moves on so that the device copy is refreshed.
    void Unlock(uint32_t level);
    // Notes a texture as used in this frame, for the cache's eviction; true for a texture, which
    // the renderer then sets on its device (which refreshes its copy when it is missing or older
    // than pixelRevision), false for a memory Image, which is never drawn.
    bool Use();
    // Frees the pixels and the device copy; storage keeps its value.
    void Release();
    // The level as packed A8R8G8B8 pixels, top row first; null with width and height 0 on failure.
    std::unique_ptr<uint8_t[]> DecodeToArgb(uint32_t level, uint32_t& decodedWidth, uint32_t& decodedHeight);
    // Rows firstRow to firstRow + rowCount - 1 of the level as packed A8R8G8B8 pixels into
    // destination (rowCount rows of width x 4 bytes), so that a large picture can be written a
    // band at a time; rows the pixels do not hold are zero. False for rows outside the level.
    bool DecodeRowsToArgb(uint32_t level, uint32_t firstRow, uint32_t rowCount, uint8_t* destination);
    // Makes a memory Image a 32-bit texture, halving it until it fits the device limits.
    void Upload();

    // The stored bytes of a level, for the renderer's upload: pitch-spaced rows (rows of blocks).
    std::span<const uint8_t> LevelBytes(uint32_t level) const;
    uint32_t LevelPitch(uint32_t level) const;

    ImageStorage storage = STORAGE_MEMORY;
    PixelFormat format = PF_NONE;
    uint8_t levels = 0;         // 1 once created: only level 0 exists
    uint8_t frames = 0;         // 1 once created: readers keep the first animation frame
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t lastUsedFrame = 0; // frameCounter when created as a texture, last bound or uploaded
    uint32_t pixelRevision = 0; // moves on whenever a texture's pixels change
    char name[NAME_CAPACITY] = {};
    std::unique_ptr<uint8_t[]> pixels;
    size_t pixelBytes = 0;
    std::unique_ptr<DeviceTexture> deviceTexture;
    // The values of the cache the Image is made for; null for none, which takes the defaults.
    const RendererValues* renderer = nullptr;

private:
    const RendererValues& Renderer() const;
    bool AllocatePixels(size_t byteCount, NewPixels newPixels);
    uint32_t Pitch() const;
};

// Writes (sourceWidth >> shift) x (sourceHeight >> shift) 32-bit pixels, each the truncated
// per-channel mean of the 2^shift x 2^shift source pixels it covers.
void BoxDownsample(uint8_t* destination, uint32_t destinationPitch, const uint8_t* source, uint32_t sourcePitch,
                   uint32_t sourceWidth, uint32_t sourceHeight, uint32_t shift);
