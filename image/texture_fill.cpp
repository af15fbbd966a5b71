/*
 * Fills a slot of the current cache: the constructor acquires it, Begin creates and locks the
 * Image, and Finish keeps it.
 */
#include "image/texture_fill.h"

#include "image/picture_budget.h"
#include "image/texture_cache.h"

TextureFill::TextureFill(const char* pictureName) : name(pictureName), cache(TextureCache::Instance())
{
    if (cache != nullptr)
        image = cache->Acquire(name, handle);
}

TextureFill::~TextureFill()
{
    // A fill dropped after Begin still holds the lock, which has to go before Release can destroy
    // the Image.
    if (isLocked)
        image->Unlock(0);
    if (image != nullptr && !finished)
        cache->Release(handle);
}

bool TextureFill::Begin(PixelFormat format, uint32_t width, uint32_t height)
{
    if (image == nullptr || !PictureFitsBudget(name, width, height) || !image->Create(format, width, height) ||
        !image->Lock(0, locked))
        return false;
    isLocked = true;
    levelSize = image->LevelBytes(0).size();
    return true;
}

int32_t TextureFill::Finish()
{
    if (isLocked)
        image->Unlock(0);
    isLocked = false;
    finished = true;
    return handle;
}
