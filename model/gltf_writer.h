#pragma once

#include "platform/file_writer.h"
#include "scene/scene.h"

#include <cstdint>
#include <string>

// Binary glTF (.glb) files of the models and maps in the stores, in glTF's right-handed axes
// (model/gltf_axes.h).

// The meshes of the model's row 0 as one glTF mesh, a primitive per material of each mesh with
// its material and embedded texture. A model with a skeleton and skinned meshes also gets its
// joints, a skin and one animation per animation after the bind pose. False when the model
// does not exist or the file cannot be written.
bool WriteModelGltf(platform::FileWriter& files, Scene& stores, const std::string& path, int32_t model);
