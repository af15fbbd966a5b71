#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the preview does with a file of a file registration.
enum : int32_t {
    FILE_KIND_BINARY = 0, // no preview
    FILE_KIND_TEXT = 1,   // shown in the Info page
    FILE_KIND_IMAGE = 2,  // texture preview and thumbnails
    FILE_KIND_MODEL = 4,  // model preview and thumbnails
    FILE_KIND_MAP = 5,    // map preview
    FILE_KIND_SOUND = 6,  // waveform and playback
};

constexpr size_t FILE_TYPE_EXTENSION_CAPACITY = 31;
constexpr size_t FILE_TYPE_DESCRIPTION_CAPACITY = 127;

// One "Driver" element of a "Register".
struct Registration {
    int32_t icon = 0;
    std::string description;
    int32_t isFolder = 0; // 1: files of the type are pack files, shown as folders
    int32_t kind = -1;    // folder: the driver index; file: a FILE_KIND_ value; -1 for an unknown name
};

// One "Register" element: an extension and what the browser does with it.
struct FileType {
    std::string extension;                  // without its dot
    std::vector<Registration> registrations; // in document order
    std::vector<std::string> companions;    // "Exclude" extensions with their dot, hidden by the cloak

    // Index of the first folder registration, or -1.
    int FolderRegistration() const;
    // Index of the folder registration of the driver, or the first one when none is of it.
    int FolderRegistrationOf(int32_t driver) const;
    // Whether more than one folder registration shares the extension, so that a file's content
    // tells which of them it is.
    bool HasSeveralFolderRegistrations() const;
    // Index of the first file registration, or -1.
    int FileRegistration() const;
};

// The file types of "Vaultpeek.xml", sorted by extension without regard to case.
class FileTypeTable {
public:
    // True when the document loaded; the table holds what was read.
    bool Load(const std::string& fileName);
    // The type of the text after a name's last '.' (the whole name when it has none).
    const FileType* Find(std::string_view name) const;
    // The kind of the name's file registration (FILE_KIND_...), or -1 when it has none.
    int FileKind(std::string_view name) const;
    void Release();

    std::vector<FileType> types;
};
