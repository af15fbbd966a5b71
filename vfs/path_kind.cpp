/*
 * Tells what a path names by asking the disk first and the pack files after it, so that a real
 * file or folder hides a member of the same path.
 */
#include "vfs/path_kind.h"

#include "platform/real_file.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"

namespace {

bool HasPackListing(FileSystem& fileSystem, const std::string& path)
{
    FolderListing listing = fileSystem.List(path + "/*");
    return !listing.items.empty() && listing.pack != nullptr;
}

} // namespace

std::string TrimTrailingSeparators(const std::string& path)
{
    size_t end = path.size();
    // Stops at one character, so that "/" stays the root.
    while (end > 1 && platform::IsSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

PathKind ClassifyPath(FileSystem& fileSystem, const std::string& path, bool enterNested)
{
    if (platform::IsFolder(path))
        return PathKind::RealFolder;
    if (platform::IsFile(path))
        return fileSystem.ProbeDriver(path) >= 0 ? PathKind::PackFile : PathKind::File;
    if (fileSystem.ResolveEntry(path) != nullptr) {
        // The listing comes last, as it is the costly test; a member that lists nothing stays a
        // File.
        if (enterNested && fileSystem.HasPackExtension(path) && HasPackListing(fileSystem, path))
            return PathKind::PackFolder;
        return PathKind::File;
    }
    return fileSystem.IsPackFolder(path) ? PathKind::PackFolder : PathKind::Missing;
}
