#include "vfs/folder_listing.h"

#include "platform/real_path.h"
#include "vfs/file_system.h"

std::vector<ListedItem> TakeListing(FileSystem& fileSystem, const std::string& folder)
{
    std::vector<ListedItem> items;
    if (folder.empty())
        return items;
    std::string pattern = folder + (platform::IsSeparator(folder.back()) ? "*" : "/*");
    FindData data;
    int32_t handle = fileSystem.FindFirst(pattern, data);
    if (handle < 0)
        return items;
    do {
        items.push_back({data.name, data.isFolder != 0, data.size});
    } while (fileSystem.FindNext(handle, data));
    fileSystem.FindClose(handle, data);
    return items;
}
