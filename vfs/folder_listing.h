#pragma once

#include "vfs/file_system.h"

#include <string>
#include <vector>

// Every item of a real folder or a folder inside pack files, taken whole before anything
// else reaches the file system, since reads may mount other pack files. Empty for a folder
// that lists nothing.
std::vector<ListedItem> TakeListing(FileSystem& fileSystem, const std::string& folder);
