#pragma once

#include "image/load_context.h"
#include "render/render_view.h"

// The renderer stores that the loaders fill and the .x writer reads: the view's, or those of
// a conversion without a GL context. The design's loaders take just (name, bytes, size)
// arguments, so their owner makes the stores current around each load or export.
RendererStores* CurrentModelStores();

// The context the design's interfaces load with: the program's FileSystem, the current stores
// with their TextureCache (the most recent cache when no stores are current) and the map roots.
LoadContext CurrentLoadContext();
// The context that loads through the file system into the stores and their TextureCache, with
// the map roots.
LoadContext StoresContext(FileSystem& fileSystem, RendererStores& stores, MapRoots& mapRoots);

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

// Empties the model, mesh, skeleton and scene-instance tables, as every load requires.
void ClearModelTables(RendererStores& stores);
