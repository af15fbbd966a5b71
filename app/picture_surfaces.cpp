/*
 * Lets the separate surfaces of one texture file be shown in the preview, each cached under its
 * own key. Open decides whether a file is worth keeping and shows its first surface; Show then
 * picks others from the kept file, and both end in ShowFrom, which decodes on a cache miss and
 * sets the preview material. Until Open has kept a file, Show only returns the stored status.
 */
#include "app/picture_surfaces.h"

#include "app/preview_status.h"
#include "image/texture_cache.h"
#include "render/render_view.h"
#include "vfs/file_system.h"

std::string PictureSurfaces::Open(FileSystem& files, const std::string& file, const std::string& text,
                                  RendererStores* stores, const PreviewMaterial& preview)
{
    // Dropping the old file first means that each early return below leaves no file kept.
    Forget();
    ImageType type = ImageTypeOfExtension(ImageExtensionOf(file));
    if (type != IMAGE_VTF && type != IMAGE_DDS)
        return text;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = files.ReadWholeFile(file, &size);
    TextureSurfaces found;
    if (!bytes || !ReadTextureSurfaces(file.c_str(), bytes.get(), size, found) ||
        (found.mipLevels == 1 && found.Layers() == 1))
        return text;
    // ShowFrom and SurfaceKey read these members, so they are set before the call. The file stays
    // kept even if its first surface fails to show.
    fileSystem = &files;
    path = file;
    status = text;
    surfaces = found;
    return ShowFrom(bytes.get(), size, stores, preview, 0, 0);
}

std::string PictureSurfaces::Show(RendererStores* stores, const PreviewMaterial& preview, uint32_t mip,
                                  uint32_t layer)
{
    if (path.empty() || fileSystem == nullptr)
        return status;
    // A surface shown before is in the cache, as the file's own picture would be.
    Image* cached = stores != nullptr ? stores->textures.Find(stores->textures.HashName(SurfaceKey(mip, layer).c_str()))
                                      : nullptr;
    // On a cache hit the file is not read and the bytes stay null; ShowFrom finds the same key and
    // never needs them.
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = cached == nullptr ? fileSystem->ReadWholeFile(path, &size) : nullptr;
    return ShowFrom(bytes.get(), size, stores, preview, mip, layer);
}

std::string PictureSurfaces::SurfaceKey(uint32_t mip, uint32_t layer) const
{
    return path + " (mip " + std::to_string(mip) + ", layer " + std::to_string(layer) + ")";
}

std::string PictureSurfaces::ShowFrom(const uint8_t* bytes, uint32_t size, RendererStores* stores,
                                      const PreviewMaterial& preview, uint32_t mip, uint32_t layer)
{
    std::string where = SurfaceStatusText(surfaces, mip, layer);
    LoadContext context;
    context.fileSystem = fileSystem;
    context.textures = stores != nullptr ? &stores->textures : nullptr;
    std::string key = SurfaceKey(mip, layer);
    LoadError error;
    int32_t handle = context.textures != nullptr ? context.textures->HashName(key.c_str()) : -1;
    // A handle of -1 means there is no cache to ask, and testing it first keeps the null pointer
    // from being used.
    if (handle == -1 || context.textures->Find(handle) == nullptr) {
        Image image = PictureFor(context, key.c_str());
        // Null bytes mean the read failed; that counts as Refused and takes the same path as a
        // failed decode.
        Decoded decoded = bytes != nullptr
                              ? DecodeTextureSurface(context, path.c_str(), bytes, size, mip, layer, image, error)
                              : Decoded::Refused;
        handle = CacheDecoded(context, key.c_str(), decoded, std::move(image), error);
    }
    Image* shown = handle > 0 ? stores->textures.Find(handle) : nullptr;
    // The name is cut after the last slash of either kind; with none, npos + 1 is 0 and the whole
    // path stays. The null bytes also choose between the unreadable and the undecodable wording.
    if (shown == nullptr)
        return FailureStatusText(path.substr(path.find_last_of("\\/") + 1) + ", " + where,
                                 bytes != nullptr ? PREVIEW_UNDECODABLE : PREVIEW_UNREADABLE, error.text);
    stores->materials.SetStageTexture(preview.materialIndex, 0, handle);
    PreparePreviewStage(preview, preview.materialIndex, *shown, handle);
    return status + "; " + where;
}

void PictureSurfaces::Forget()
{
    fileSystem = nullptr;
    path.clear();
    status.clear();
    surfaces = TextureSurfaces();
}
