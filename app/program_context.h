#pragma once

#include "foundation/load_error.h"
#include "image/image_dispatch.h"
#include "model/bsp_map.h"
#include "model/map_roots.h"
#include "render/render_view.h"

#include <cstdint>
#include <map>
#include <string>

class FileSystem;

// The desktop program's one load context: the file system Program brings up, the roots of the
// map loaded last and the renderer stores made current around a load. The preview calls the
// design's interfaces that take no context; they load with this one and keep each path's
// outcome for LastLoadError.
struct ProgramContext {
    FileSystem* fileSystem = nullptr;
    MapRoots mapRoots;
    RendererStores* stores = nullptr;
    // The refusal and warnings of each path's last load; a clean load leaves none.
    std::map<std::string, LoadError> outcomes;
};

ProgramContext& TheProgramContext();

// The program's file system, the current stores with their TextureCache, and the map roots.
LoadContext CurrentLoadContext();
// The program's file system and the current stores' TextureCache; no stores and no map roots.
LoadContext CurrentImageContext();

// Makes stores current for its lifetime and then restores the ones current before.
class ModelStoresScope {
public:
    explicit ModelStoresScope(RendererStores* stores);
    ~ModelStoresScope();
    ModelStoresScope(const ModelStoresScope&) = delete;
    ModelStoresScope& operator=(const ModelStoresScope&) = delete;

private:
    RendererStores* previous;
};

// The outcome of the last load of a path through the interfaces below: the refusal and the
// load's warnings; empty when that load was clean or there was none.
LoadError LastLoadError(const std::string& path);
// Keeps a load's outcome for LastLoadError.
void NoteLoadOutcome(const std::string& path, const LoadError& error);

// LoadModelFile, ReadBspMapSummary and LoadPreviewTexture over the current context.
int32_t LoadModelFile(const char* name);
bool ReadBspMapSummary(const std::string& mapPath, BspMapSummary& summary);
int32_t LoadPreviewTexture(const PreviewMaterial& preview, const char* name, bool reuse);
