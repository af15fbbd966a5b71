#pragma once

#include "platform/file_writer.h"
#include "scene/scene.h"

#include <string>

class FileSystem;

// A map of the stores as one binary glTF file: under a node
// named after the map its world (model 0) as one mesh per material, under "static props" a
// node per static prop named after its model path, under "entities" a node per entity model
// named after the entity's class. Each node places its model with the instance's matrix; every
// model is stored once, however often it is placed, and a model that did not load leaves an
// empty node. mapFolder is the mounted .bsp whose lumps, read through the file system, name the
// props. False when there is no map or the file cannot be written.
bool WriteMapGltf(platform::FileWriter& files, FileSystem& fileSystem, Scene& stores,
                  const std::string& path, const std::string& mapFolder);
