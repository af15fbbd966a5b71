#pragma once

#include <string>
#include <vector>

class FileSystem;

// A pack-file format that a file's name registers: its driver (an index of the driver table)
// and its name for people, which a refusal names when the name registers several formats.
struct PackType {
    int driver = -1;
    std::string name;
};

// The formats whose extension ends the path's file name, in probe order, without names.
std::vector<PackType> PackTypesOfExtension(const FileSystem& fileSystem, const std::string& path);

// What one listing inside a pack file tells of it. failure: why it gave no listing, from what
// the file system tells of it: it cannot be read, it is empty, the formats its name registers
// refuse it and say why (each refusal after its format's name, "; " between them, when there
// are several), or its directory cannot be read; empty when it opened (it may hold no
// members). damage: where a pack file that opened and lists members stopped reading its
// directory before the end, as its driver says.
struct PackFileOutcome {
    std::string failure;
    std::string damage;
};
PackFileOutcome ListPackFile(FileSystem& fileSystem, const std::string& path, const std::vector<PackType>& types);

// The file that a path leading nowhere goes through as though it were a folder: the pack file
// whose member is missing, or the file that did not open as one ("x.zip" of "x.zip/a.txt").
// Empty when the path goes through no file.
std::string FileOnTheWay(FileSystem& fileSystem, const std::string& path);

// Why a file or member cannot be read. For a path through a file that did not open as a pack
// file, that is why the drivers of the file's extension refuse it (a map of another engine
// under ".bsp" is no Source map); otherwise "the file cannot be read".
std::string UnreadableReason(FileSystem& fileSystem, const std::string& path);

// "NAME could not be opened as TYPE: REASON."
std::string PackFailureText(const std::string& name, const std::string& type, const std::string& reason);
