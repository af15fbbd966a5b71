#include "platform/output_folder.h"

#include "platform/real_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {
namespace {

OutputFolder* confining = nullptr;

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int NEW_FILE_FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t FOLDER_MODE = 0755;
constexpr mode_t FILE_MODE = 0644;
// Open folders kept for the files that follow; past this many they are let go, since files
// come folder by folder and descriptors are few.
constexpr size_t OPEN_FOLDERS_KEPT = 128;

// Why an item of a folder cannot be used as the kind wanted, after a call that failed. A reason
// about the file being written itself does not name it again: the note of the file does.
std::string Obstacle(int folder, const std::string& name, std::string_view shown, bool isTheFile)
{
    int error = errno;
    struct stat info;
    bool exists = ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(info.st_mode))
        return "a symbolic link is in the way: " + std::string(shown);
    if (isTheFile && exists && S_ISDIR(info.st_mode))
        return "a folder of that name is in the way";
    return isTheFile ? std::string(std::strerror(error)) : std::string(shown) + ": " + std::strerror(error);
}

bool IsUnsafeComponent(std::string_view component)
{
    return component.empty() || component == "." || component == "..";
}

// The path split at its last '/': the folder part (empty for none) and the name.
std::pair<std::string_view, std::string_view> SplitLast(std::string_view relative)
{
    size_t separator = relative.rfind('/');
    if (separator == std::string_view::npos)
        return {std::string_view(), relative};
    return {relative.substr(0, separator), relative.substr(separator + 1)};
}

} // namespace

FolderDescriptor::~FolderDescriptor()
{
    ::close(descriptor);
}

bool CreatePlacedFile(const FilePlace& place, WritableFile& file, std::string& reason)
{
    int folder = place.folder->Get();
    int descriptor = ::openat(folder, place.name.c_str(), NEW_FILE_FLAGS, FILE_MODE);
    // A file of an earlier run is replaced: unlinked, so that a hard link to it keeps its bytes.
    struct stat info;
    if (descriptor < 0 && errno == EEXIST && ::fstatat(folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && ::unlinkat(folder, place.name.c_str(), 0) == 0)
        descriptor = ::openat(folder, place.name.c_str(), NEW_FILE_FLAGS, FILE_MODE);
    if (descriptor < 0) {
        reason = Obstacle(folder, place.name, place.relative, true);
        return false;
    }
    file = WritableFile(descriptor);
    return true;
}

OutputFolder::OutputFolder(std::string folder) : root(std::move(folder))
{
    while (root.size() > 1 && IsSeparator(root.back()))
        root.pop_back();
}

std::shared_ptr<const FolderDescriptor> OutputFolder::Folder(std::string_view relative, std::string& reason)
{
    if (relative.empty()) {
        // The folder itself is the user's choice: it is made when missing, links and all.
        if (!rootFolder && CreateFolderTree(root)) {
            int descriptor = ::open(HostSpelling(root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (descriptor >= 0)
                rootFolder = std::make_shared<const FolderDescriptor>(descriptor);
        }
        if (!rootFolder)
            reason = "cannot open the folder " + root;
        return rootFolder;
    }
    auto known = openFolders.find(std::string(relative));
    if (known != openFolders.end())
        return known->second;
    auto [parentPath, component] = SplitLast(relative);
    if (IsUnsafeComponent(component)) {
        reason = "not a name inside the folder: " + std::string(relative);
        return nullptr;
    }
    std::shared_ptr<const FolderDescriptor> parent = Folder(parentPath, reason);
    if (!parent)
        return nullptr;
    std::string name(component);
    int next = ::openat(parent->Get(), name.c_str(), FOLDER_FLAGS);
    if (next < 0 && errno == ENOENT &&
        (::mkdirat(parent->Get(), name.c_str(), FOLDER_MODE) == 0 || errno == EEXIST))
        next = ::openat(parent->Get(), name.c_str(), FOLDER_FLAGS);
    if (next < 0) {
        reason = Obstacle(parent->Get(), name, relative, false);
        return nullptr;
    }
    if (openFolders.size() >= OPEN_FOLDERS_KEPT)
        openFolders.clear();
    auto folder = std::make_shared<const FolderDescriptor>(next);
    openFolders.emplace(std::string(relative), folder);
    return folder;
}

bool OutputFolder::CreateFolders(std::string_view relative, std::string& reason)
{
    return Folder(relative, reason) != nullptr;
}

bool OutputFolder::PlaceFile(std::string_view relative, FilePlace& place, std::string& reason)
{
    auto [folderPart, name] = SplitLast(relative);
    if (IsUnsafeComponent(name)) {
        reason = "not a file name: " + std::string(relative);
        return false;
    }
    place.folder = Folder(folderPart, reason);
    if (!place.folder)
        return false;
    place.name = name;
    place.relative = relative;
    return true;
}

bool OutputFolder::CreateFile(std::string_view relative, WritableFile& file, std::string& reason)
{
    FilePlace place;
    return PlaceFile(relative, place, reason) && CreatePlacedFile(place, file, reason);
}

bool OutputFolder::Contains(std::string_view path, std::string& relative) const
{
    if (path.size() <= root.size() || path.substr(0, root.size()) != root ||
        (!IsSeparator(path[root.size()]) && !IsSeparator(root.back())))
        return false;
    relative.clear();
    for (char c : path.substr(root.size())) {
        char separator = IsSeparator(c) ? HOST_SEPARATOR : c;
        if (separator != HOST_SEPARATOR || (!relative.empty() && relative.back() != HOST_SEPARATOR))
            relative += separator;
    }
    if (!relative.empty() && relative.back() == HOST_SEPARATOR)
        relative.pop_back();
    return true;
}

std::string OutputFolder::TakeRefusal()
{
    return std::exchange(refusal, std::string());
}

ConfinedWrites::ConfinedWrites(OutputFolder& folder) : previous(confining)
{
    confining = &folder;
}

ConfinedWrites::~ConfinedWrites()
{
    confining = previous;
}

OutputFolder* ConfiningFolder()
{
    return confining;
}

} // namespace platform
