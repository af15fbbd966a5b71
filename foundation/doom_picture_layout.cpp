#include "foundation/doom_picture_layout.h"

#include "foundation/little_endian.h"

#include <algorithm>

namespace {

constexpr uint8_t DOOM_POST_END = 0xFF;
// A post: its first row, its length, a pad byte, the indexes, a pad byte.
constexpr uint32_t DOOM_POST_OVERHEAD = 4;
constexpr uint32_t DOOM_POST_INDEXES = 3;

// One column's posts from the offset; false when they run past the bytes, or when there are
// more posts than rows, which no picture needs and which would let columns that share their
// bytes cost width times the lump. A post whose first row is not below the last one's counts
// from it, as tall pictures store rows past 254.
bool WalkColumn(const uint8_t* bytes, uint32_t size, uint32_t column, uint32_t at, uint32_t height,
                const DoomPostSink& sink)
{
    int64_t lastRow = -1;
    uint32_t row = 0;
    for (uint32_t posts = 0; at < size && posts <= height; ++posts) {
        uint8_t top = bytes[at];
        if (top == DOOM_POST_END)
            return true;
        if (size - at < DOOM_POST_OVERHEAD || bytes[at + 1] > size - at - DOOM_POST_OVERHEAD)
            return false;
        uint32_t count = bytes[at + 1];
        row = top <= lastRow ? row + top : top;
        lastRow = row;
        if (sink && row < height)
            sink(column, row, bytes + at + DOOM_POST_INDEXES, std::min(count, height - row));
        at += count + DOOM_POST_OVERHEAD;
    }
    return false;
}

} // namespace

bool ReadDoomPictureSize(const uint8_t* bytes, uint32_t size, DoomPictureSize& picture, LoadError& error)
{
    if (size < DOOM_PICTURE_HEADER_SIZE) {
        error.Refuse(LOAD_NOT_RECOGNISED, "Doom picture: %u bytes hold no %u-byte header", size,
                     DOOM_PICTURE_HEADER_SIZE);
        return false;
    }
    picture.width = ReadU16(bytes);
    picture.height = ReadU16(bytes + 2);
    if (picture.width == 0 || picture.height == 0 || picture.width > DOOM_PICTURE_LARGEST_SIDE ||
        picture.height > DOOM_PICTURE_LARGEST_SIDE) {
        error.Refuse(LOAD_NOT_RECOGNISED, "Doom picture: %u x %u pixels is no picture size", picture.width,
                     picture.height);
        return false;
    }
    if (uint64_t{picture.width} * 4 > size - DOOM_PICTURE_HEADER_SIZE) {
        error.Refuse(LOAD_NOT_RECOGNISED, "Doom picture: the table of %u columns runs past the %u bytes",
                     picture.width, size);
        return false;
    }
    return true;
}

bool WalkDoomPicture(const uint8_t* bytes, uint32_t size, const DoomPostSink& sink, LoadError& error)
{
    DoomPictureSize picture;
    if (!ReadDoomPictureSize(bytes, size, picture, error))
        return false;
    for (uint32_t column = 0; column < picture.width; ++column) {
        uint32_t at = ReadU32(bytes + DOOM_PICTURE_HEADER_SIZE + column * 4);
        if (!WalkColumn(bytes, size, column, at, picture.height, sink)) {
            error.Refuse(LOAD_NOT_RECOGNISED, "Doom picture: column %u at offset %u runs past the %u bytes", column,
                         at, size);
            return false;
        }
    }
    return true;
}
