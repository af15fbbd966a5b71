/*
 * Builds a load context that points at the caller's objects, which must outlive it, and empties
 * four scene tables but not the textures.
 */
#include "model/model_stores.h"

LoadContext StoresContext(FileSystem& fileSystem, Scene& stores, MapRoots& mapRoots)
{
    LoadContext context;
    context.fileSystem = &fileSystem;
    context.stores = &stores;
    context.textures = &stores.textures;
    context.mapRoots = &mapRoots;
    return context;
}

void ClearModelTables(Scene& stores)
{
    stores.models.Clear();
    stores.meshes.Clear();
    stores.skeletons.Clear();
    stores.instances.Clear();
}
