#pragma once

#include <string>

class FileSystem;

// Whether a file is there, asked without telling the FileSystem's read observer: loaders that
// try many names for one file (Assimp's importers, the texture search) read only the one they
// find, so that the files a model needs are those it reads.
bool ExistsQuietly(FileSystem& fileSystem, const std::string& path);
