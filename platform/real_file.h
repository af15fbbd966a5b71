#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A real file open for shared reading; closed when the object goes.
class RealFile {
public:
    RealFile() = default;
    RealFile(const RealFile&) = delete;
    RealFile& operator=(const RealFile&) = delete;
    RealFile(RealFile&& other) noexcept;
    RealFile& operator=(RealFile&& other) noexcept;
    ~RealFile();

    bool Open(std::string_view path);
    void Close();
    bool IsOpen() const { return descriptor >= 0; }
    uint64_t Size() const;
    // Bytes read at offset, fewer at the end of the file, 0 on failure.
    uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t count) const;
    // Reads exactly count bytes at offset or fails.
    bool ReadExact(uint64_t offset, void* buffer, uint32_t count) const;

private:
    int descriptor = -1;
};

// A file open for writing; closed when the object goes.
class WritableFile {
public:
    WritableFile() = default;
    // Takes an open descriptor, which it closes.
    explicit WritableFile(int descriptor) : descriptor(descriptor) {}
    WritableFile(const WritableFile&) = delete;
    WritableFile& operator=(const WritableFile&) = delete;
    WritableFile(WritableFile&& other) noexcept;
    WritableFile& operator=(WritableFile&& other) noexcept;
    ~WritableFile();

    // A new file in place of any old one; false when its folder does not exist.
    bool Create(std::string_view path);
    bool IsOpen() const { return descriptor >= 0; }
    // The open descriptor, which stays the file's; -1 when none is open.
    int Descriptor() const { return descriptor; }
    bool Write(const void* data, size_t size);
    // False when the file could not be closed or any write failed.
    bool Close();
    // The system's error of the write or close that failed; 0 when none did.
    int Error() const { return error; }

private:
    int descriptor = -1;
    bool failed = false;
    int error = 0;
};

struct FolderItem {
    std::string name;
    bool isFolder = false;
    uint64_t size = 0;
};

// Reads find a path's file or folder whatever the letter case of its components (HostPath);
// writes, deletions, renames and new folders take the path exactly as spelled.

// Items of a real folder whose names match the wildcard pattern, in the host's order.
bool ListFolder(std::string_view folder, std::string_view pattern, std::vector<FolderItem>& items);

bool IsFolder(std::string_view path);
bool IsFile(std::string_view path);
// Whether a file is at exactly this spelling, as a write to the path would find it.
bool IsFileSpelled(std::string_view path);
// Seconds and nanoseconds of the last change folded into one ordered number; 0 when missing.
int64_t ModificationTime(std::string_view path);
// Writes a new file in place of any old one; false when its folder does not exist.
bool WriteRealFile(std::string_view path, const void* data, size_t size);
// The same, with the system's reason when it fails ("No space left on device").
bool WriteRealFile(std::string_view path, const void* data, size_t size, std::string& reason);
// Puts the parts of a file into the open file and says whether it could.
using FileWrite = std::function<bool(WritableFile& file)>;
// The same for a file written in parts, so that a large file need not be held in memory whole.
bool WriteRealFile(std::string_view path, const FileWrite& write, std::string& reason);
bool DeleteRealFile(std::string_view path);
// Replaces to with from; false when that cannot be done.
bool RenameRealFile(std::string_view from, std::string_view to);
// The absolute path with every link and '.' or '..' resolved; the path as given when it
// does not exist.
std::string CanonicalPath(std::string_view path);
bool CreateFolder(std::string_view path);
// Creates the folder and any missing parents.
bool CreateFolderTree(std::string_view path);

} // namespace platform
