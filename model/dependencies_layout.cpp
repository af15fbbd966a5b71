/*
 * Splits a path read through the FileSystem into the real pack file on disk and the member inside
 * it, then works out folders from that split. StoredFileOf does the splitting; GameFolderOf and
 * StoredFileLocations both anchor on the container when there is one and on the file itself
 * otherwise. Folder arithmetic runs on absolute, normalised paths compared part by part, while
 * members stay plain '/'-separated strings.
 */
#include "model/dependencies_layout.h"

#include "model/map_roots.h"
#include "platform/real_file.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"

#include <algorithm>
#include <filesystem>

namespace {

// The separators of a path after its first character, in order.
std::vector<size_t> SeparatorsOf(const std::string& path)
{
    std::vector<size_t> separators;
    // Starting at 1 keeps the leading separator of an absolute path from producing an empty
    // prefix.
    for (size_t i = 1; i < path.size(); ++i) {
        if (platform::IsSeparator(path[i]))
            separators.push_back(i);
    }
    return separators;
}

std::filesystem::path AbsoluteHostPath(const std::string& path)
{
    // The normalisation is purely textual: "." and ".." vanish, so equal folders compare equal,
    // but links are not resolved.
    return std::filesystem::absolute(platform::HostPath(path)).lexically_normal();
}

// The folders two paths share from their root.
std::filesystem::path CommonFolder(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::filesystem::path common;
    // Compares whole path parts, not characters: "/g/ab" and "/g/ac" share "/g". The four-iterator
    // form also stops at the end of the shorter path.
    auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    for (auto part = a.begin(); part != left; ++part)
        common /= *part;
    return common;
}

// A member's path as its pack file spells it, which a reference may spell otherwise.
std::string SpelledMember(FileSystem& fileSystem, const StoredFile& stored)
{
    if (const PackEntry* entry = fileSystem.ResolveEntry(stored.path))
        return std::string(SpellingOf(*entry));
    std::string member = stored.member;
    std::replace(member.begin(), member.end(), '\\', '/');
    return member;
}

} // namespace

StoredFile StoredFileOf(FileSystem& fileSystem, const std::string& path)
{
    StoredFile stored{path, {}, {}};
    for (size_t separator : SeparatorsOf(path)) {
        // The shortest prefix that is a real file is the container; folders on the way fail this
        // test. When none matches, the path is returned unchanged with an empty container and
        // member.
        if (!platform::IsFile(path.substr(0, separator)))
            continue;
        stored.container = path.substr(0, separator);
        std::string rest = path.substr(separator + 1);
        stored.member = rest;
        for (size_t inner : SeparatorsOf(rest)) {
            // Stops at the outermost nested pack file. If .pak is a pack extension,
            // "/g/a.pak/in/b.pak/c.txt" gives container "/g/a.pak" and member "in/b.pak".
            if (fileSystem.HasPackExtension(rest.substr(0, inner))) {
                stored.member = rest.substr(0, inner);
                break;
            }
        }
        stored.path = path.substr(0, separator + 1) + stored.member;
        // Must follow the assignment of path, which SpelledMember resolves. Only member takes the
        // pack's spelling; path keeps the one it was asked with.
        stored.member = SpelledMember(fileSystem, stored);
        break;
    }
    return stored;
}

std::filesystem::path GameFolderOf(FileSystem& fileSystem, const std::string& stored, ModelKind kind)
{
    StoredFile file = StoredFileOf(fileSystem, stored);
    std::filesystem::path anchor = AbsoluteHostPath(file.container.empty() ? file.path : file.container);
    std::string spelled = anchor.generic_string();
    // A loose model of these kinds names its files from the game folder above its content folder.
    const std::pair<ModelKind, const char*> contentFolders[] = {
        {MODEL_KIND_NOD, NOD_CONTENT_FOLDER},
        {MODEL_KIND_ASSIMP, MODEL_CONTENT_FOLDER},
    };
    for (const auto& [contentKind, folder] : contentFolders) {
        if (kind != contentKind || !file.container.empty())
            continue;
        std::string game = GameFolderAbove(spelled, folder);
        return game.empty() ? anchor.parent_path() : std::filesystem::path(game);
    }
    size_t maps = kind == MODEL_KIND_BSP_MAP ? FindMapsFolder(spelled) : std::string::npos;
    if (maps == std::string::npos)
        return anchor.parent_path();
    // At position 0 the text before the maps folder is empty, so the root stands in for it.
    return maps == 0 ? anchor.root_path() : std::filesystem::path(spelled.substr(0, maps));
}

std::vector<std::string> StoredFileLocations(const std::vector<StoredFile>& files)
{
    std::vector<std::filesystem::path> anchors;
    std::filesystem::path base;
    for (const StoredFile& file : files) {
        anchors.push_back(AbsoluteHostPath(file.container.empty() ? file.path : file.container));
        std::filesystem::path folder = anchors.back().parent_path();
        // The first file sets the base outright, as an empty path shares nothing with any folder.
        base = anchors.size() == 1 ? folder : CommonFolder(base, folder);
    }
    std::vector<std::string> locations;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].container.empty()) {
            locations.push_back(anchors[i].lexically_relative(base).generic_string());
            continue;
        }
        std::string folder = anchors[i].parent_path().lexically_relative(base).generic_string();
        // With base "/g", member "m/x" of "/g/a.pak" goes to "m/x" and that of "/g/sub/b.pak" to
        // "sub/m/x"; the test avoids a "./" prefix.
        locations.push_back(folder == "." ? files[i].member : folder + "/" + files[i].member);
    }
    return locations;
}
