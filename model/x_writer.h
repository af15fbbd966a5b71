#pragma once

#include "platform/file_writer.h"
#include "scene/scene.h"

#include <cstdint>
#include <string>

// DirectX .x text files of the models in the stores.

// One Frame SCENE_ROOT with a Mesh per mesh of the model's row 0, its materials and, for a
// model with a skeleton, skin weights, frame hierarchy and animation set. With export textures
// every texture is also saved as a Targa file beside the .x file, which then names it. False
// when the model does not exist or the file cannot be written; textures are written only
// after the .x file was.
bool WriteModelX(platform::FileWriter& files, Scene& stores, const std::string& path, int32_t model,
                 bool exportTextures);
// FOLDER/NAME.x with the model's name as a path below the folder (folders are made; a name
// never leads outside the folder), textures exported.
bool WriteModelIntoFolder(platform::FileWriter& files, Scene& stores, const std::string& folder,
                          int32_t model);
// A map as a scene: FOLDER/S.scene placing the static and dynamic instances, the map's model 0
// as FOLDER/S/S.x and every placed model with WriteModelIntoFolder (S is the map file name up
// to its first dot). True when every placed model was written.
bool ExportScene(platform::FileWriter& files, Scene& stores, const std::string& folder,
                 const std::string& mapFileName);
