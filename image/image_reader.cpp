/*
 * Holds the steps around a decoder that deal with the texture cache: preparing an Image for it
 * beforehand and turning the outcome into a handle afterwards. LoadIntoCache runs both around a
 * given decoder.
 */
#include "image/image_reader.h"

#include "image/texture_cache.h"

#include <utility>


Image PictureFor(const LoadContext& context, const char* name)
{
    Image image(name);
    if (context.textures != nullptr)
        image.renderer = &context.textures->Renderer();
    return image;
}

int32_t CacheDecoded(const LoadContext& context, const char* name, Decoded decoded, Image&& image,
                     LoadError& error)
{
    // Handled before the cache is looked at, so the checker and a refusal need no cache. Neither
    // adds a message, since the decoder gives its own reason.
    if (decoded == Decoded::Checker)
        return 0;
    if (decoded == Decoded::Refused)
        return -1;
    if (context.textures == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "there is no texture cache to keep the picture");
        return -1;
    }
    int32_t handle = context.textures->Insert(name, std::move(image));
    if (handle == -1)
        error.Refuse(LOAD_NO_ROOM, "the texture cache has no room for the picture");
    return handle;
}

int32_t LoadIntoCache(ImageDecoder decode, const LoadContext& context, const char* name, const uint8_t* bytes,
                      uint32_t size, LoadError& error)
{
    Image image = PictureFor(context, name);
    Decoded decoded = decode(context, name, bytes, size, image, error);
    return CacheDecoded(context, name, decoded, std::move(image), error);
}

