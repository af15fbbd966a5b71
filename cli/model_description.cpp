#include "cli/model_description.h"

#include "cli/command.h"
#include "cli/load_reason_lines.h"
#include "model/load_model_file.h"
#include "model/model_stores.h"
#include "model/model_summary.h"
#include "platform/real_path.h"

#include <ostream>

namespace {

void PrintMaterial(CommandContext& context, size_t number, const ModelMaterialSummary& material)
{
    context.out << "material " << number << ": ";
    if (material.material == 0)
        context.out << "the default material\n";
    else if (material.texture == -1)
        context.out << "no texture\n";
    else if (material.texture == 0)
        context.out << "the checker texture (the texture is missing)\n";
    else
        context.out << "texture " << platform::HostSpelling(material.textureName) << "\n";
}

void PrintSummary(CommandContext& context, const ModelSummary& summary)
{
    // A model's own name may be a path as its tools spell it ("sample\crate").
    context.out << "name: " << platform::HostSpelling(summary.name) << "\nmeshes: " << summary.meshes
                << "\nvertices: " << summary.vertices << "\ntriangles: " << summary.triangles
                << "\nmaterials: " << summary.materials.size() << "\n";
    for (size_t i = 0; i < summary.materials.size(); ++i)
        PrintMaterial(context, i + 1, summary.materials[i]);
    if (!summary.hasSkeleton) {
        context.out << "skeleton: none\n";
        return;
    }
    context.out << "skeleton: " << summary.bones << " bones\nanimations: " << summary.animations.size() << "\n";
    for (size_t i = 0; i < summary.animations.size(); ++i)
        context.out << "animation " << i + 1 << ": " << summary.animations[i].name << ", "
                    << summary.animations[i].frames << " frames\n";
}

} // namespace

bool IsModelDescription(const std::string& path)
{
    ModelKind kind = ModelKindOfExtension(path);
    return kind != MODEL_KIND_UNKNOWN && kind != MODEL_KIND_BSP_MAP && HasModelLoader(kind);
}

bool PrintModelDescription(CommandContext& context, const std::string& path)
{
    context.out << "type: model\nformat: " << ModelKindName(ModelKindOfExtension(path)) << "\n";
    Scene scene;
    LoadError error;
    int32_t model = -1;
    if (scene.Init())
        model = LoadModelFile(StoresContext(context.fileSystem, scene, context.mapRoots), path.c_str(), error);
    else
        error.Refuse(LOAD_NO_ROOM, "the scene's tables cannot be set up");
    if (model < 0) {
        context.out << "state: the model cannot be loaded\n";
        PrintLoadReason(context, error);
        return false;
    }
    PrintSummary(context, SummarizeModel(scene, model));
    PrintLoadReason(context, error);
    return true;
}
