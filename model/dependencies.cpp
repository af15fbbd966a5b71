#include "model/dependencies.h"

#include "image/image_dispatch.h"
#include "model/dependencies_layout.h"
#include "model/load_model_file.h"
#include "model/x_export.h"
#include "platform/output_folder.h"
#include "platform/real_file.h"
#include "platform/real_path.h"
#include "scene/scene.h"
#include "vfs/file_system.h"
#include "vfs/safe_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <utility>

namespace {

struct FileRead {
    std::string path;
    bool found = false;
};

// Every path the loaders ask the FileSystem for while the model loads.
std::vector<FileRead> RecordReads(const LoadContext& context, const std::string& path, bool& loaded,
                                  LoadError& error)
{
    FileSystem& fileSystem = *context.fileSystem;
    std::vector<FileRead> reads;
    ReadObserver previous =
        fileSystem.SetReadObserver([&reads](const std::string& read, bool found) { reads.push_back({read, found}); });
    {
        Scene scene;
        bool made = scene.Init();
        LoadContext own = context;
        own.stores = &scene;
        own.textures = &scene.textures;
        loaded = made && LoadModelFile(own, path.c_str(), error) >= 0;
    }
    fileSystem.SetReadObserver(std::move(previous));
    return reads;
}

// A path made absolute, with its links and dot components resolved as the system resolves
// them, '/' for every separator and in lower case, for comparing.
std::string Folded(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    if (error)
        resolved = std::filesystem::absolute(path).lexically_normal();
    std::string folded = resolved.generic_string();
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

std::string Folded(const std::string& path)
{
    return Folded(std::filesystem::path(platform::HostPath(path)));
}

std::string FileNameOf(const std::string& folded)
{
    return folded.substr(folded.find_last_of('/') + 1);
}

// A NOD material is a NAM file or, in its place, a Targa file of its name: the folded name of
// that Targa for a folded NAM name, else empty.
std::string TargaOfNam(const std::string& name)
{
    constexpr std::string_view nam = ".nam";
    return name.ends_with(nam) ? name.substr(0, name.size() - nam.size()) + ".tga" : std::string();
}

// A picture is looked for with each picture extension in turn: the folded name without its
// extension, for a picture's name, else empty.
std::string PictureStem(const std::string& name)
{
    return HasImageExtension(name) ? name.substr(0, name.rfind('.')) : std::string();
}

// Whether a folded path is another or lies inside it.
bool Within(const std::string& folded, const std::string& outer)
{
    return folded == outer || (folded.size() > outer.size() && folded.starts_with(outer) &&
                               (outer.ends_with('/') || folded[outer.size()] == '/'));
}

} // namespace

ModelDependencies FindModelDependencies(const LoadContext& context, const std::string& source)
{
    ModelDependencies dependencies;
    FileSystem* fileSystem = context.fileSystem;
    if (fileSystem == nullptr)
        return dependencies;
    std::string path = ModelSourcePath(source);
    std::vector<FileRead> reads = RecordReads(context, path, dependencies.loaded, dependencies.error);

    std::string stored = StoredModelPath(path);
    std::string storedFolded = Folded(stored);
    std::string gameFolded = Folded(GameFolderOf(*fileSystem, stored, ModelKindOfExtension(path)));
    std::vector<StoredFile> files = {StoredFileOf(*fileSystem, stored)};
    std::set<std::string> foundNames;
    std::set<std::string> foundPictures;
    for (const FileRead& read : reads) {
        std::string folded = Folded(read.path);
        if (read.found && !Within(folded, storedFolded) && Within(folded, gameFolded)) {
            files.push_back(StoredFileOf(*fileSystem, read.path));
            foundNames.insert(FileNameOf(folded));
            if (std::string stands = TargaOfNam(FileNameOf(folded)); !stands.empty())
                foundNames.insert(stands);
            if (std::string stem = PictureStem(FileNameOf(folded)); !stem.empty())
                foundPictures.insert(stem);
        }
    }
    // Each file name is named once, and a file not found not at all when one of its name was.
    std::set<std::string> missingNames;
    std::set<std::string> outsideNames;
    for (const FileRead& read : reads) {
        std::string folded = Folded(read.path);
        std::string name = FileNameOf(folded);
        std::string stem = PictureStem(name);
        bool foundAs = foundNames.contains(name) || (!stem.empty() && foundPictures.contains(stem));
        if (Within(folded, storedFolded) || (!read.found && foundAs))
            continue;
        if (!Within(folded, gameFolded)) {
            if (outsideNames.insert(name).second)
                dependencies.outside.push_back(read.path);
        } else if (!read.found && missingNames.insert(name).second) {
            dependencies.missing.push_back(read.path);
        }
    }

    std::vector<std::string> locations = StoredFileLocations(files);
    std::set<std::string> placed;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string key = locations[i];
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        if (placed.insert(key).second)
            dependencies.files.push_back({files[i].path, locations[i]});
    }
    return dependencies;
}

bool CopyDependency(FileSystem& fileSystem, const Dependency& dependency, platform::OutputFolder& output,
                    std::string& reason)
{
    platform::PlacedFile file;
    if (!output.CreateFile(SafeRelativePath(dependency.location), file, reason))
        return false;
    StreamedFile streamed = fileSystem.StreamFile(
        dependency.source, [&file](const uint8_t* bytes, size_t count) { return file.Write(bytes, count); });
    // A damaged file is put in place as far as it reads, and fails.
    if (!streamed.found)
        reason = "cannot be read";
    else if (file.Commit(reason))
        reason = DamageOf(streamed);
    return reason.empty();
}
