/*
 * Loads a model or map into the current stores and writes it as .x, choosing between a single
 * model file and a whole scene. A .bsp path is first turned into the path of the header member
 * inside it, which is what the loader reads. Loading empties the stores, so indices from an
 * earlier load no longer hold.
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
    // Strictly longer, so a bare ".bsp" without a name does not count.
    return name.size() > length && strcasecmp(name.c_str() + name.size() - length, BSP_EXTENSION) == 0;
}

bool IsModelName(const std::string& name)
{
    return IsModelFileName(name);
}

} // namespace

const PasteConversion MODEL_CONVERSION = {"Save DirectX Model", ".x", IsModelName, ExportModelAsX};

bool IsModelFileName(const std::string& name)
{
    // The .bsp ending is tested first, on its own, and only other names are classified by their
    // extension.
    ModelKind kind = HasBspExtension(name) ? MODEL_KIND_BSP_MAP : ModelKindOfExtension(name);
    return kind != MODEL_KIND_UNKNOWN && HasModelLoader(kind);
}

std::string ModelSourcePath(const std::string& path)
{
    if (!HasBspExtension(path))
        return path;
    size_t separator = path.find_last_of("\\/");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    // "maps\a.bsp" becomes "maps\a.bsp\a.blm": the pack file serves as a folder.
    return path + "\\" + name.substr(0, name.rfind('.')) + BSP_HEADER_EXTENSION;
}

std::string StoredModelPath(const std::string& path)
{
    if (ModelKindOfExtension(path) != MODEL_KIND_BSP_MAP)
        return path;
    size_t separator = path.find_last_of("\\/");
    // Cutting the last part of "maps\a.bsp\a.blm" leaves "maps\a.bsp".
    return separator == std::string::npos ? path : path.substr(0, separator);
}

int32_t LoadModelSource(const std::string& source)
{
    RendererStores* stores = CurrentModelStores();
    if (stores == nullptr)
        return -1;
    ClearModelTables(*stores);
    return LoadModelFile(ModelSourcePath(source).c_str());
}

bool ExportModelAsX(const std::string& source, const std::string& output)
{
    int32_t model = LoadModelSource(source);
    if (model < 0)
        return false;
    RendererStores* stores = CurrentModelStores();
    // The kind is judged by the converted path, the one that was loaded.
    std::string path = ModelSourcePath(source);
    // A map is a scene even when it places no models.
    bool map = ModelKindOfExtension(path) == MODEL_KIND_BSP_MAP || !stores->instances.Statics().empty() ||
               !stores->instances.Dynamics().empty();
    if (!map)
        return WriteModelX(output, model, true);
    size_t separator = output.find_last_of("\\/");
    // "out\a.x" splits into "out" and "a.x"; a bare name goes to the current folder.
    std::string folder = separator == std::string::npos ? std::string(".") : output.substr(0, separator);
    std::string name = separator == std::string::npos ? output : output.substr(separator + 1);
    return ExportScene(folder, name);
}
