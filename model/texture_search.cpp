/*
 * Turns the texture names of models and maps into handles of the texture cache. Candidates lists
 * the paths for a name, and Find takes the first that is cached or holds a picture. Load turns to
 * the game's shaders after the name itself fails, LoadShaded asks them first, and
 * LoadNamedAfterModel starts from the model's own file name. A -1 from Find means nothing was
 * found, while 0 is the checker texture and ends the search.
 */
#include "model/texture_search.h"

#include "foundation/bounded_string.h"
#include "image/image_dispatch.h"
#include "image/texture_cache.h"
#include "model/quiet_probe.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// The picture extensions a texture is also looked for with, in the order tried.
constexpr const char* PICTURE_EXTENSIONS[] = {".tga", ".jpg", ".png", ".dds", ".bmp", ".jpeg"};
// Folders above the model that a relative name is tried below; deeper trees are not games'.
constexpr uint32_t TEXTURE_FOLDER_REACH = 12;

// Cuts the path at its first NUL, so that padding after a name in a fixed-size field does not
// become part of it.
std::string WithSlashes(std::string_view path)
{
    std::string slashed(path.substr(0, path.find('\0')));
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return slashed;
}

// A name as a model gives it: cut at 259 characters, with '/' separators and without a
// leading "./".
std::string CleanName(std::string_view name)
{
    std::string clean = WithSlashes(name.substr(0, std::min(name.size(), PATH_CAPACITY - 1)));
    while (clean.starts_with("./"))
        clean.erase(0, 2);
    return clean;
}

// Expects '/' separators, so the name must have been through CleanName; "c:/art/skin.tga" counts
// as absolute whatever the platform.
bool IsAbsolute(const std::string& name)
{
    return name.starts_with('/') || (name.size() > 1 && name[1] == ':');
}

std::string FileNameOf(const std::string& name)
{
    size_t separator = name.find_last_of('/');
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

// The name as written first, then with each other picture extension in place of its own.
void AddWithExtensions(const std::string& path, std::vector<std::string>& paths)
{
    paths.push_back(path);
    size_t dot = path.rfind('.');
    size_t separator = path.find_last_of('/');
    // A dot before the last '/' belongs to a folder: "v1.2/skin" has no extension and is its own
    // stem. "skin.pcx" gives itself, then skin.tga, skin.jpg and so on, while "skin.tga" does not
    // list .tga twice.
    std::string stem = dot == std::string::npos || (separator != std::string::npos && dot < separator)
                           ? path
                           : path.substr(0, dot);
    std::string_view own = std::string_view(path).substr(stem.size());
    for (const char* extension : PICTURE_EXTENSIONS) {
        if (!platform::EqualsIgnoreCase(own, extension))
            paths.push_back(stem + extension);
    }
}

} // namespace

TextureSearch::TextureSearch(const LoadContext& loadContext, std::string_view path)
    : context(loadContext), modelPath(WithSlashes(path))
{
    size_t separator = modelPath.find_last_of('/');
    if (separator != std::string::npos)
        folder = modelPath.substr(0, separator + 1);
}

std::vector<std::string> TextureSearch::Candidates(std::string_view textureName) const
{
    std::string name = CleanName(textureName);
    std::vector<std::string> paths;
    if (name.empty())
        return paths;
    if (IsAbsolute(name)) {
        // A drive path that this platform does not take as absolute is skipped; the file name
        // beside the model is still tried.
        if (std::filesystem::path(platform::HostSpelling(name)).is_absolute())
            AddWithExtensions(name, paths);
        AddWithExtensions(folder + FileNameOf(name), paths);
        return paths;
    }
    AddWithExtensions(folder + name, paths);
    if (FileNameOf(name) != name)
        AddWithExtensions(folder + FileNameOf(name), paths);
    std::string above = folder;
    // A round drops one folder: the search starts at size - 2 to step over the trailing '/', so
    // "game/models/ogre/" becomes "game/models/", then "game/". The size test keeps that
    // subtraction from wrapping.
    for (uint32_t k = 0; k < TEXTURE_FOLDER_REACH && above.size() > 1; ++k) {
        size_t separator = above.find_last_of('/', above.size() - 2);
        if (separator == std::string::npos)
            break;
        above.erase(separator + 1);
        // A bare file name is not tried in the folders above.
        if (FileNameOf(name) != name)
            AddWithExtensions(above + name, paths);
    }
    return paths;
}

