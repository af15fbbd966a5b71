#pragma once

#include "platform/real_file.h"

#include <string>
#include <string_view>

namespace platform {

// Files and folders written below one folder and never outside it. Each folder on the way
// is opened without following links and created, exactly as named, when it is missing; a
// link met on the way, or in place of the file, refuses the write.
class OutputFolder {
public:
    explicit OutputFolder(std::string root);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const std::string& Root() const { return root; }
    // A new file at a '/'-separated path below the root, its folders made, in place of a
    // file of that name; false and the reason when it cannot be.
    bool CreateFile(std::string_view relative, WritableFile& file, std::string& reason);
    bool CreateFolders(std::string_view relative, std::string& reason);
    // The path relative to the root of a path that lies below it; false for any other.
    bool Contains(std::string_view path, std::string& relative) const;

    // Why the last refused write was refused, emptied as it is taken.
    std::string TakeRefusal();
    void Refuse(std::string reason) { refusal = std::move(reason); }

private:
    // The descriptor of a folder below the root, kept open for the next file in it.
    int OpenFolder(std::string_view relative, std::string& reason);

    std::string root;
    int rootDescriptor = -1;
    std::string openFolder;
    int openDescriptor = -1;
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
