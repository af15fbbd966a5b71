/*
 * Loads a model or map into the renderer's stores and writes it back out as .x. An export first
 * turns the source path into the path the loader reads, empties the model tables, loads, and then
 * picks between a single-model file and a scene export by what was loaded. The stores in the load
 * context are shared by both steps, so nothing else may fill or clear them in between.
 */
#include "model/x_export.h"

#include "model/load_model_file.h"
#include "model/model_stores.h"
#include "model/x_writer.h"

#include <strings.h>

namespace {

constexpr char BSP_EXTENSION[] = ".bsp";
constexpr char BSP_HEADER_EXTENSION[] = ".blm";

bool HasBspExtension(const std::string& name)
{
    size_t length = sizeof(BSP_EXTENSION) - 1;
    // The strict comparison means a bare ".bsp", with no name before it, does not count as a map.
    return name.size() > length && strcasecmp(name.c_str() + name.size() - length, BSP_EXTENSION) == 0;
}

bool IsModelName(const std::string& name)
{
    return IsModelFileName(name);
}

} // namespace

bool IsModelFileName(const std::string& name)
{
    ModelKind kind = HasBspExtension(name) ? MODEL_KIND_BSP_MAP : ModelKindOfExtension(name);
    return kind != MODEL_KIND_UNKNOWN && HasModelLoader(kind);
}

std::string ModelSourcePath(const std::string& path)
{
    if (!HasBspExtension(path))
        return path;
    size_t separator = path.find_last_of("\\/");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    // Only the last extension is dropped: "maps/a.b.bsp" gives "maps/a.b.bsp/a.b.blm".
    return path + "/" + name.substr(0, name.rfind('.')) + BSP_HEADER_EXTENSION;
}

std::string StoredModelPath(const std::string& path)
{
    if (ModelKindOfExtension(path) != MODEL_KIND_BSP_MAP)
        return path;
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(0, separator);
}

int32_t LoadModelSource(const LoadContext& context, const std::string& source, LoadError& error)
{
    if (context.stores == nullptr) {
        error.Refuse(LOAD_NO_ROOM, "no renderer stores to load the model into");
        return -1;
    }
    // Emptied before the load, so the previous model is gone even when this load fails.
    ClearModelTables(*context.stores);
    return LoadModelFile(context, ModelSourcePath(source).c_str(), error);
}

bool ExportModelAsX(platform::FileWriter& files, const LoadContext& context, const std::string& source,
                    const std::string& output, LoadError& error)
{
    int32_t model = LoadModelSource(context, source, error);
    if (model < 0)
        return false;
    // Not null here: LoadModelSource returns -1 without stores.
    Scene* stores = context.stores;
    // The kind is judged by the header member's name, not by the .bsp name in source.
    std::string path = ModelSourcePath(source);
    // A map is a scene even when it places no models.
    bool map = ModelKindOfExtension(path) == MODEL_KIND_BSP_MAP || !stores->instances.Statics().empty() ||
               !stores->instances.Dynamics().empty();
    if (!map) {
        bool written = WriteModelX(files, *stores, output, model, true);
        if (!written)
            error.Refuse(LOAD_MISSING, "the .x file %s cannot be written", output.c_str());
        return written;
    }
    size_t separator = output.find_last_of("\\/");
    // "out/town.x" splits into "out" and "town.x"; a bare "town.x" goes to the current folder.
    std::string folder = separator == std::string::npos ? std::string(".") : output.substr(0, separator);
    std::string name = separator == std::string::npos ? output : output.substr(separator + 1);
    bool written = ExportScene(files, *stores, folder, name);
    if (!written)
        error.Refuse(LOAD_MISSING, "the scene %s, or a model it places, cannot be written", output.c_str());
    return written;
}

PasteConversion ModelConversion(const LoadContext& context)
{
    // The context is captured by copy, so the caller's object may go, but the stores it points to
    // must outlive the conversion.
    return {"Save DirectX Model", ".x", IsModelName,
            [context](platform::FileWriter& files, const std::string& source, const std::string& output,
                      LoadError& error) { return ExportModelAsX(files, context, source, output, error); }};
}
