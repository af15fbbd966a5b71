#pragma once

#include "platform/real_file.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// An open folder, closed when its last holder lets it go.
class FolderDescriptor {
public:
    explicit FolderDescriptor(int descriptor) : descriptor(descriptor) {}
    ~FolderDescriptor();
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;

    int Get() const { return descriptor; }

private:
    int descriptor;
};

// Where one new file goes: its folder, open, and its name in it.
struct FilePlace {
    std::shared_ptr<const FolderDescriptor> folder;
    std::string name;
    std::string relative; // the path below the output folder, for messages
};

// A new file at its place, in place of a file of that name from an earlier run; false and
// the reason when it cannot be. It touches nothing but the place's folder, so any thread
// may make one.
bool CreatePlacedFile(const FilePlace& place, WritableFile& file, std::string& reason);

// Files and folders written below one folder and never outside it. Each folder on the way
// is opened without following links and created, exactly as named, when it is missing; a
// link met on the way, or in place of the file, refuses the write. Folders once opened are
// kept open for the files that follow, so that no path is walked twice.
class OutputFolder {
public:
    explicit OutputFolder(std::string root);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const std::string& Root() const { return root; }
    // A new file at a '/'-separated path below the root, its folders made, in place of a
    // file of that name; false and the reason when it cannot be.
    bool CreateFile(std::string_view relative, WritableFile& file, std::string& reason);
    bool CreateFolders(std::string_view relative, std::string& reason);
    // The place of a new file at a '/'-separated path below the root, its folders made;
    // false and the reason when there is none.
    bool PlaceFile(std::string_view relative, FilePlace& place, std::string& reason);
    // The path relative to the root of a path that lies below it; false for any other.
    bool Contains(std::string_view path, std::string& relative) const;

    // Why the last refused write was refused, emptied as it is taken.
    std::string TakeRefusal();
    void Refuse(std::string reason) { refusal = std::move(reason); }

private:
    // The open folder at a path below the root (the root itself for an empty path).
    std::shared_ptr<const FolderDescriptor> Folder(std::string_view relative, std::string& reason);

    std::string root;
    std::shared_ptr<const FolderDescriptor> rootFolder;
    std::unordered_map<std::string, std::shared_ptr<const FolderDescriptor>> openFolders;
    std::string refusal;
};

// While one is alive, WriteRealFile and CreateFolderTree write every path below the output
// folder through it, so that writers that take real paths stay inside it too.
class ConfinedWrites {
public:
    explicit ConfinedWrites(OutputFolder& folder);
    ~ConfinedWrites();
    ConfinedWrites(const ConfinedWrites&) = delete;
    ConfinedWrites& operator=(const ConfinedWrites&) = delete;

private:
    OutputFolder* previous;
};

// The output folder that writes are confined to, or null.
OutputFolder* ConfiningFolder();

} // namespace platform
