#pragma once

#include <string>

class FileSystem;
class FileTypeTable;

// "PATH cannot be opened: REASON", for a path given to the browser that it could not select:
// a pack file on the way did not open, a file on the way opens as a pack file of no registered
// type or is no pack file at all, the file is a companion the cloak hides, or nothing is there.
std::string UnreachablePathText(FileSystem& fileSystem, const FileTypeTable& fileTypes, const std::string& path);
