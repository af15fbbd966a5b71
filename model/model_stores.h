#pragma once

#include "image/load_context.h"
#include "scene/scene.h"

// The context that loads through the file system into the stores and their TextureCache, with
// the map roots.
LoadContext StoresContext(FileSystem& fileSystem, Scene& stores, MapRoots& mapRoots);

// Empties the model, mesh, skeleton and scene-instance tables, as every load requires.
void ClearModelTables(Scene& stores);
