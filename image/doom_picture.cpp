/*
 * Decodes pictures stored as columns of posts, using one walker for two passes. The first pass has
 * no callback and only validates the lump; the second hands each run of indexes to a lambda that
 * colours it. Header reading includes the first pass, so decoding starts drawing only after the
 * whole lump was accepted.
 */
#include "image/doom_picture.h"

#include "foundation/doom_picture_layout.h"
#include "image/doom_palette.h"
#include "image/indexed_pixels.h"
#include "image/picture_fill.h"

#include <cstring>

// Every post is walked, so that a lump that is no picture is told from one before it is drawn.
bool RecogniseDoomPicture(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    return bytes != nullptr && WalkDoomPicture(bytes, size, nullptr, error);
}

bool ReadDoomPictureHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error)
{
    DoomPictureSize picture;
    if (!RecogniseDoomPicture(bytes, size, error) || !ReadDoomPictureSize(bytes, size, picture, error))
        return false;
    header = {PF_ARGB8888, picture.width, picture.height};
    return true;
}

Decoded DecodeDoomPicture(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                          Image& image, LoadError& error)
{
    PictureHeader header;
    DoomPalette palette;
    if (!ReadDoomPictureHeader(bytes, size, header, error) || !FindDoomPalette(context, name, palette, error))
        return Decoded::Refused;
    PictureFill fill(name, image, error);
    if (!fill.Begin(PF_ARGB8888, header.width, header.height))
        return Decoded::Refused;
    const LockedLevel& level = fill.Level();
    // Posts may leave gaps, so every pixel starts as zero, which is transparent in this format.
    for (uint32_t y = 0; y < level.height; ++y)
        std::memset(level.bits + size_t{y} * level.pitch, 0, size_t{level.width} * 4);
    WalkDoomPicture(
        bytes, size,
        [&](uint32_t column, uint32_t row, const uint8_t* indexes, uint32_t count) {
            // A run goes down the column: each index moves one pitch on, while the x offset stays
            // the same.
            for (uint32_t i = 0; i < count; ++i)
                PutIndexedPixel(level.bits + size_t{row + i} * level.pitch + size_t{column} * 4, palette.data(),
                                indexes[i]);
        },
        error);
    // The walk's result is not tested here, as the same bytes already passed it in
    // ReadDoomPictureHeader.
    return fill.Finish();
}