int32_t TextureSearch::Find(const std::vector<std::string>& paths, LoadError& error) const
{
    TextureCache* cache = context.textures;
    if (cache == nullptr || context.fileSystem == nullptr)
        return -1;
    for (const std::string& path : paths) {
        // The cache is asked first, so a texture already loaded costs no file access.
        int32_t handle = cache->HashName(path.c_str());
        if (cache->Find(handle) != nullptr)
            return handle;
        if (!ExistsQuietly(*context.fileSystem, path))
            continue;
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = context.fileSystem->ReadWholeFile(path, &size);
        // A file not recognised as a picture is passed over. Once one is recognised its result is
        // final, even the 0 that LoadBytes returns when loading fails, and no further candidate is
        // tried.
        if (bytes && DetectImageType(ImageExtensionOf(path), bytes.get(), size) != IMAGE_NONE)
            return LoadBytes(path, bytes.get(), size, error);
    }
    return -1;
}

// The texture's first place is where it is missing from, for those who follow the reads.
int32_t TextureSearch::Missing(std::string_view textureName, LoadError& error) const
{
    std::vector<std::string> paths = Candidates(textureName);
    // Called for the read observer's sake; the size is not used.
    if (context.fileSystem != nullptr && !paths.empty())
        context.fileSystem->FileSize(paths.front());
    error.Warn("the texture %.*s is found nowhere: the checker texture stands in for it",
               static_cast<int>(std::min<size_t>(textureName.size(), PATH_CAPACITY)), textureName.data());
    return 0;
}

const Quake3Shaders& TextureSearch::Shaders() const
{
    if (!shaders) {
        // Filled in before loading, so a game without scripts is not searched again at the next
        // call.
        shaders.emplace();
        if (context.fileSystem != nullptr)
            shaders->Load(*context.fileSystem, modelPath);
    }
    return *shaders;
}

int32_t TextureSearch::Load(std::string_view textureName, LoadError& error) const
{
    int32_t handle = Find(Candidates(textureName), error);
    const Quake3Shader* shader = handle < 0 ? Shaders().Find(textureName) : nullptr;
    if (shader != nullptr && !shader->texture.empty())
        handle = Find(Candidates(shader->texture), error);
    return handle >= 0 ? handle : Missing(textureName, error);
}

int32_t TextureSearch::LoadShaded(std::string_view shaderName, LoadError& error) const
{
    const Quake3Shader* shader = Shaders().Find(shaderName);
    // A shader that is unknown, has no texture or names one that is not found leaves -1, and the
    // surface's own name is tried next.
    int32_t handle = shader != nullptr && !shader->texture.empty() ? Find(Candidates(shader->texture), error) : -1;
    if (handle < 0)
        handle = Find(Candidates(shaderName), error);
    return handle >= 0 ? handle : Missing(shaderName, error);
}

int32_t TextureSearch::LoadNamedAfterModel(LoadError& error) const
{
    std::string stem = FileNameOf(modelPath);
    stem = stem.substr(0, stem.rfind('.'));
    int32_t handle = Find(Candidates(stem), error);
    // Without a file system there is no folder to list, and the checker texture is returned
    // without a warning.
    if (handle >= 0 || context.fileSystem == nullptr)
        return handle >= 0 ? handle : 0;
    std::vector<std::string> pictures;
    for (const ListedItem& item : context.fileSystem->List(folder + "*").items) {
        if (!item.isFolder && HasImageExtension(item.name) && item.name.size() >= stem.size() &&
            platform::EqualsIgnoreCase(std::string_view(item.name).substr(0, stem.size()), stem))
            pictures.push_back(folder + item.name);
    }
    // Sorting makes the choice independent of the order in which the folder is listed.
    std::sort(pictures.begin(), pictures.end());
    handle = Find(pictures, error);
    return handle >= 0 ? handle : Missing(stem, error);
}

int32_t TextureSearch::LoadBytes(const std::string& name, const uint8_t* bytes, uint32_t size, LoadError& error) const
{
    // A separate LoadError lets a failed picture become a warning under its own name instead of a
    // failure of the model.
    LoadError textureError;
    int32_t handle = LoadTexture(context, name.c_str(), bytes, size, textureError);
    error.WarnAbout(name.c_str(), textureError);
    return handle < 0 ? 0 : handle;
}
