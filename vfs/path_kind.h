#pragma once

#include <string>

class FileSystem;

enum class PathKind {
    Missing,
    File,       // a real file or a member of a pack file
    RealFolder,
    PackFile,   // a real file that a driver recognises
    PackFolder, // a folder inside pack files, or a pack file inside another one
};

// What a path names. A member that is itself a pack file counts as a folder only when
// enterNested is set and its name has a pack-file extension, since finding out copies it
// to the temp folder.
PathKind ClassifyPath(FileSystem& fileSystem, const std::string& path, bool enterNested);

// True for the kinds that are listed rather than read.
inline bool IsListable(PathKind kind)
{
    return kind == PathKind::RealFolder || kind == PathKind::PackFile || kind == PathKind::PackFolder;
}

// The path with its separators trimmed from the end ("a.vpk/" -> "a.vpk").
std::string TrimTrailingSeparators(const std::string& path);
