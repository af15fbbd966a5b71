/*
 * Loads a model or map and hands it to the writer for its kind, a map needing its lumps as well as
 * the loaded stores. GltfConversion wraps the same steps as a paste action.
 */
#include "model/gltf_export.h"

#include "model/gltf_map.h"
#include "model/gltf_writer.h"
#include "model/load_model_file.h"
#include "model/x_export.h"

bool ExportModelAsGltf(platform::FileWriter& files, const LoadContext& context, const std::string& source,
                       const std::string& output, LoadError& error)
{
    int32_t model = LoadModelSource(context, source, error);
    // A negative index means nothing loaded; the reason is already in error.
    if (model < 0)
        return false;
    // The map's lumps lie below the mounted .bsp.
    std::string path = ModelSourcePath(source);
    if (ModelKindOfExtension(path) == MODEL_KIND_BSP_MAP)
        return WriteMapGltf(files, *context.fileSystem, *context.stores, output, StoredModelPath(path));
    return WriteModelGltf(files, *context.stores, output, model);
}

PasteConversion GltfConversion(const LoadContext& context)
{
    return {"Save glTF Model", ".glb", IsModelFileName,
            [context](platform::FileWriter& files, const std::string& source, const std::string& output,
                      LoadError& error) { return ExportModelAsGltf(files, context, source, output, error); }};
}
