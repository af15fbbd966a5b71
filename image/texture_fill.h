#pragma once

#include "image/image.h"

#include <cstdint>

class TextureCache;

// The steps a reader takes to fill a cache slot: acquire it by name, create the Image and
// lock level 0. The slot is released when the fill is dropped before Finish, so a reader
// that gives up at any step leaves nothing behind. The name must outlive the fill.
class TextureFill {
public:
    explicit TextureFill(const char* name);
    ~TextureFill();
    TextureFill(const TextureFill&) = delete;
    TextureFill& operator=(const TextureFill&) = delete;

    // Whether the cache gave an Image; without one a reader returns Handle() as it stands.
    bool Acquired() const { return image != nullptr; }
    int32_t Handle() const { return handle; }
    // Image::Create and Image::Lock of level 0, for a picture within the budget.
    bool Begin(PixelFormat format, uint32_t width, uint32_t height);
    // The locked level and how many bytes it holds (pitch-spaced rows, or rows of blocks).
    const LockedLevel& Level() const { return locked; }
    size_t LevelSize() const { return levelSize; }
    // Unlocks and keeps the slot; the handle.
    int32_t Finish();

private:
    const char* name = nullptr;
    TextureCache* cache = nullptr;
    Image* image = nullptr;
    int32_t handle = -1;
    bool isLocked = false;
    bool finished = false;
    LockedLevel locked;
    size_t levelSize = 0;
};
