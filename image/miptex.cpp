/*
 * Expands the palette indexes of a miptex's first level into 32-bit pixels of the caller's Image.
 * Each entry point parses the layout afresh with ReadMiptexLayout, so none needs another to have
 * run, and a null buffer is turned down before parsing. The header reader and the decoder choose
 * the format by the same name test, so the two agree on it.
 */
#include "image/miptex.h"

#include "foundation/miptex_layout.h"
#include "image/indexed_pixels.h"
#include "image/picture_fill.h"

namespace {

constexpr char MIPTEX_TRANSPARENT_MARK = '{';

// The emptiness test has to come first: front() of an empty name is undefined.
bool IsTransparent(const MiptexLayout& layout)
{
    return !layout.name.empty() && layout.name.front() == MIPTEX_TRANSPARENT_MARK;
}

} // namespace

bool RecogniseMiptex(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    MiptexLayout layout;
    return bytes != nullptr && ReadMiptexLayout(bytes, size, layout, error);
}

bool ReadMiptexHeader(const uint8_t* bytes, uint32_t size, PictureHeader& header, LoadError& error)
{
    MiptexLayout layout;
    if (bytes == nullptr || !ReadMiptexLayout(bytes, size, layout, error))
        return false;
    header = {IsTransparent(layout) ? PF_ARGB8888 : PF_XRGB8888, layout.width, layout.height};
    return true;
}

Decoded DecodeMiptex(const LoadContext&, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                     LoadError& error)
{
    MiptexLayout layout;
    if (bytes == nullptr || !ReadMiptexLayout(bytes, size, layout, error))
        return Decoded::Refused;
    bool transparent = IsTransparent(layout);
    PictureFill fill(name, image, error);
    if (!fill.Begin(transparent ? PF_ARGB8888 : PF_XRGB8888, layout.width, layout.height))
        return Decoded::Refused;
    // Valid only after Begin has succeeded, since that is what locks the level.
    const LockedLevel& level = fill.Level();
    // Indexes past a short palette take its last colour.
    uint8_t last = static_cast<uint8_t>(layout.colours - 1);
    for (uint32_t y = 0; y < level.height; ++y) {
        for (uint32_t x = 0; x < level.width; ++x) {
            // Indexes are packed layout.width to a row, while the rows written are pitch bytes
            // apart.
            uint8_t index = layout.indexes[size_t{y} * layout.width + x];
            uint8_t* pixel = level.bits + size_t{y} * level.pitch + size_t{x} * 4;
            // With 200 colours last is 199, so index 230 is looked up as 199 and stays inside the
            // palette.
            PutIndexedPixel(pixel, layout.palette, index > last ? last : index);
            // Comes after PutIndexedPixel so that the zeroes replace the colour as well as the
            // alpha.
            if (transparent && index == last)
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
        }
    }
    return fill.Finish();
}
