#pragma once

#include "foundation/load_error.h"
#include "image/image.h"
#include "image/image_reader.h"

#include <cstdint>

// The steps a reader takes to fill the caller's Image: the picture budget, Image::Create and
// Image::Lock of level 0, and the Unlock once the pixels are written. A reader that gives up
// before Finish leaves the Image empty. The name, for the budget's message, must outlive the
// fill.
class PictureFill {
public:
    PictureFill(const char* name, Image& image, LoadError& error) : name(name), image(image), error(error) {}
    ~PictureFill();
    PictureFill(const PictureFill&) = delete;
    PictureFill& operator=(const PictureFill&) = delete;

    // False, with the reason, for a picture beyond the budget or one the Image cannot hold. A
    // reader that writes every byte of the level leaves it uncleared.
    bool Begin(PixelFormat format, uint32_t width, uint32_t height, NewPixels newPixels = NewPixels::Cleared);
    // The locked level and how many bytes it holds (pitch-spaced rows, or rows of blocks).
    const LockedLevel& Level() const { return locked; }
    size_t LevelSize() const { return levelSize; }
    // Unlocks: the Image holds the picture.
    Decoded Finish();

private:
    const char* name;
    Image& image;
    LoadError& error;
    bool isLocked = false;
    bool finished = false;
    LockedLevel locked;
    size_t levelSize = 0;
};
