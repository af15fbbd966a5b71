#include "image/image_dispatch.h"

#include "foundation/bounded_string.h"
#include "image/bmp.h"
#include "image/dds.h"
#include "image/g3_image.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "image/texture_cache.h"
#include "image/texture_materials.h"
#include "image/tga.h"
#include "image/tth.h"
#include "image/vtf.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"

#include <memory>

namespace {

struct ImageReader {
    ImageType type;
    const char* extension; // with its dot
    const char* name;
    bool (*recognise)(const uint8_t* bytes, uint32_t size);
    int32_t (*load)(const char* name, const uint8_t* bytes, uint32_t size);
};

constexpr ImageReader IMAGE_READERS[] = {
    {IMAGE_BMP, ".bmp", "BMP", IsBmp, LoadBmp},
    {IMAGE_DDS, ".dds", "DDS", IsDds, LoadDds},
    {IMAGE_JPEG, ".jpg", "JPEG", IsJpeg, LoadJpeg},
    {IMAGE_JPEG, ".jpeg", "JPEG", IsJpeg, LoadJpeg},
    {IMAGE_PNG, ".png", "PNG", IsPng, LoadPng},
    {IMAGE_TGA, ".tga", "Targa", IsTga, LoadTga},
    {IMAGE_TTH, ".tth", "TTH", IsVtfOrTth, LoadTth},
    {IMAGE_VTF, ".vtf", "VTF", IsVtfOrTth, LoadVtf},
    {IMAGE_G3, ".ximg", "Gothic 3", IsG3Image, LoadG3Image},
};

const ImageReader* FindReader(ImageType type)
{
    for (const ImageReader& reader : IMAGE_READERS) {
        if (reader.type == type)
            return &reader;
    }
    return nullptr;
}

} // namespace

ImageType ImageTypeOfExtension(std::string_view extension)
{
    for (const ImageReader& reader : IMAGE_READERS) {
        if (platform::EqualsIgnoreCase(extension, reader.extension))
            return reader.type;
    }
    return IMAGE_NONE;
}

std::string_view ImageExtensionOf(std::string_view name)
{
    std::string_view head = name.substr(0, PATH_CAPACITY);
    size_t dot = head.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool HasImageExtension(std::string_view name)
{
    return ImageTypeOfExtension(ImageExtensionOf(name)) != IMAGE_NONE;
}

ImageType DetectImageType(std::string_view extension, const uint8_t* bytes, uint32_t size)
{
    const ImageReader* reader = FindReader(ImageTypeOfExtension(extension));
    if (reader == nullptr || !reader->recognise(bytes, size))
        return IMAGE_NONE;
    return reader->type;
}

const char* ImageTypeName(ImageType type)
{
    const ImageReader* reader = FindReader(type);
    return reader == nullptr ? "" : reader->name;
}

int32_t LoadTexture(const char* name, const uint8_t* bytes, uint32_t size)
{
    std::string_view extension = ImageExtensionOf(name);
    if (extension.empty())
        return -1;
    const ImageReader* reader = FindReader(DetectImageType(extension, bytes, size));
    return reader == nullptr ? -1 : reader->load(name, bytes, size);
}

int32_t LoadTextureIntoMaterial(const PreviewMaterial& preview, int32_t materialIndex, const char* name)
{
    TextureCache* cache = TextureCache::Instance();
    FileSystem* fileSystem = FileSystem::Instance();
    if (cache == nullptr || fileSystem == nullptr)
        return 0;
    int32_t handle = cache->HashName(name);
    if (cache->Find(handle) == nullptr) {
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = fileSystem->ReadWholeFile(name, &size);
        if (!bytes)
            return 0;
        handle = LoadTexture(name, bytes.get(), size);
    }
    if (handle != -1 && preview.materials != nullptr) {
        preview.materials->SetShader(materialIndex, preview.shader);
        preview.materials->SetStageTexture(materialIndex, 0, handle);
    }
    return handle;
}

int32_t LoadPreviewTexture(const PreviewMaterial& preview, const char* name, bool reuse)
{
    TextureCache* cache = TextureCache::Instance();
    if (preview.materials == nullptr || cache == nullptr)
        return -1;
    int32_t materialIndex = preview.materialIndex;
    if (!reuse) {
        materialIndex = preview.materials->Append(preview.shader);
        if (materialIndex != -1)
            preview.materials->SetStageTexture(materialIndex, 0, 0);
    }
    if (materialIndex == -1)
        return -1;
    int32_t handle = LoadTextureIntoMaterial(preview, materialIndex, name);
    Image* image = cache->Find(handle);
    if (image != nullptr && reuse) {
        if (image->storage == STORAGE_MEMORY)
            image->Upload();
        // The checker texture shows its cells sharp and repeated, any other picture smooth and once.
        if (handle != 0) {
            preview.materials->SetStageFilters(materialIndex, 0, TEXF_LINEAR, TEXF_LINEAR, TEXF_NONE);
            preview.materials->SetStageAddressing(materialIndex, 0, TADDRESS_CLAMP, TADDRESS_CLAMP);
        } else {
            preview.materials->SetStageFilters(materialIndex, 0, TEXF_POINT, TEXF_POINT, TEXF_NONE);
            preview.materials->SetStageAddressing(materialIndex, 0, TADDRESS_WRAP, TADDRESS_WRAP);
        }
    }
    return materialIndex;
}
