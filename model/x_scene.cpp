#include "model/x_writer.h"

#include "model/load_model_file.h"
#include "model/model_stores.h"
#include "model/x_text.h"
#include "platform/real_file.h"
#include "vfs/safe_path.h"

#include <set>

namespace {

constexpr char X_EXTENSION[] = ".x";
constexpr char X_SCENE_EXTENSION[] = ".scene";
constexpr char X_UNNAMED_MODEL[] = "model";
constexpr int32_t X_MAP_MODEL = 0;

// The model's name as a path relative to an output folder: cleaned, without components that
// would lead outside it.
std::string ModelFileStem(const Model& model)
{
    char path[PATH_CAPACITY];
    CopyBounded(path, PATH_CAPACITY - 1, model.name);
    CleanPath(path);
    std::string stem = SafeRelativePath(path);
    return stem.empty() ? X_UNNAMED_MODEL : stem;
}

// The name a scene record gives: the model's file below the scene's folder, with '\'.
std::string SceneRecordName(const Model& model)
{
    char path[PATH_CAPACITY];
    CopyBounded(path, PATH_CAPACITY - 1, (ModelFileStem(model) + X_EXTENSION).c_str());
    CleanPath(path);
    return path;
}

void AddInstances(XText& text, const ModelTable& models, std::span<const SceneInstance> instances,
                  const char* record)
{
    for (const SceneInstance& instance : instances) {
        const Model* model = models.Get(instance.modelIndex);
        // A place holder of a model that did not load has no file to name.
        if (model == nullptr || !model->InUse())
            continue;
        text.Printf("\r\n\t%s\r\n\t{\r\n\t\t\"", record);
        text.Add(SceneRecordName(*model));
        text.Add("\";\r\n\t\t");
        text.AddMatrix(instance.matrix);
        text.Add("\r\n\t}\r\n");
    }
}

bool WriteOnce(std::set<int32_t>& written, int32_t model, const std::string& folder)
{
    if (!written.insert(model).second)
        return true;
    return WriteModelIntoFolder(folder, model);
}

} // namespace

bool WriteModelIntoFolder(const std::string& folder, int32_t modelIndex)
{
    RendererStores* stores = CurrentModelStores();
    const Model* model = stores != nullptr ? stores->models.Get(modelIndex) : nullptr;
    if (model == nullptr || !model->InUse())
        return false;
    std::string path = JoinOutputPath(folder, ModelFileStem(*model));
    size_t separator = path.find_last_of('/');
    if (separator != std::string::npos && separator > 0 && !platform::IsFolder(path.substr(0, separator)))
        platform::CreateFolderTree(path.substr(0, separator));
    return WriteModelX(path + X_EXTENSION, modelIndex, true);
}

bool ExportScene(const std::string& folder, const std::string& mapFileName)
{
    RendererStores* stores = CurrentModelStores();
    if (stores == nullptr)
        return false;
    std::string stem = SafeRelativePath(mapFileName.substr(0, mapFileName.find('.')));
    if (stem.empty())
        stem = X_UNNAMED_MODEL;
    std::string scenePath = JoinOutputPath(folder, stem) + X_SCENE_EXTENSION;
    XText text;
    text.AddHeader();
    text.Add("Frame SCENE_ROOT\r\n{");
    AddInstances(text, stores->models, stores->instances.Statics(), "ModelInstance");
    AddInstances(text, stores->models, stores->instances.Dynamics(), "PlacedEntity");
    text.Add("}\r\n");
    size_t separator = scenePath.find_last_of('/');
    if (separator != std::string::npos && separator > 0)
        platform::CreateFolderTree(scenePath.substr(0, separator));
    if (!platform::WriteRealFile(scenePath, text.Text().data(), text.Text().size()))
        return false;
    std::string mapFolder = JoinOutputPath(folder, stem);
    platform::CreateFolderTree(mapFolder);
    WriteModelX(JoinOutputPath(mapFolder, stem) + X_EXTENSION, X_MAP_MODEL, true);
    // A model placed many times is the same file each time: it is written once.
    std::set<int32_t> written;
    bool allWritten = true;
    for (const SceneInstance& instance : stores->instances.Dynamics())
        allWritten = WriteOnce(written, instance.modelIndex, folder) && allWritten;
    for (const SceneInstance& instance : stores->instances.Statics())
        allWritten = WriteOnce(written, instance.modelIndex, folder) && allWritten;
    return allWritten;
}
