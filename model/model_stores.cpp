#include "model/model_stores.h"

#include "model/map_roots.h"
#include "vfs/file_system.h"

namespace {

RendererStores* currentStores = nullptr;

} // namespace

RendererStores* CurrentModelStores()
{
    return currentStores;
}

LoadContext CurrentLoadContext()
{
    LoadContext context;
    context.fileSystem = FileSystem::Instance();
    context.stores = currentStores;
    context.textures = currentStores != nullptr ? &currentStores->textures : TextureCache::Instance();
    context.mapRoots = &CurrentMapRoots();
    return context;
}

LoadContext StoresContext(FileSystem& fileSystem, RendererStores& stores, MapRoots& mapRoots)
{
    LoadContext context;
    context.fileSystem = &fileSystem;
    context.stores = &stores;
    context.textures = &stores.textures;
    context.mapRoots = &mapRoots;
    return context;
}

ModelStoresScope::ModelStoresScope(RendererStores* stores) : previous(currentStores)
{
    currentStores = stores;
}

ModelStoresScope::~ModelStoresScope()
{
    currentStores = previous;
}

void ClearModelTables(RendererStores& stores)
{
    stores.models.Clear();
    stores.meshes.Clear();
    stores.skeletons.Clear();
    stores.instances.Clear();
}
