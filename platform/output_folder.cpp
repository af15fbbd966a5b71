#include "platform/output_folder.h"

#include "platform/real_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace platform {
namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int NEW_FILE_FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr int UNNAMED_FILE_FLAGS = O_WRONLY | O_TMPFILE | O_CLOEXEC;
constexpr char OPEN_DESCRIPTORS[] = "/proc/self/fd";
constexpr mode_t FOLDER_MODE = 0755;
constexpr mode_t FILE_MODE = 0644;
// Open folders kept for the files that follow; past this many they are let go, since files
// come folder by folder and descriptors are few.
constexpr size_t OPEN_FOLDERS_KEPT = 128;

// Why an item of a folder cannot be opened as a folder, after a call that failed.
std::string Obstacle(int folder, const std::string& name, std::string_view shown)
{
    // Saved first, because fstatat may overwrite it; for the same reason this must run directly
    // after the failed call.
    int error = errno;
    struct stat info;
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        return "a symbolic link is in the way: " + std::string(shown);
    return std::string(shown) + ": " + std::strerror(error);
}

// Why the item at a file's place keeps the file from it; empty when it is a file. A reason
// about the file itself does not name it again: the note of the file does.
std::string InTheWay(const struct stat& item, std::string_view shown)
{
    if (S_ISREG(item.st_mode))
        return std::string();
    if (S_ISLNK(item.st_mode))
        return "a symbolic link is in the way: " + std::string(shown);
    if (S_ISDIR(item.st_mode))
        return "a folder of that name is in the way";
    return std::strerror(EEXIST);
}

// A name of the folder for a file being written: hidden, of this process, and never used twice
// by it.
std::string TemporaryName()
{
    static std::atomic<uint64_t> next{0};
    return ".vaultpeek-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".part";
}

// Renames within one folder unless the new name is taken (EEXIST then); a file system
// without RENAME_NOREPLACE gets a hard link and an unlink, which fail the same way.
bool RenameUnlessTaken(int folder, const std::string& from, const std::string& to)
{
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL || ::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return false;
    ::unlinkat(folder, from.c_str(), 0);
    return true;
}

// Whether a file opened without a name can be given one: through its descriptor's entry in
// /proc, which a process without it cannot reach.
bool CanNameUnnamedFiles()
{
    static const bool reachable = ::access(OPEN_DESCRIPTORS, X_OK) == 0;
    return reachable;
}

