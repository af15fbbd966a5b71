#include "model/x_writer.h"

#include "model/clean_path.h"
#include "model/x_text.h"
#include "platform/message_sink.h"
#include "platform/real_file.h"
#include "platform/real_path.h"
#include "vfs/safe_path.h"

#include <algorithm>
#include <optional>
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
std::string PlacedName(const Scene& stores, const SceneInstance& instance)
{
    const Model* model = stores.models.Get(instance.modelIndex);
    if (model != nullptr && model->InUse())
        return model->name;
    const std::optional<std::string>& unloaded = instance.unloadedName;
    return unloaded ? unloaded->substr(0, unloaded->find('.')) : std::string();
}

void AddInstances(XText& text, const Scene& stores, std::span<const SceneInstance> instances,
                  const char* record)
{
    for (const SceneInstance& instance : instances) {
        // A place holder without a name has no file to name.
        std::string name = PlacedName(stores, instance);
        if (name.empty())
            continue;
        text.Printf("\r\n\t%s\r\n\t{\r\n\t\t\"", record);
        text.Add(SceneRecordName(name.c_str()));
        text.Add("\";\r\n\t\t");
        text.AddMatrix(instance.matrix);
        text.Add("\r\n\t}\r\n");
    }
}

bool WriteOnce(platform::FileWriter& files, Scene& stores, std::set<int32_t>& written, int32_t model,
               const std::string& folder)
{
    if (!written.insert(model).second)
        return true;
    return WriteModelIntoFolder(files, stores, folder, model);
}

// Writes the models of a list once each; a model that did not load but was placed by name is
// not written, and its name joins the unloaded ones. False when a model could not be written.
bool WriteListModels(platform::FileWriter& files, Scene& stores, std::span<const SceneInstance> instances,
                     const std::string& folder, std::set<int32_t>& written, std::vector<std::string>& unloaded)
{
    bool allWritten = true;
    for (const SceneInstance& instance : instances) {
        const std::optional<std::string>& name = instance.unloadedName;
        if (instance.modelIndex != -1 || !name)
            allWritten = WriteOnce(files, stores, written, instance.modelIndex, folder) && allWritten;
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

bool WriteModelIntoFolder(platform::FileWriter& files, Scene& stores, const std::string& folder,
                          int32_t modelIndex)
{
    const Model* model = stores.models.Get(modelIndex);
    if (model == nullptr || !model->InUse())
        return false;
    std::string path = JoinOutputPath(folder, ModelFileStem(model->name));
    size_t separator = path.find_last_of('/');
    if (separator != std::string::npos && separator > 0 && !platform::IsFolder(path.substr(0, separator)))
        files.MakeFolders(path.substr(0, separator));
    return WriteModelX(files, stores, path + X_EXTENSION, modelIndex, true);
}

bool ExportScene(platform::FileWriter& files, Scene& stores, const std::string& folder,
                 const std::string& mapFileName)
{
    std::string stem = SafeRelativePath(mapFileName.substr(0, mapFileName.find('.')));
    if (stem.empty())
        stem = X_UNNAMED_MODEL;
    std::string scenePath = JoinOutputPath(folder, stem) + X_SCENE_EXTENSION;
    XText text;
    text.AddHeader();
    text.Add("Frame SCENE_ROOT\r\n{");
    AddInstances(text, stores, stores.instances.Statics(), "ModelInstance");
    AddInstances(text, stores, stores.instances.Dynamics(), "PlacedEntity");
    text.Add("}\r\n");
    size_t separator = scenePath.find_last_of('/');
    if (separator != std::string::npos && separator > 0)
        files.MakeFolders(scenePath.substr(0, separator));
    if (!files.WriteWhole(scenePath, text.Text().data(), text.Text().size()))
        return false;
    std::string mapFolder = JoinOutputPath(folder, stem);
    files.MakeFolders(mapFolder);
    WriteModelX(files, stores, JoinOutputPath(mapFolder, stem) + X_EXTENSION, X_MAP_MODEL, true);
    // A model placed many times is the same file each time: it is written once.
    std::set<int32_t> written;
    std::vector<std::string> unloaded;
    bool allWritten = WriteListModels(files, stores, stores.instances.Dynamics(), folder, written, unloaded);
    allWritten = WriteListModels(files, stores, stores.instances.Statics(), folder, written, unloaded) && allWritten;
    ReportUnloadedModels(stem + X_SCENE_EXTENSION, unloaded);
    return allWritten;
}
