/*
 * Walks a folder tree with an explicit stack instead of recursion, so the walk can pause between
 * any two folders and resume at the next Step(). Each folder popped is listed whole: matching
 * files go to the results, while subfolders and pack files go back on the stack.
 */
#include "app/find_in_folder.h"

#include "app/join_path.h"
#include "config/file_type_table.h"
#include "platform/real_file.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"
#include "vfs/folder_listing.h"

#include <filesystem>
#include <system_error>

namespace {

// A step ends after the folder that takes it past this many listed items.
constexpr size_t FIND_STEP_ITEMS = 4096;

} // namespace

FolderSearch::FolderSearch(FileSystem& fileSystem, const FileTypeTable& fileTypes, const std::string& folder,
                           std::string_view text)
    : fileSystem(fileSystem), fileTypes(fileTypes), filter(text)
{
    // With an empty folder nothing is pending, so the search has ended before its first step.
    if (!folder.empty())
        pending.push_back({folder, platform::IsFolder(folder)});
}

bool FolderSearch::Step()
{
    size_t seen = 0;
    while (!Ended() && seen < FIND_STEP_ITEMS) {
        PendingFolder folder = std::move(pending.back());
        pending.pop_back();
        if (!FirstVisit(folder))
            continue;
        std::vector<ListedItem> listing = TakeListing(fileSystem, folder.path);
        // The extra one makes empty folders count too; otherwise a tree of them would be walked in
        // a single step.
        seen += listing.size() + 1;
        std::vector<PendingFolder> below;
        for (const ListedItem& item : listing) {
            std::string path = JoinPath(folder.path, item.name);
            if (item.isFolder) {
                // A subfolder inherits the flag, so everything below a pack file stays marked as
                // not real.
                below.push_back({std::move(path), folder.real});
                continue;
            }
            // A pack file inside a pack file would be copied out to be listed: it is not entered.
            const FileType* type = folder.real ? fileTypes.Find(item.name) : nullptr;
            if (type != nullptr && type->FolderRegistration() >= 0)
                below.push_back({std::move(path), false});
            // A pack file can be both queued above and a hit here; a folder's own name is never
            // matched.
            if (filter.Matches(item.name))
                Add(folder.path, item.name);
        }
        // Pushed in reverse because the stack pops from its end: for subfolders a, b the stack
        // gets b, a, and a is searched next.
        pending.insert(pending.end(), std::make_move_iterator(below.rbegin()), std::make_move_iterator(below.rend()));
    }
    return !Ended();
}

bool FolderSearch::FirstVisit(const PendingFolder& folder)
{
    if (!folder.real)
        return true;
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(platform::HostPath(folder.path), error);
    // insert() reports false for a path already in the set, which also breaks cycles of links.
    // When the path can't be resolved, the path as given stands in for it.
    return visitedRealFolders.insert(error ? folder.path : canonical.string()).second;
}

void FolderSearch::Add(const std::string& folder, const std::string& name)
{
    // The line is measured with its newline, and a total of exactly FIND_RESULT_CAPACITY still
    // fits. The text and the results grow together, so they hold the same files in the same order.
    std::string line = JoinPath(folder, name) + "\n";
    if (text.size() + line.size() > FIND_RESULT_CAPACITY) {
        full = true;
        return;
    }
    text += line;
    results.push_back({folder, name});
}
