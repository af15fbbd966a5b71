/*
 * Describes a model file by loading it into a temporary scene and summarising the result.
 * PrintModelDescription writes the type and the format before the load, so a model that cannot be
 * loaded still has both in its report. The format comes from the file's content where it can be
 * read, while IsModelDescription goes by the extension alone. PrintSummary and PrintMaterial then
 * turn the summary into text lines and JSON fields.
 */
#include "cli/model_description.h"

#include "cli/command.h"
#include "cli/info_report.h"
#include "cli/load_reason_lines.h"
#include "model/assimp_model.h"
#include "model/load_model_file.h"
#include "model/model_stores.h"
#include "model/model_summary.h"
#include "model/vertex_frames.h"
#include "vfs/file_system.h"
#include "platform/real_path.h"

#include <string>

namespace {

// The material's line and its JSON: "kind" is "default", "untextured", "missing texture" or
// "texture", with "texture" naming it.
void PrintMaterial(InfoReport& report, size_t number, const ModelMaterialSummary& material)
{
    std::string line = "material " + std::to_string(number) + ": ";
    Json element;
    // The order of the tests matters: material 0 is the default whatever its texture says. For the
    // others, texture -1 means that none is named and 0 that the named one was not found.
    if (material.material == 0) {
        line += "the default material";
        element["kind"] = "default";
    } else if (material.texture == -1) {
        line += "no texture";
        element["kind"] = "untextured";
    } else if (material.texture == 0) {
        line += "the checker texture (the texture is missing)";
        element["kind"] = "missing texture";
    } else {
        std::string texture = platform::HostSpelling(material.textureName);
        line += "texture " + texture;
        element["kind"] = "texture";
        SetName(element, "texture", texture);
    }
    report.Item("materials", line, std::move(element));
}

void PrintSummary(InfoReport& report, const ModelSummary& summary)
{
    // A model's own name may be a path as its tools spell it ("sample\crate").
    report.Name("name", platform::HostSpelling(summary.name));
    report.Field("meshes", summary.meshes);
    report.Field("vertices", summary.vertices);
    report.Field("triangles", summary.triangles);
    // The JSON arrays tell the counts.
    report.Line("materials: " + std::to_string(summary.materials.size()), "", nullptr);
    for (size_t i = 0; i < summary.materials.size(); ++i)
        PrintMaterial(report, i + 1, summary.materials[i]);
    // Without a skeleton the JSON has neither "bones" nor "animations", so a script can tell that
    // from a skeleton with no animations.
    if (!summary.hasSkeleton) {
        report.Line("skeleton: none", "", nullptr);
        return;
    }
    report.Line("skeleton: " + std::to_string(summary.bones) + " bones", "bones", summary.bones);
    // The empty array is set before the loop because Line replaces the key's value: set
    // afterwards, it would wipe the items. It also gives a skeleton without animations
    // "animations": [].
    report.Line("animations: " + std::to_string(summary.animations.size()), "animations", Json::array());
    for (size_t i = 0; i < summary.animations.size(); ++i) {
        const auto& animation = summary.animations[i];
        Json element;
        // The JSON name goes through SetName, which copes with bytes that are not UTF-8; the text
        // line shows the name as stored.
        SetName(element, "name", animation.name);
        element["frames"] = animation.frames;
        report.Item("animations",
                    "animation " + std::to_string(i + 1) + ": " + animation.name + ", " +
                        std::to_string(animation.frames) + " frames",
                    std::move(element));
    }
}

// The format as the content shows it (a Half-Life MDL is Assimp's, a Bloodlines one our own
// loader's), the loader when it is Assimp, and the vertex frames of a Quake model.
void PrintFormat(CommandContext& context, InfoReport& report, const std::string& path)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = context.fileSystem.ReadWholeFile(path, &size);
    // If the file cannot be read there is no content to look at, and the extension decides the
    // kind.
    ModelKind kind = bytes ? DetectModelKind(path.c_str(), bytes.get(), size) : ModelKindOfExtension(path);
    report.Field("format", ModelFormatName(path, kind));
    if (kind == MODEL_KIND_ASSIMP)
        report.Field("loader", AssimpLoaderText(path));
    // A count of 0 means that there are no vertex frames to tell of, and the field is left out.
    if (uint32_t frames = VertexFrameCount(bytes.get(), size); frames > 0)
        report.Field("frames", frames);
}

} // namespace

bool IsModelDescription(const std::string& path)
{
    ModelKind kind = ModelKindOfExtension(path);
    // Maps are excluded by kind even when they have a loader, since they have a description of
    // their own.
    return kind != MODEL_KIND_UNKNOWN && kind != MODEL_KIND_BSP_MAP && HasModelLoader(kind);
}

bool PrintModelDescription(CommandContext& context, InfoReport& report, const std::string& path)
{
    report.Field("type", "model");
    PrintFormat(context, report, path);
    Scene scene;
    LoadError error;
    // Stays -1 when the scene cannot be set up, so that case and a refused load share the failure
    // branch below.
    int32_t model = -1;
    if (scene.Init())
        model = LoadModelFile(StoresContext(context.fileSystem, scene, context.mapRoots), path.c_str(), error);
    else
        error.Refuse(LOAD_NO_ROOM, "the scene's tables cannot be set up");
    if (model < 0) {
        report.Field("state", "the model cannot be loaded");
        PrintLoadReason(report, error);
        return false;
    }
    // The summary is taken while the scene is alive, since the model's number refers to the
    // scene's tables.
    PrintSummary(report, SummarizeModel(scene, model));
    PrintLoadReason(report, error);
    return true;
}
