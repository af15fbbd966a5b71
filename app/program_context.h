#pragma once

#include "image/load_context.h"
#include "model/bsp_map.h"
#include "model/map_roots.h"
#include "render/render_view.h"

#include <cstdint>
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
};

ProgramContext& TheProgramContext();

// The program's file system, the current stores with their TextureCache, and the map roots.
LoadContext CurrentLoadContext();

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

// LoadModelFile and ReadBspMapSummary over the current context.
int32_t LoadModelFile(const char* name);
bool ReadBspMapSummary(const std::string& mapPath, BspMapSummary& summary);
