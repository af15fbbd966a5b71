#include "app/program_context.h"

#include "foundation/load_error.h"
#include "model/load_model_file.h"

ProgramContext& TheProgramContext()
{
    static ProgramContext context;
    return context;
}

LoadContext CurrentLoadContext()
{
    ProgramContext& program = TheProgramContext();
    LoadContext context;
    context.fileSystem = program.fileSystem;
    context.stores = program.stores;
    context.textures = program.stores != nullptr ? &program.stores->textures : nullptr;
    context.mapRoots = &program.mapRoots;
    return context;
}

ModelStoresScope::ModelStoresScope(RendererStores* stores) : previous(TheProgramContext().stores)
{
    TheProgramContext().stores = stores;
}

ModelStoresScope::~ModelStoresScope()
{
    TheProgramContext().stores = previous;
}

int32_t LoadModelFile(const char* name)
{
    LoadError error;
    return Noted(name, LoadModelFile(CurrentLoadContext(), name, error), error);
}

bool ReadBspMapSummary(const std::string& mapPath, BspMapSummary& summary)
{
    LoadError error;
    return Noted(mapPath.c_str(), ReadBspMapSummary(CurrentLoadContext(), mapPath, summary, error), error);
}
