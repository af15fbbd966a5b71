/*
 * Turns a headerless lump of palette indexes into a 32-bit picture. With no signature to test, the
 * byte count alone decides recognition, and the header reader and the decoder both pass through
 * that same check first. The decoder then finds the palette, opens the picture and writes one
 * pixel for each byte.
 */
#include "image/doom_flat.h"

#include "foundation/doom_picture_layout.h"
#include "image/doom_palette.h"
#include "image/indexed_pixels.h"
#include "image/picture_fill.h"

bool RecogniseDoomFlat(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    if (bytes != nullptr && size == DOOM_FLAT_SIZE)
        return true;
    error.Refuse(LOAD_NOT_RECOGNISED, "Doom flat: %u bytes, not the %u of 64 x 64 pixels", size, DOOM_FLAT_SIZE);
    return false;
}

bool ReadDoomFlatHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error)
{
    if (!RecogniseDoomFlat(bytes, size, error))
        return false;
    header = {PF_XRGB8888, DOOM_FLAT_SIDE, DOOM_FLAT_SIDE};
    return true;
}

Decoded DecodeDoomFlat(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                       Image& image, LoadError& error)
{
    DoomPalette palette;
    // The size check comes first: the loop below indexes bytes without a test of its own.
    if (!RecogniseDoomFlat(bytes, size, error) || !FindDoomPalette(context, name, palette, error))
        return Decoded::Refused;
    PictureFill fill(name, image, error);
    if (!fill.Begin(PF_XRGB8888, DOOM_FLAT_SIDE, DOOM_FLAT_SIDE))
        return Decoded::Refused;
    const LockedLevel& level = fill.Level();
    for (uint32_t y = 0; y < level.height; ++y) {
        // The source is packed, so pixel x 3, y 2 is byte 2 * 64 + 3 = 131, while the target row
        // follows the level's own pitch.
        for (uint32_t x = 0; x < level.width; ++x)
            PutIndexedPixel(level.bits + size_t{y} * level.pitch + size_t{x} * 4, palette.data(),
                            bytes[y * DOOM_FLAT_SIDE + x]);
    }
    return fill.Finish();
}
