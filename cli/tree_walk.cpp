#include "cli/tree_walk.h"

#include "vfs/folder_listing.h"
#include "vfs/path_kind.h"

namespace {

bool WalkFolder(FileSystem& fileSystem, const std::string& folder, const std::string& shownPrefix, bool inRealFolder,
                const WalkOptions& options, const WalkVisitor& visit)
{
    for (ListedItem& listed : TakeListing(fileSystem, folder)) {
        WalkedItem item;
        item.path = folder + "/" + listed.name;
        item.shown = shownPrefix + listed.name;
        item.size = listed.size;
        item.member = std::move(listed.member);
        // A pack file of a real folder is found by its header; one inside a pack file by its
        // name, and entered only when asked, since entering it copies it out.
        if (!listed.isFolder && inRealFolder && (options.recursive || options.probePacks))
            item.isPack = fileSystem.ProbeDriver(item.path) >= 0;
        else if (!listed.isFolder && !inRealFolder && fileSystem.HasPackExtension(item.path))
            item.isPack = !options.enterNested || ClassifyPath(fileSystem, item.path, true) == PathKind::PackFolder;
        bool entered = options.recursive && item.isPack && (inRealFolder || options.enterNested);
        item.isFolder = listed.isFolder || entered;
        if (!visit(item))
            return false;
        if (options.recursive && item.isFolder &&
            !WalkFolder(fileSystem, item.path, item.shown + "/", inRealFolder && !entered, options, visit))
            return false;
    }
    return true;
}

} // namespace

bool WalkTree(FileSystem& fileSystem, const std::string& folder, bool inRealFolder, const WalkOptions& options,
              const WalkVisitor& visit)
{
    return WalkFolder(fileSystem, folder, "", inRealFolder, options, visit);
}
