/*
 * Decodes a picture file's bytes into an image for a thumbnail, then shrinks it by whole halvings
 * chosen from the side it is drawn at. The decoders get that side and the Doom palette through the
 * context, and a TTH file gets its companion through the caller's reader. Only a result of
 * Decoded::Picture goes on to be halved.
 */
#include "image/thumbnail_picture.h"

#include "image/image_dispatch.h"
#include "image/picture_side.h"

#include <limits>
#include <memory>
#include <utility>

namespace {

// The picture halved that many times with the box filter, as 32-bit pixels; the picture as it
// was when its pixels cannot be had as 32-bit ones.
void Halve(Image& image, uint32_t halvings)
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> argb;
    const uint8_t* source = nullptr;
    LockedLevel locked;
    // BoxDownsample is told that source rows lie width * 4 bytes apart, so a level with any other
    // pitch goes through DecodeToArgb instead.
    const bool argbAlready = (image.format == PF_ARGB8888 || image.format == PF_XRGB8888) &&
                             image.Lock(0, locked) && locked.pitch == locked.width * 4;
    if (argbAlready) {
        source = locked.bits;
        width = locked.width;
        height = locked.height;
    } else {
        argb = image.DecodeToArgb(0, width, height);
        source = argb.get();
    }
    Image halved(image.name);
    LockedLevel target;
    // Two halvings take 640 by 480 to 160 by 120; a failure here leaves the image at its full
    // size.
    if (source == nullptr || !halved.Create(PF_ARGB8888, width >> halvings, height >> halvings) ||
        !halved.Lock(0, target))
        return;
    BoxDownsample(target.bits, target.pitch, source, width * 4, width, height, halvings);
    halved.Unlock(0);
    image = std::move(halved);
}

} // namespace

ThumbnailPicture DecodeThumbnailPicture(const char* name, const uint8_t* bytes, uint32_t size,
                                        const TthCompanionReader& readCompanion, uint32_t side,
                                        const DoomPalette* doomPalette)
{
    ThumbnailPicture picture;
    picture.image = Image(name);
    LoadContext context;
    context.drawnSide = side;
    context.doomPalette = doomPalette;
    const bool tth = ImageTypeOfExtension(ImageExtensionOf(name)) == IMAGE_TTH;
    // A file named as TTH whose bytes are not detected as one is not decoded; it does not fall
    // through to DecodeTexture.
    if (tth && DetectImageType(ImageExtensionOf(name), bytes, size, picture.error) == IMAGE_TTH)
        picture.decoded = DecodeTthWith(context, name, bytes, size, readCompanion, picture.image, picture.error);
    else if (!tth)
        picture.decoded = DecodeTexture(context, name, bytes, size, picture.image, picture.error);
    if (picture.decoded != Decoded::Picture)
        return picture;
    // The limit is 31, since shifting a 32-bit width by 32 is undefined.
    const uint32_t halvings = HalvingsForSide(picture.image.width, picture.image.height, side,
                                              std::numeric_limits<uint32_t>::digits - 1);
    if (halvings != 0)
        Halve(picture.image, halvings);
    return picture;
}
