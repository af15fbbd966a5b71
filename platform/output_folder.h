#pragma once

#include "platform/file_writer.h"
#include "platform/real_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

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

// What a new file does to a file of its name that is there already.
enum class ExistingFiles {
    Replace,
    Keep,
};

// Where one new file goes: its folder, open, and its name in it.
struct FilePlace {
    std::shared_ptr<const FolderDescriptor> folder;
    std::string name;
    std::string relative; // the path below the output folder, for messages
    ExistingFiles existing = ExistingFiles::Replace;
};

// A new file at its place, written without a name (or, where the file system cannot make one,
// under a temporary name beside it) so that the place never holds a file half-written: Commit
// puts it at its place once whole, and a file that was not put there is removed. A file of an earlier run at the place is replaced (a hard link to it
// keeps its bytes) or kept, as the place says. It touches nothing but the place's folder, so
// any thread may make one.
class PlacedFile {
public:
    PlacedFile() = default;
    PlacedFile(const PlacedFile&) = delete;
    PlacedFile& operator=(const PlacedFile&) = delete;
    ~PlacedFile();

    // False and the reason when it cannot be made; true with Kept() and nothing to write when
    // the place keeps the file it holds.
    bool Create(const FilePlace& at, std::string& reason);
    bool Write(const void* data, size_t size) { return file.Write(data, size); }
    // The open file, for writers of files in parts.
    WritableFile& Output() { return file; }
    // Closes the file and puts it at its place (or, when a file came to the place meanwhile
    // that is kept, removes it); false and the reason when it cannot be.
    bool Commit(std::string& reason);
    // Closes the file and removes it.
    void Discard();
    bool Replaced() const { return replaced; }
    bool Kept() const { return kept; }

private:
    // Gives a file without a name a temporary one; false with errno when it cannot.
    bool NameUnnamed(int folder);

    FilePlace place;
    std::string temporary; // empty when there is no file to remove
    bool unnamed = false;  // the file has no name yet: Commit links it at its place
    WritableFile file;
    bool replaced = false;
    bool kept = false;
};

// Files and folders written below one folder and never outside it. Each folder on the way
// is opened without following links and created, exactly as named, when it is missing; a
// link met on the way, or in place of the file, refuses the write. Folders once opened are
// kept open for the files that follow, so that no path is walked twice. As a FileWriter it
// takes real paths below the root and refuses every other.
class OutputFolder final : public FileWriter {
public:
    explicit OutputFolder(std::string root, ExistingFiles existing = ExistingFiles::Replace);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const std::string& Root() const { return root; }
    ExistingFiles Existing() const { return existing; }
    // A new file at a '/'-separated path below the root, its folders made; false and the
    // reason when it cannot be.
    bool CreateFile(std::string_view relative, PlacedFile& file, std::string& reason);
    // A whole file at a '/'-separated path below the root, counted when it replaced one;
    // false and the reason when it cannot be written.
    bool WriteFile(std::string_view relative, const FileWrite& write, std::string& reason);
    bool CreateFolders(std::string_view relative, std::string& reason);
    // The place of a new file at a '/'-separated path below the root, its folders made;
    // false and the reason when there is none.
    bool PlaceFile(std::string_view relative, FilePlace& place, std::string& reason);
    // Whether a file (not a link, nor a folder) is at a '/'-separated path below the root.
    bool HoldsFile(std::string_view relative);
    // The path relative to the root of a path that lies below it; false for any other.
    bool Contains(std::string_view path, std::string& relative) const;

    // A whole file at a real path below the root, its folders made; a refusal is kept for
    // TakeRefusal.
    bool WriteWhole(std::string_view path, const FileWrite& write, std::string& reason) override;
    // The folders of a real path that is the root or lies below it.
    bool MakeFolders(std::string_view path) override;
    using FileWriter::WriteWhole;

    // Why the last refused write was refused, emptied as it is taken.
    std::string TakeRefusal();
    // How many files WriteFile wrote in place of existing ones, set to 0 as it is taken.
    uint32_t TakeReplaced() { return std::exchange(replaced, 0u); }

private:
    // The open folder at a path below the root (the root itself for an empty path).
    std::shared_ptr<const FolderDescriptor> Folder(std::string_view relative, std::string& reason);
    void Refuse(std::string reason) { refusal = std::move(reason); }

    std::string root;
    ExistingFiles existing;
    std::shared_ptr<const FolderDescriptor> rootFolder;
    std::unordered_map<std::string, std::shared_ptr<const FolderDescriptor>> openFolders;
    std::string refusal;
    uint32_t replaced = 0;
};

} // namespace platform
