#pragma once

#include "app/list_filter.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class FileSystem;
class FileTypeTable;

constexpr size_t FIND_RESULT_CAPACITY = 1 << 20;

// A file that Find found: its folder and its name.
struct FoundFile {
    std::string folder;
    std::string name;
};

// Find: the files whose names pass a filter text (the list's filter rules) in a folder, its
// subfolders and the pack files in them; a pack file inside a pack file is found by its name
// but not entered, since it would have to be copied out to be listed. Folders are
// searched depth first, each folder's files before its subfolders, and a real folder reached
// again through a link is searched once. The search goes a step at a time, so the window
// stays responsive; it ends when every folder is listed or when one more result line would
// take the lines past 1 MiB.
class FolderSearch {
public:
    FolderSearch(FileSystem& fileSystem, const FileTypeTable& fileTypes, const std::string& folder,
                 std::string_view text);

    // Lists folders until a few thousand items were seen; false when the search has ended.
    bool Step();
    bool Ended() const { return full || pending.empty(); }
    // Whether the search ended at the capacity of the result lines.
    bool Full() const { return full; }
    const std::vector<FoundFile>& Results() const { return results; }
    // One line "FOLDER/NAME" per result.
    const std::string& ResultText() const { return text; }

private:
    struct PendingFolder {
        std::string path;
        bool real; // a folder on disk, not inside a pack file
    };

    // False for a real folder searched before, under this or another path.
    bool FirstVisit(const PendingFolder& folder);
    void Add(const std::string& folder, const std::string& name);

    FileSystem& fileSystem;
    const FileTypeTable& fileTypes;
    ListFilter filter;
    std::vector<PendingFolder> pending; // the next folder last
    std::set<std::string> visitedRealFolders;
    std::vector<FoundFile> results;
    std::string text;
    bool full = false;
};
