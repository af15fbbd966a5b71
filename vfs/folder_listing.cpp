#include "vfs/folder_listing.h"

#include "platform/real_path.h"
#include "vfs/file_system.h"

std::vector<ListedItem> TakeListing(FileSystem& fileSystem, const std::string& folder)
{
    if (folder.empty())
        return {};
    return fileSystem.List(folder + (platform::IsSeparator(folder.back()) ? "*" : "/*")).items;
}
