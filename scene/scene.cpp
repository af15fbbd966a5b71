/*
 * Starts and shuts down the scene's tables with one call each; the constructor only hands the
 * shader, texture and mesh tables to the tables built on them.
 */
#include "scene/scene.h"

#include "scene/vertex_programs.h"

Scene::Scene() : materials(shaders, textures), meshes(shaders), models(meshes)
{
}

Scene::~Scene()
{
    Shutdown();
}

bool Scene::Init()
{
    bool made = instances.Init(SceneInstances::STATIC_CAPACITY, SceneInstances::DYNAMIC_CAPACITY);
    // Each call stands before && made, since the other way round one failure would skip the set-up
    // of all later tables.
    made = materials.Init() && made;
    made = models.Init(ModelTable::MODEL_TABLE_CAPACITY) && made;
    made = meshes.Init(MeshTable::MESH_TABLE_CAPACITY) && made;
    made = skeletons.Init(SkeletonTable::SKELETON_CAPACITY, SkeletonTable::SKELETON_SCRATCH_CAPACITY) && made;
    for (const VertexProgramInfo& program : VertexPrograms())
        made = shaders.AddVertexShader(program.name, program.elementMask) != SHADER_NONE && made;
    return made;
}

void Scene::Shutdown()
{
    materials.Shutdown();
    skeletons.Shutdown();
    meshes.Shutdown();
    models.Shutdown();
    instances.Shutdown();
    shaders.Shutdown();
}
