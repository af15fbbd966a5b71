#pragma once

#include "model/load_model_file.h"

#include <filesystem>
#include <string>
#include <vector>

class FileSystem;

// A file stored as it is, that holds what a loader read: a real file, a member of a pack file,
// or a pack file inside another one (copied whole, so that a read inside it needs no more).
struct StoredFile {
    std::string path;      // to read it through the FileSystem
    std::string container; // the real pack file holding it, empty for a real file
    std::string member;    // its '/'-separated path inside the container as spelled there, empty for a real file
};

// The stored file that a path read through the FileSystem lies in.
StoredFile StoredFileOf(FileSystem& fileSystem, const std::string& path);

// The folder whose files a model may take along, as a real path: the one holding the model's
// pack file, or a loose model's own folder; for a map below a "maps" folder, the folder above
// that, where the game's pack files lie, for a loose NOD model below a "3d" folder, the
// folder above that, where its material folders lie, and for a loose model that Assimp reads
// below a "models" folder the folder above that, which its textures are named from.
std::filesystem::path GameFolderOf(FileSystem& fileSystem, const std::string& stored, ModelKind kind);

// Where copies of stored files go below an output folder, so that the game's layout is kept: a
// member goes where it would lie if its pack file were unpacked in its own folder, a real file
// at its place; both relative to the deepest folder that holds every real file and pack file.
// One '/'-separated relative path a file, in order.
std::vector<std::string> StoredFileLocations(const std::vector<StoredFile>& files);
