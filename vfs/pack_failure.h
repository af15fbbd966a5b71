#pragma once

#include <string>

class FileSystem;

// Why a pack file gave no listing, from what the file system tells of it: it cannot be read, it
// is empty, no driver accepts its header, or its driver could not open it. Empty when it
// opened (it may hold no members).
std::string PackFileFailure(FileSystem& fileSystem, const std::string& path);

// "NAME could not be opened as TYPE: REASON."
std::string PackFailureText(const std::string& name, const std::string& type, const std::string& reason);
