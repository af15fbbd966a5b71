#include "model/gltf_export.h"

#include "model/gltf_map.h"
#include "model/gltf_writer.h"
#include "model/load_model_file.h"
#include "model/x_export.h"

const PasteConversion GLTF_CONVERSION = {"Save glTF Model", ".glb", IsModelFileName, ExportModelAsGltf};

bool ExportModelAsGltf(platform::FileWriter& files, const std::string& source, const std::string& output)
{
    int32_t model = LoadModelSource(source);
    if (model < 0)
        return false;
    // The map's lumps lie below the mounted .bsp.
    std::string path = ModelSourcePath(source);
    if (ModelKindOfExtension(path) == MODEL_KIND_BSP_MAP)
        return WriteMapGltf(files, output, StoredModelPath(path));
    return WriteModelGltf(files, output, model);
}
