#pragma once

#include "image/texture_cache.h"
#include "scene/material_table.h"
#include "scene/mesh_table.h"
#include "scene/model_table.h"
#include "scene/scene_instances.h"
#include "scene/shader_table.h"
#include "scene/skeleton_table.h"

// What loaders fill and writers read, as plain data: the shader names and layouts, the
// textures, materials, meshes, models, skeletons and placed instances. It needs no device;
// the renderer draws it with copies of its own.
struct Scene {
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Starts every table and adds the materials' pixel shaders and the vertex programs in the
    // renderer's order, so that shader and layout indices agree with the view's. Every table is
    // attempted; false when one could not be set up.
    bool Init();
    void Shutdown();

    ShaderTable shaders;
    TextureCache textures;
    MaterialTable materials;
    SceneInstances instances;
    MeshTable meshes;
    ModelTable models;
    SkeletonTable skeletons;
};
