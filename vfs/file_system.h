#pragma once

#include "platform/real_file.h"
#include "vfs/archive_driver.h"
#include "vfs/driver_table.h"
#include "vfs/pack_entry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One mounted pack file.
struct MountSlot {
    std::string path;         // real path (for a nested pack file, its copy in the temp folder)
    int32_t driverIndex = -1;
    int16_t archiveIndex = -1;
    std::vector<PackEntry> entries; // sorted by canonical name after mounting
    std::vector<std::string> siblings; // other files of the same extension in the same folder
};

// The caller's record of one listing.
struct FindData {
    int32_t driver = -1;  // -1 while listing a real folder
    int32_t isFolder = 0;
    uint32_t size = 0;
    std::string name;     // the item's name without its folder
    std::string prefix;   // listed folder inside the pack file, canonical, ending with '\'
    int32_t cursor = -1;  // index of the last examined entry
    bool realListing = false;
    std::vector<platform::FolderItem> realItems;
    size_t realNext = 0;
};

// One path syntax over real folders and pack files, nested ones included.
class FileSystem {
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The one FileSystem of the program, set by its constructor.
    static FileSystem* Instance();

    bool Init(uint32_t mountCapacity, const std::string& tempFolder);
    void Shutdown();

    uint32_t FileSize(const std::string& path);
    // The whole file in a new buffer, its size in size; null and 0 on failure.
    std::unique_ptr<uint8_t[]> ReadWholeFile(const std::string& path, uint32_t* size = nullptr);
    bool ReadIntoBuffer(const std::string& path, uint8_t* buffer, uint32_t maximum);
    // pattern is a folder path, a separator and '*'. 0 with the first item, or -1.
    int32_t FindFirst(const std::string& pattern, FindData& data);
    bool FindNext(int32_t handle, FindData& data);
    void FindClose(int32_t handle, FindData& data);
    // The member a path leads to, mounting pack files on the way; valid until the next mount.
    PackEntry* ResolveEntry(const std::string& path);
    bool MountPackFile(const std::string& path);
    bool WriteRealFile(const std::string& path, const uint8_t* buffer, uint32_t size);
    // Appends a canonical copy of a driver's member record to mount slot 0.
    void AddEntry(PackEntry&& entry);

    // Whether some driver's extension ends the path's file name.
    bool HasPackExtension(const std::string& path) const;
    // The driver index whose probe accepts a real file, or -1.
    int ProbeDriver(const std::string& path);
    uint32_t MountCount() const { return mountCount; }
    const MountSlot& Mount(uint32_t index) const { return mounts[index]; }
    const std::string& TempFolderPath() const { return tempFolder; }

private:
    struct Walk {
        std::string currentPath;
        size_t scan = 0;
        int entered = -1;
        std::string archivePath;
    };

    void RunPathWalk(Walk& walk);
    std::string NestedCopyPath(const std::string& currentPath, size_t componentEnd) const;
    void CopyNestedPackFile(const std::string& innerPath, const std::string& copyPath, const std::string& outerPack);
    PackEntry* FindInMount(uint32_t index, const std::string& canonical);
    void Unmount(uint32_t index);
    void BuildSiblingList(MountSlot& slot);
    bool NextRealItem(FindData& data);
    bool NextPackItem(FindData& data);

    std::array<std::unique_ptr<ArchiveDriver>, DRIVER_COUNT> drivers;
    uint32_t mountCapacity = 0;
    uint32_t mountCount = 0;
    std::vector<MountSlot> mounts;
    std::string tempFolder;
};
