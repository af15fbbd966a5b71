/*
 * Sets up a full set of renderer stores for work that draws nothing, and shuts them down with the
 * object. The constructor records whether every step succeeded, which callers read through Valid()
 * before using Stores().
 */
#include "model/detached_stores.h"

#include "render/shader_programs.h"

namespace {

bool InitDetachedStores(RendererStores& stores)
{
    bool made = stores.instances.Init(SceneInstances::STATIC_CAPACITY, SceneInstances::DYNAMIC_CAPACITY);
    // Init stands left of && so that it runs even after an earlier store failed; one failure still
    // leaves made false.
    made = stores.materials.Init() && made;
    made = stores.models.Init(ModelTable::MODEL_TABLE_CAPACITY) && made;
    made = stores.meshes.Init(MeshTable::MESH_TABLE_CAPACITY) && made;
    made = stores.skeletons.Init(SkeletonTable::SKELETON_CAPACITY, SkeletonTable::SKELETON_SCRATCH_CAPACITY) && made;
    // The view's vertex programs in its order, so that shader and layout indices agree; nothing
    // is drawn, so they upload no constants.
    for (const VertexProgramInfo& program : VertexPrograms()) {
        uint8_t index = stores.shaders.RegisterVertexShader(program.name, ShaderProgramSource(program.name),
                                                            program.elementMask, nullptr);
        made = index != SHADER_NONE && made;
    }
    return made;
}

} // namespace

DetachedStores::DetachedStores() : stores(std::make_unique<RendererStores>())
{
    valid = InitDetachedStores(*stores);
}

DetachedStores::~DetachedStores()
{
    // Runs whether or not set-up succeeded, so each Shutdown also follows a failed Init.
    stores->materials.Shutdown();
    stores->skeletons.Shutdown();
    stores->meshes.Shutdown();
    stores->models.Shutdown();
    stores->instances.Shutdown();
    stores->shaders.Shutdown();
}
