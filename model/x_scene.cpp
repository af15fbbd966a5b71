#include "model/x_writer.h"

#include "model/clean_path.h"
#include "model/model_stores.h"
#include "model/unloaded_models.h"
#include "model/x_text.h"
#include "platform/message_sink.h"
#include "platform/real_file.h"
#include "platform/real_path.h"
#include "vfs/safe_path.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr char X_EXTENSION[] = ".x";
constexpr char X_SCENE_EXTENSION[] = ".scene";
constexpr char X_UNNAMED_MODEL[] = "model";
constexpr int32_t X_MAP_MODEL = 0;
constexpr char X_SCENE_CAPTION[] = "Save DirectX Model";

// A model's name as a path relative to an output folder: cleaned, without components that
// would lead outside it.
std::string ModelFileStem(const char* name)
{
    char path[PATH_CAPACITY];
    CopyBounded(path, PATH_CAPACITY - 1, name);
    CleanPath(path);
    std::string stem = SafeRelativePath(path);
    return stem.empty() ? X_UNNAMED_MODEL : stem;
}

// The name a scene record gives: the model's file below the scene's folder, with '\' as scene
// files spell it.
std::string SceneRecordName(const char* modelName)
{
    std::string name = ModelFileStem(modelName) + X_EXTENSION;
    std::replace(name.begin(), name.end(), platform::HOST_SEPARATOR, '\\');
    return name;
}

// The name of what an instance places: its model's, or for a model that did not load the
// name it was placed with, up to its first '.' as a model keeps it; empty for neither.
std::string PlacedName(const RendererStores& stores, InstanceList list, uint32_t instance, int32_t modelIndex)
{
    const Model* model = stores.models.Get(modelIndex);
    if (model != nullptr && model->InUse())
        return model->name;
    const std::string* unloaded = UnloadedModelName(stores, list, instance);
    return unloaded != nullptr ? unloaded->substr(0, unloaded->find('.')) : std::string();
}

void AddInstances(XText& text, const RendererStores& stores, InstanceList list, const char* record)
{
    std::span<const SceneInstance> instances =
        list == InstanceList::Static ? stores.instances.Statics() : stores.instances.Dynamics();
    for (uint32_t i = 0; i < instances.size(); ++i) {
        // A place holder without a name has no file to name.
        std::string name = PlacedName(stores, list, i, instances[i].modelIndex);
        if (name.empty())
            continue;
        text.Printf("\r\n\t%s\r\n\t{\r\n\t\t\"", record);
        text.Add(SceneRecordName(name.c_str()));
        text.Add("\";\r\n\t\t");
        text.AddMatrix(instances[i].matrix);
        text.Add("\r\n\t}\r\n");
    }
}

bool WriteOnce(platform::FileWriter& files, std::set<int32_t>& written, int32_t model, const std::string& folder)
{
    if (!written.insert(model).second)
        return true;
    return WriteModelIntoFolder(files, folder, model);
}

// Writes the models of a list once each; a model that did not load but was placed by name is
// not written, and its name joins the unloaded ones. False when a model could not be written.
bool WriteListModels(platform::FileWriter& files, const RendererStores& stores, InstanceList list,
                     const std::string& folder, std::set<int32_t>& written, std::vector<std::string>& unloaded)
{
    std::span<const SceneInstance> instances =
        list == InstanceList::Static ? stores.instances.Statics() : stores.instances.Dynamics();
    bool allWritten = true;
    for (uint32_t i = 0; i < instances.size(); ++i) {
        const std::string* name = instances[i].modelIndex == -1 ? UnloadedModelName(stores, list, i) : nullptr;
        if (name == nullptr)
            allWritten = WriteOnce(files, written, instances[i].modelIndex, folder) && allWritten;
        else if (std::find(unloaded.begin(), unloaded.end(), *name) == unloaded.end())
            unloaded.push_back(*name);
    }
    return allWritten;
}

void ReportUnloadedModels(const std::string& sceneName, const std::vector<std::string>& unloaded)
{
    if (unloaded.empty())
        return;
    std::string text = sceneName + " names models that could not be loaded:";
    for (const std::string& name : unloaded)
        text += " " + name;
    platform::ShowMessage(X_SCENE_CAPTION, text.c_str());
}

} // namespace

bool WriteModelIntoFolder(platform::FileWriter& files, const std::string& folder, int32_t modelIndex)
{
    RendererStores* stores = CurrentModelStores();
    const Model* model = stores != nullptr ? stores->models.Get(modelIndex) : nullptr;
    if (model == nullptr || !model->InUse())
        return false;
    std::string path = JoinOutputPath(folder, ModelFileStem(model->name));
    size_t separator = path.find_last_of('/');
    if (separator != std::string::npos && separator > 0 && !platform::IsFolder(path.substr(0, separator)))
        files.MakeFolders(path.substr(0, separator));
    return WriteModelX(files, path + X_EXTENSION, modelIndex, true);
}

bool ExportScene(platform::FileWriter& files, const std::string& folder, const std::string& mapFileName)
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
    AddInstances(text, *stores, InstanceList::Static, "ModelInstance");
    AddInstances(text, *stores, InstanceList::Dynamic, "PlacedEntity");
    text.Add("}\r\n");
    size_t separator = scenePath.find_last_of('/');
    if (separator != std::string::npos && separator > 0)
        files.MakeFolders(scenePath.substr(0, separator));
    if (!files.WriteWhole(scenePath, text.Text().data(), text.Text().size()))
        return false;
    std::string mapFolder = JoinOutputPath(folder, stem);
    files.MakeFolders(mapFolder);
    WriteModelX(files, JoinOutputPath(mapFolder, stem) + X_EXTENSION, X_MAP_MODEL, true);
    // A model placed many times is the same file each time: it is written once.
    std::set<int32_t> written;
    std::vector<std::string> unloaded;
    bool allWritten = WriteListModels(files, *stores, InstanceList::Dynamic, folder, written, unloaded);
    allWritten = WriteListModels(files, *stores, InstanceList::Static, folder, written, unloaded) && allWritten;
    ReportUnloadedModels(stem + X_SCENE_EXTENSION, unloaded);
    return allWritten;
}
