#pragma once

#include "vfs/file_system.h"

#include <cstdint>
#include <string>
#include <vector>

struct ListedItem {
    std::string name;
    bool isFolder;
    uint32_t size;
    MemberRef member; // for a file inside a pack file: its entry, to read it by
};

// Every item of a real folder or a folder inside pack files, taken whole before anything
// else reaches the file system, since reads may mount other pack files while a listing
// inside a pack file is open. Empty for a folder that lists nothing.
std::vector<ListedItem> TakeListing(FileSystem& fileSystem, const std::string& folder);
