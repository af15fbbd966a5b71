#include "image/targa_export.h"

#include "image/image_dispatch.h"
#include "image/texture_cache.h"
#include "image/tga.h"
#include "vfs/file_system.h"

namespace {

bool HasImageName(const std::string& name)
{
    return HasImageExtension(name);
}

} // namespace

const PasteConversion TARGA_CONVERSION = {"Save Texture", ".tga", HasImageName, ExportImageAsTarga};

bool ExportImageAsTarga(const std::string& source, const std::string& output)
{
    TextureCache* cache = TextureCache::Instance();
    FileSystem* fileSystem = FileSystem::Instance();
    if (cache == nullptr || fileSystem == nullptr)
        return false;
    cache->Release(cache->HashName(source.c_str()));
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = fileSystem->ReadWholeFile(source, &size);
    if (!bytes)
        return false;
    int32_t handle = LoadTexture(source.c_str(), bytes.get(), size);
    if (handle <= 0)
        return false;
    bool written = SaveTgaByHandle(handle, output.c_str(), 0);
    cache->Release(handle);
    return written;
}
