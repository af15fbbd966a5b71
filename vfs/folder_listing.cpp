/*
 * Runs one FindFirst, FindNext, FindClose round to its end, copying each item out of the FindData
 * that the steps share.
 */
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
        MemberRef member;
        // Real items (driver -1) and folders keep an empty member; for others the cursor is the
        // entry's index.
        if (data.driver >= 0 && data.isFolder == 0)
            member = {data.pack, static_cast<uint32_t>(data.cursor)};
        items.push_back({data.name, data.isFolder != 0, data.size, std::move(member)});
    } while (fileSystem.FindNext(handle, data));
    fileSystem.FindClose(handle, data);
    return items;
}
