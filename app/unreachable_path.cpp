#include "app/unreachable_path.h"

#include "config/file_type_table.h"
#include "config/pack_file_state.h"
#include "vfs/pack_failure.h"
#include "vfs/path_kind.h"

namespace {

// The first real pack file on the path that the file system enters but whose extension
// registers no pack-file type, so that the tree shows no branch for it; empty when none is.
std::string UnregisteredPackFile(FileSystem& fileSystem, const FileTypeTable& fileTypes, const std::string& path)
{
    for (size_t end = path.find_first_of("\\/", 1); end != std::string::npos;
         end = path.find_first_of("\\/", end + 1)) {
        std::string way = path.substr(0, end);
        const FileType* type = fileTypes.Find(way);
        if ((type == nullptr || type->FolderRegistration() < 0) &&
            ClassifyPath(fileSystem, way, false) == PathKind::PackFile)
            return way;
    }
    return {};
}

std::string ReasonOf(FileSystem& fileSystem, const FileTypeTable& fileTypes, const std::string& path)
{
    std::string unregistered = UnregisteredPackFile(fileSystem, fileTypes, path);
    if (!unregistered.empty())
        return unregistered + " opens as a pack file, but its extension is registered as no pack-file type";
    // Every file that is there is listed unless the cloak hides it.
    if (ClassifyPath(fileSystem, path, true) != PathKind::Missing)
        return "it is a companion file, hidden by the file cloak (Ctrl+G shows it)";
    std::string way = FileOnTheWay(fileSystem, path);
    if (way.empty())
        return "no such file or folder";
    // A pack file of no registered type is named above.
    PackFileState state = StateOfPackFile(fileSystem, fileTypes, way);
    if (state.type.empty())
        return way + " is a file, not a folder";
    std::string message = state.Message(way);
    return message.empty() ? "no such file or folder" : message;
}

} // namespace

std::string UnreachablePathText(FileSystem& fileSystem, const FileTypeTable& fileTypes, const std::string& path)
{
    return path + " cannot be opened: " + ReasonOf(fileSystem, fileTypes, path);
}
