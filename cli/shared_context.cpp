#include "cli/shared_context.h"

// Destroying a context unloads Mesa's driver, which keeps a block from its first draw.
gpu::HeadlessContext* SharedContext()
{
    static gpu::HeadlessContext* context = [] {
        auto* created = new gpu::HeadlessContext();
        created->Create();
        return created;
    }();
    return context->Valid() && context->MakeCurrent() ? context : nullptr;
}
