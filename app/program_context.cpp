/*
 * Keeps the program-wide load state in one object and wraps the loaders so that callers need not
 * pass a context or an error. Each wrapper builds a context from the current state, runs the
 * loader and records the outcome under the path, where LastLoadError finds it later.
 * ModelStoresScope swaps the stores that these contexts use for as long as it lives.
 */
#include "app/program_context.h"

#include "model/load_model_file.h"

namespace {

// NoteLoadOutcome, and the result as it stands: the last step of every load below.
template <typename Result>
Result Noted(const std::string& path, Result result, const LoadError& error)
{
    // The error is taken by reference and read only here, after the load passed as an argument has
    // filled it, whatever order the arguments were evaluated in.
    NoteLoadOutcome(path, error);
    return result;
}

} // namespace

ProgramContext& TheProgramContext()
{
    static ProgramContext context;
    return context;
}

LoadContext CurrentLoadContext()
{
    ProgramContext& program = TheProgramContext();
    LoadContext context = CurrentImageContext();
    context.stores = program.stores;
    context.mapRoots = &program.mapRoots;
    return context;
}

LoadContext CurrentImageContext()
{
    ProgramContext& program = TheProgramContext();
    LoadContext context;
    context.fileSystem = program.fileSystem;
    // Without stores the context simply has no texture cache.
    context.textures = program.stores != nullptr ? &program.stores->textures : nullptr;
    return context;
}

ModelStoresScope::ModelStoresScope(RendererStores* stores) : previous(TheProgramContext().stores)
{
    // The old stores were saved in the initialiser, so scopes can nest, provided they end in
    // reverse order.
    TheProgramContext().stores = stores;
}

ModelStoresScope::~ModelStoresScope()
{
    TheProgramContext().stores = previous;
}

LoadError LastLoadError(const std::string& path)
{
    const std::map<std::string, LoadError>& outcomes = TheProgramContext().outcomes;
    auto found = outcomes.find(path);
    // A path never loaded and one loaded without complaint look the same here. The path must be
    // spelled as it was for the load.
    return found != outcomes.end() ? found->second : LoadError{};
}

void NoteLoadOutcome(const std::string& path, const LoadError& error)
{
    std::map<std::string, LoadError>& outcomes = TheProgramContext().outcomes;
    // A clean load erases the entry, so an earlier failure of the same path does not linger.
    if (error.Failed() || error.Warned())
        outcomes[path] = error;
    else
        outcomes.erase(path);
}

int32_t LoadModelFile(const char* name)
{
    LoadError error;
    return Noted(std::string(name), LoadModelFile(CurrentLoadContext(), name, error), error);
}

bool ReadBspMapSummary(const std::string& mapPath, BspMapSummary& summary)
{
    LoadError error;
    return Noted(mapPath, ReadBspMapSummary(CurrentLoadContext(), mapPath, summary, error), error);
}

int32_t LoadPreviewTexture(const PreviewMaterial& preview, const char* name, bool reuse)
{
    LoadError error;
    return Noted(std::string(name), LoadPreviewTexture(CurrentImageContext(), preview, name, reuse, error), error);
}
