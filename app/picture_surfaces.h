#pragma once

#include "image/image_dispatch.h"
#include "image/texture_surfaces.h"

#include <cstdint>
#include <string>

class FileSystem;
struct RendererStores;

// The surfaces of the picture shown when its file is a VTF or DDS file of several mip levels,
// frames or cube faces: the one chosen is decoded into the renderer's cache, under a name of its
// own so that the file's own picture stays cached (and a surface shown again is not decoded
// again), and put into the preview material.
class PictureSurfaces {
public:
    // The file of the picture just shown, with its status. A file of several surfaces is kept
    // and its first surface shown as the surfaces are found (the reader does not count a cube
    // map's faces). The status line's text.
    std::string Open(FileSystem& fileSystem, const std::string& path, const std::string& status,
                     RendererStores* stores, const PreviewMaterial& preview);
    // Shows a surface of the file kept: the status line's text, saying why when it fails.
    std::string Show(RendererStores* stores, const PreviewMaterial& preview, uint32_t mip, uint32_t layer);
    void Forget();

    // One mip level and one layer when no file is kept.
    const TextureSurfaces& Surfaces() const { return surfaces; }

private:
    // The cache's name of a surface: the file's path and the surface.
    std::string SurfaceKey(uint32_t mip, uint32_t layer) const;
    std::string ShowFrom(const uint8_t* bytes, uint32_t size, RendererStores* stores, const PreviewMaterial& preview,
                         uint32_t mip, uint32_t layer);

    // The file system the file kept is read through.
    FileSystem* fileSystem = nullptr;
    std::string path;
    std::string status;
    TextureSurfaces surfaces;
};
