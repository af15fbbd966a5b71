#include "model/model_stores.h"

#include "model/unloaded_models.h"

namespace {

RendererStores* currentStores = nullptr;

} // namespace

RendererStores* CurrentModelStores()
{
    return currentStores;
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
    ForgetUnloadedModels(stores);
}
