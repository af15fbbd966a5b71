/*
 * Carries an Image from creation through writing to a finished picture. Only Finish marks the
 * picture as kept; on every other way out the destructor empties the Image.
 */
#include "image/picture_fill.h"

#include "image/picture_budget.h"

PictureFill::~PictureFill()
{
    // Unlocks first, so that the Image is not released with its level still locked.
    if (isLocked)
        image.Unlock(0);
    if (!finished)
        image.Release();
}

bool PictureFill::Begin(PixelFormat format, uint32_t width, uint32_t height, NewPixels newPixels)
{
    if (!PictureFitsBudget(name, width, height, error))
        return false;
    if (!image.Create(format, width, height, newPixels) || !image.Lock(0, locked)) {
        // A side of 0 passes the budget, as its area is 0, and is told apart only here.
        if (width == 0 || height == 0)
            error.Refuse(LOAD_DAMAGED, "the picture is %u x %u pixels: it has none", width, height);
        else
            error.Refuse(LOAD_NO_ROOM, "a %u x %u picture in %s cannot be made", width, height,
                         PixelFormatName(format));
        return false;
    }
    isLocked = true;
    levelSize = image.LevelBytes(0).size();
    return true;
}

Decoded PictureFill::Finish()
{
    if (isLocked)
        image.Unlock(0);
    isLocked = false;
    finished = true;
    return Decoded::Picture;
}
