#include "model/detached_stores.h"

#include "render/shader_programs.h"

namespace {

// The vertex programs of the view, in its order of registration.
struct DetachedVertexProgram {
    const char* name;
    uint32_t elementMask;
};

constexpr DetachedVertexProgram DETACHED_VERTEX_PROGRAMS[] = {
    {"vs20_Untextured", 0x0006},
    {"vs20_LitUntextured", 0x000E},
    {"vs20_LitGeneric", 0x020A},
    {"vs20_SkinnedLitGeneric", 0x023A},
};

bool InitDetachedStores(RendererStores& stores)
{
    bool made = stores.instances.Init(SceneInstances::STATIC_CAPACITY, SceneInstances::DYNAMIC_CAPACITY);
    made = stores.materials.Init() && made;
    made = stores.models.Init(ModelTable::MODEL_TABLE_CAPACITY) && made;
    made = stores.meshes.Init(MeshTable::MESH_TABLE_CAPACITY) && made;
    made = stores.skeletons.Init(SkeletonTable::SKELETON_CAPACITY, SkeletonTable::SKELETON_SCRATCH_CAPACITY) && made;
    for (const DetachedVertexProgram& program : DETACHED_VERTEX_PROGRAMS) {
        uint8_t index = stores.shaders.RegisterVertexShader(program.name, ShaderProgramSource(program.name),
                                                            program.elementMask, nullptr);
        made = index != SHADER_NONE && made;
    }
    return made;
}

} // namespace

DetachedStores::DetachedStores() : stores(std::make_unique<RendererStores>()), scope(stores.get())
{
    valid = InitDetachedStores(*stores);
}

DetachedStores::~DetachedStores()
{
    stores->materials.Shutdown();
    stores->skeletons.Shutdown();
    stores->meshes.Shutdown();
    stores->models.Shutdown();
    stores->instances.Shutdown();
    stores->shaders.Shutdown();
}
