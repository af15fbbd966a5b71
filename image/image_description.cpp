#include "image/image_description.h"

#include "image/texture_cache.h"
#include "image/vtf.h"

namespace {

struct PixelFormatNameRow {
    PixelFormat format;
    const char* name;
};

constexpr PixelFormatNameRow PIXEL_FORMAT_NAMES[] = {
    {PF_NONE, "PF_NONE"},         {PF_RGBA16F, "PF_RGBA16F"},   {PF_XRGB8888, "PF_XRGB8888"},
    {PF_ARGB8888, "PF_ARGB8888"}, {PF_RGB888, "PF_RGB888"},     {PF_RGB565, "PF_RGB565"},
    {PF_ARGB1555, "PF_ARGB1555"}, {PF_ARGB4444, "PF_ARGB4444"}, {PF_V8U8, "PF_V8U8"},
    {PF_ATI2, "PF_ATI2"},         {PF_DXT5, "PF_DXT5"},         {PF_DXT3, "PF_DXT3"},
    {PF_L8, "PF_L8"},             {PF_DXT1, "PF_DXT1"},
};

} // namespace

const char* PixelFormatName(PixelFormat format)
{
    for (const PixelFormatNameRow& row : PIXEL_FORMAT_NAMES) {
        if (row.format == format)
            return row.name;
    }
    return PIXEL_FORMAT_NAMES[0].name;
}

bool DescribeImage(const char* name, const uint8_t* bytes, uint32_t size, ImageDescription& description)
{
    description = ImageDescription{};
    description.type = DetectImageType(ImageExtensionOf(name), bytes, size);
    if (description.type == IMAGE_NONE)
        return false;
    VtfSummary summary;
    if ((description.type == IMAGE_VTF || description.type == IMAGE_TTH) && ReadVtfSummary(bytes, size, summary)) {
        description.hasMipLevels = true;
        description.mipCount = summary.mipCount;
        description.frames = summary.frames;
        description.width = summary.width;
        description.height = summary.height;
    }
    TextureCache* cache = TextureCache::Instance();
    if (cache == nullptr)
        return true;
    cache->Release(cache->HashName(name));
    int32_t handle = LoadTexture(name, bytes, size);
    // Handle 0 is the checker texture standing in for a picture that was refused.
    if (const Image* image = handle > 0 ? cache->Find(handle) : nullptr) {
        description.decoded = true;
        description.format = image->format;
        description.width = image->width;
        description.height = image->height;
    }
    if (handle > 0)
        cache->Release(handle);
    return true;
}