// Gives the open file without a name its name in the folder; fails with EEXIST when it is taken.
bool LinkUnnamed(int descriptor, int folder, const std::string& name)
{
    const std::string open = std::string(OPEN_DESCRIPTORS) + "/" + std::to_string(descriptor);
    return ::linkat(AT_FDCWD, open.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

std::string NotInside(const std::string& root, std::string_view path)
{
    return "not a path inside the folder " + root + ": " + std::string(path);
}

bool IsUnsafeComponent(std::string_view component)
{
    // Empty components come from "a//b" or a trailing slash; ".." would climb out of the folder.
    return component.empty() || component == "." || component == "..";
}

// The path split at its last '/': the folder part (empty for none) and the name.
std::pair<std::string_view, std::string_view> SplitLast(std::string_view relative)
{
    // "a/b/c.x" gives "a/b" and "c.x". The views point into the argument, which has to outlive
    // them.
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

PlacedFile::~PlacedFile()
{
    Discard();
}

bool PlacedFile::Create(const FilePlace& at, std::string& reason)
{
    Discard();
    place = at;
    replaced = false;
    kept = false;
    int folder = place.folder->Get();
    // A file that is kept is looked for first, so that nothing is written for it; whatever
    // else is at the place is found as the file takes it.
    struct stat item;
    if (place.existing == ExistingFiles::Keep &&
        ::fstatat(folder, place.name.c_str(), &item, AT_SYMLINK_NOFOLLOW) == 0) {
        std::string obstacle = InTheWay(item, place.relative);
        if (!obstacle.empty()) {
            reason = std::move(obstacle);
            return false;
        }
        kept = true;
        return true;
    }
    // A file without a name costs its folder one change, the link that places it, instead of
    // a new name and a rename.
    int descriptor = CanNameUnnamedFiles() ? ::openat(folder, ".", UNNAMED_FILE_FLAGS, FILE_MODE) : -1;
    if (descriptor >= 0) {
        unnamed = true;
        file = WritableFile(descriptor);
        return true;
    }
    do {
        temporary = TemporaryName();
        descriptor = ::openat(folder, temporary.c_str(), NEW_FILE_FLAGS, FILE_MODE);
    } while (descriptor < 0 && errno == EEXIST);
    if (descriptor < 0) {
        reason = std::strerror(errno);
        temporary.clear();
        return false;
    }
    file = WritableFile(descriptor);
    return true;
}

bool PlacedFile::NameUnnamed(int folder)
{
    unnamed = false;
    bool named = false;
    do {
        temporary = TemporaryName();
        named = LinkUnnamed(file.Descriptor(), folder, temporary);
    } while (!named && errno == EEXIST);
    if (!named)
        temporary.clear();
    return named;
}

bool PlacedFile::Commit(std::string& reason)
{
    if (kept)
        return true;
    int folder = place.folder->Get();
    if (unnamed) {
        if (LinkUnnamed(file.Descriptor(), folder, place.name)) {
            unnamed = false;
            if (file.Close())
                return true;
            reason = std::strerror(file.Error());
            ::unlinkat(folder, place.name.c_str(), 0);
            return false;
        }
        // A taken place is settled as for a named file, which the file becomes.
        if (errno != EEXIST || !NameUnnamed(folder)) {
            reason = std::strerror(errno);
            Discard();
            return false;
        }
    }
    if (!file.Close()) {
        reason = std::strerror(file.Error());
        Discard();
        return false;
    }
    bool placed = RenameUnlessTaken(folder, temporary, place.name);
    if (!placed && errno == EEXIST) {
        // The place holds something: a file of an earlier run, or one that came to it while
        // this one was written.
        struct stat item;
        std::string obstacle =
            ::fstatat(folder, place.name.c_str(), &item, AT_SYMLINK_NOFOLLOW) == 0 ? InTheWay(item, place.relative) : "";
        if (!obstacle.empty()) {
            reason = std::move(obstacle);
            Discard();
            return false;
        }
        kept = place.existing == ExistingFiles::Keep;
        replaced = !kept && ::renameat(folder, temporary.c_str(), folder, place.name.c_str()) == 0;
        placed = kept || replaced;
    }
    if (!placed)
        reason = std::strerror(errno);
    if (placed && !kept)
        temporary.clear();
    Discard();
    return placed;
}

void PlacedFile::Discard()
{
    // A file without a name goes with its descriptor.
    file.Close();
    unnamed = false;
    if (!temporary.empty())
        ::unlinkat(place.folder->Get(), temporary.c_str(), 0);
    temporary.clear();
}

OutputFolder::OutputFolder(std::string folder, ExistingFiles existing) : root(std::move(folder)), existing(existing)
{
    while (root.size() > 1 && IsSeparator(root.back()))
        root.pop_back();
}

// Opens the folder by recursion on its parent: "a/b" needs "a", which needs the root, and missing
// ones are made on the way. Returns null with the reason set when any step fails.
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
    // Made only when missing. EEXIST means that something created the name in the meantime; it is
    // then opened under the same flags, which refuse a link.
    if (next < 0 && errno == ENOENT &&
        (::mkdirat(parent->Get(), name.c_str(), FOLDER_MODE) == 0 || errno == EEXIST))
        next = ::openat(parent->Get(), name.c_str(), FOLDER_FLAGS);
    if (next < 0) {
        reason = Obstacle(parent->Get(), name, relative);
        return nullptr;
    }
    // Clearing drops only the cache's references: descriptors still held by a place or a caller
    // stay open, and the root is kept apart in rootFolder.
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
    place.existing = existing;
    return true;
}

bool OutputFolder::CreateFile(std::string_view relative, PlacedFile& file, std::string& reason)
{
    FilePlace place;
    return PlaceFile(relative, place, reason) && file.Create(place, reason);
}

bool OutputFolder::WriteFile(std::string_view relative, const FileWrite& write, std::string& reason)
{
    PlacedFile file;
    if (!CreateFile(relative, file, reason))
        return false;
    if (!file.Kept())
        write(file.Output());
    if (!file.Commit(reason))
        return false;
    replaced += file.Replaced() ? 1 : 0;
    return true;
}

bool OutputFolder::HoldsFile(std::string_view relative)
{
    FilePlace place;
    std::string reason;
    struct stat info;
    return PlaceFile(relative, place, reason) &&
           ::fstatat(place.folder->Get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}

bool OutputFolder::Contains(std::string_view path, std::string& relative) const
{
    // A comparison of text: root "out" contains "out/a" but neither "output/a" nor "out" itself.
    // The last test is for the root "/", which already ends in the separator.
    if (path.size() <= root.size() || path.substr(0, root.size()) != root ||
        (!IsSeparator(path[root.size()]) && !IsSeparator(root.back())))
        return false;
    relative.clear();
    // Runs of separators shrink to one and leading ones vanish: below "out", "out//a//b/" gives
    // "a/b". Dots are kept, so ".." is left for Folder and PlaceFile to refuse.
    for (char c : path.substr(root.size())) {
        char separator = IsSeparator(c) ? HOST_SEPARATOR : c;
        if (separator != HOST_SEPARATOR || (!relative.empty() && relative.back() != HOST_SEPARATOR))
            relative += separator;
    }
    if (!relative.empty() && relative.back() == HOST_SEPARATOR)
        relative.pop_back();
    return true;
}

bool OutputFolder::WriteWhole(std::string_view path, const FileWrite& write, std::string& reason)
{
    std::string relative;
    if (!Contains(path, relative))
        reason = NotInside(root, path);
    else if (WriteFile(relative, write, reason))
        return true;
    Refuse(reason);
    return false;
}

bool OutputFolder::MakeFolders(std::string_view path)
{
    std::string relative;
    std::string reason;
    if (path == root)
        relative.clear();
    else if (!Contains(path, relative))
        reason = NotInside(root, path);
    if (reason.empty() && CreateFolders(relative, reason))
        return true;
    Refuse(reason);
    return false;
}

std::string OutputFolder::TakeRefusal()
{
    // Reading also clears it, so a refusal is reported once.
    return std::exchange(refusal, std::string());
}

} // namespace platform
