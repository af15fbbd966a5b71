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

// Why an item of a folder cannot be used as the kind wanted.
std::string Obstacle(int folder, const std::string& name, const std::string& shown)
{
    struct stat info;
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        return "a symbolic link is in the way: " + shown;
    return shown + ": " + std::strerror(errno);
}

bool IsUnsafeComponent(std::string_view component)
{
    return component.empty() || component == "." || component == "..";
}

} // namespace

OutputFolder::OutputFolder(std::string folder) : root(std::move(folder))
{
    while (root.size() > 1 && IsSeparator(root.back()))
        root.pop_back();
}

OutputFolder::~OutputFolder()
{
    if (openDescriptor >= 0)
        ::close(openDescriptor);
    if (rootDescriptor >= 0)
        ::close(rootDescriptor);
}

int OutputFolder::OpenFolder(std::string_view relative, std::string& reason)
{
    // The folder itself is the user's choice: it is made when missing, links and all.
    if (rootDescriptor < 0 && (IsFolder(root) || CreateFolderTree(root)))
        rootDescriptor = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootDescriptor < 0) {
        reason = "cannot open the folder " + root;
        return -1;
    }
    if (relative.empty())
        return rootDescriptor;
    if (openDescriptor >= 0 && relative == openFolder)
        return openDescriptor;
    int folder = ::dup(rootDescriptor);
    std::string shown;
    for (size_t position = 0; folder >= 0 && position <= relative.size();) {
        size_t end = relative.find('/', position);
        if (end == std::string_view::npos)
            end = relative.size();
        std::string name(relative.substr(position, end - position));
        shown += (shown.empty() ? "" : "/") + name;
        if (IsUnsafeComponent(name)) {
            reason = "not a name inside the folder: " + std::string(relative);
            ::close(folder);
            return -1;
        }
        int next = ::openat(folder, name.c_str(), FOLDER_FLAGS);
        if (next < 0 && errno == ENOENT && (::mkdirat(folder, name.c_str(), FOLDER_MODE) == 0 || errno == EEXIST))
            next = ::openat(folder, name.c_str(), FOLDER_FLAGS);
        if (next < 0)
            reason = Obstacle(folder, name, shown);
        ::close(folder);
        folder = next;
        position = end + 1;
    }
    if (folder < 0)
        return -1;
    if (openDescriptor >= 0)
        ::close(openDescriptor);
    openFolder = relative;
    openDescriptor = folder;
    return folder;
}

bool OutputFolder::CreateFolders(std::string_view relative, std::string& reason)
{
    return OpenFolder(relative, reason) >= 0;
}

bool OutputFolder::CreateFile(std::string_view relative, WritableFile& file, std::string& reason)
{
    size_t separator = relative.rfind('/');
    std::string_view folderPart = separator == std::string_view::npos ? std::string_view() : relative.substr(0, separator);
    std::string name(separator == std::string_view::npos ? relative : relative.substr(separator + 1));
    if (IsUnsafeComponent(name)) {
        reason = "not a file name: " + std::string(relative);
        return false;
    }
    int folder = OpenFolder(folderPart, reason);
    if (folder < 0)
        return false;
    int descriptor = ::openat(folder, name.c_str(), NEW_FILE_FLAGS, FILE_MODE);
    // A file of an earlier run is replaced: unlinked, so that a hard link to it keeps its bytes.
    struct stat info;
    if (descriptor < 0 && errno == EEXIST && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && ::unlinkat(folder, name.c_str(), 0) == 0)
        descriptor = ::openat(folder, name.c_str(), NEW_FILE_FLAGS, FILE_MODE);
    if (descriptor < 0) {
        reason = Obstacle(folder, name, std::string(relative));
        return false;
    }
    file = WritableFile(descriptor);
    return true;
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
