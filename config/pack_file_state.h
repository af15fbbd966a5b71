#pragma once

#include <string>

class FileSystem;
class FileTypeTable;

// How a file whose name registers a pack-file type came out: its type's description (the
// descriptions of all its pack-file types, " or " between them), why it did not open as one,
// or where its directory stopped. Both texts are empty for a whole pack
// file; the type is empty for a name that registers no pack-file type.
struct PackFileState {
    std::string type;
    std::string failure;
    std::string damage;

    // "NAME could not be opened as TYPE: FAILURE." or "NAME was read only in part: DAMAGE.";
    // empty for a whole pack file.
    std::string Message(const std::string& name) const;
};

PackFileState StateOfPackFile(FileSystem& fileSystem, const FileTypeTable& fileTypes, const std::string& path);
