#pragma once

#include "platform/real_file.h"
#include "vfs/open_pack.h"
#include "vfs/driver_table.h"
#include "vfs/name_store.h"
#include "vfs/pack_entry.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One mounted pack file, known by its exact real path; whole before it is mounted, and never
// changed after.
struct MountSlot {
    std::string path;         // real path (for a nested pack file, its copy in the temp folder)
    int32_t driverIndex = -1;
    std::unique_ptr<OpenPack> pack; // reads the entries
    std::vector<PackEntry> entries; // sorted by canonical name after mounting
    NameStore names;                // the entries' canonical names, each followed by its spelling
    std::vector<std::string> siblings; // other files of the same extension in the same folder
    // Member names as the pack file stores them, where they would leave a folder they are
    // written into; entries refer to them by index.
    std::vector<std::string> storedNames;
    // Where the directory stopped before its end, as its driver's warning; empty when whole.
    LoadError damage;
};

// A member found by a listing, read again later without walking its path: the pack file
// it was listed from and its index in that pack file's sorted member table.
struct MemberRef {
    std::shared_ptr<const std::string> pack;
    uint32_t index = 0;

    explicit operator bool() const { return pack != nullptr; }
};

// How a file or member came out when it was streamed.
struct StreamedFile {
    bool found = false;      // false: no such file or member
    uint64_t expected = 0;   // its size as listed
    uint64_t sent = 0;       // bytes handed to the sink
    StreamEnd end = StreamEnd::Whole;
    bool refused = false;    // the sink stopped the read
    std::string storedName;  // the member's name in its pack file, where that would leave a folder
    std::string unreadable;  // why the member cannot be read at all, as its driver says
    std::string linkTarget;  // where a member stored as a symbolic link points, as its driver says
};

// A member's path as its pack file spells it ('/'-separated, made safe, its folders spelled
// as by the first member that named them), for an entry of the FileSystem's own table.
std::string_view SpellingOf(const PackEntry& entry);

// Why a streamed file is not whole ("damaged: 24407 of 50000 bytes", or why its member cannot
// be read at all); empty when it is.
std::string DamageOf(const StreamedFile& streamed);

// One item of a folder's listing.
struct ListedItem {
    std::string name; // the item's name without its folder, as stored
    bool isFolder = false;
    uint32_t size = 0;
    MemberRef member; // for a file inside a pack file: its entry, to read it by
};

// What listing a folder finds: its items, in the real folder's order or in the order of the
// pack file's sorted members. For a folder inside a pack file, pack names the pack file the
// listing entered, also when nothing is there; null for a real folder or a path that leads
// nowhere.
struct FolderListing {
    std::vector<ListedItem> items;
    std::shared_ptr<const std::string> pack;
};

// Told of every file that a read or a size query looks for, and whether it was there.
using ReadObserver = std::function<void(const std::string& path, bool found)>;

// One path syntax over real folders and pack files, nested ones included.
//
// Threads: the calls that take a path, the listings, EntryOf, MemberTime, MountPackFile, Mount
// and MountCount may mount a pack file, move one in the mount list or read the list as it is;
// they run on one thread at a time, the path thread. Meanwhile any number of other threads read
// members of mounted pack files, whichever their place in the list: MountedPack hands out a
// mounted pack file, which stays readable (its pack's Read, Stream, Span, Unreadable and
// LinkTarget over its entries) while the list changes and after it is unmounted, and
// StreamMember reads a member of a pack file that is mounted, leaving the list as it is. The
// list changes under a lock, which these two take only to find their pack file. StreamMember
// of a pack file that is no longer mounted mounts it again, which is the path thread's to do.
class FileSystem {
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;


    bool Init(uint32_t mountCapacity, const std::string& tempFolder);
    void Shutdown();

    uint32_t FileSize(const std::string& path);
    // The whole file in a new buffer, its size in size; null and 0 on failure, also when
    // the memory for it cannot be had.
    std::unique_ptr<uint8_t[]> ReadWholeFile(const std::string& path, uint32_t* size = nullptr);
    bool ReadIntoBuffer(const std::string& path, uint8_t* buffer, uint32_t maximum);
    // pattern is a folder path, a separator and a name pattern ('*' for every item). Real
    // folders leave out their folders whose names begin with a full stop.
    FolderListing List(const std::string& pattern);
    // The member a path leads to, mounting pack files on the way; valid until the next mount.
    PackEntry* ResolveEntry(const std::string& path);
    // The member a listing found, its pack file mounted again when needed (at index 0);
    // null when it is no longer there.
    PackEntry* EntryOf(const MemberRef& member);
    // When a member a listing found last changed, as its driver reads it; none for a format
    // that stores no time.
    std::optional<std::chrono::local_seconds> MemberTime(const MemberRef& member);
    // A file or member handed to the sink a chunk at a time, never whole in memory.
    StreamedFile StreamFile(const std::string& path, const ChunkSink& sink);
    StreamedFile StreamMember(const MemberRef& member, const ChunkSink& sink);
    // For a copy made away from the file system: where a member that EntryOf or ResolveEntry
    // just gave lies in its pack file (the one at index 0) and how it decodes, and how it is
    // listed (found, expected, storedName and linkTarget of described); false when its driver reads it
    // its own way.
    bool SpanOfEntry(const PackEntry& entry, MemberSpan& span, StreamedFile& described) const;
    // How a member of the pack file at index 0 is listed, before any of it is read.
    StreamedFile Described(const PackEntry& entry) const;
    bool MountPackFile(const std::string& path);
    bool WriteRealFile(const std::string& path, const uint8_t* buffer, uint32_t size);

    // Whether the path leads to a folder inside a pack file (or a pack file's root), empty or not.
    bool IsPackFolder(const std::string& path);
    // The file name that a path leads to, as its pack file or its folder spells it; the
    // path's own last component when it leads nowhere.
    std::string SpelledName(const std::string& path);
    // Whether some driver's extension ends the path's file name.
    bool HasPackExtension(const std::string& path) const { return DriverOfExtension(path) >= 0; }
    // The index of the first driver whose extension ends the path's file name, or -1.
    int DriverOfExtension(const std::string& path) const;
    // The indexes of every driver whose extension ends the path's file name, in probe order.
    std::vector<int> DriversOfExtension(const std::string& path) const;
    // The driver index whose format's probe accepts a real file, or -1.
    int ProbeDriver(const std::string& path);
    // Why the driver refuses the file or member at path as its pack file (its own copy for a
    // member, or why that copy cannot be made); no refusal when it accepts it or when the path
    // leads to no file.
    LoadError ProbeRefusal(const std::string& path, int driver);
    uint32_t MountCount() const { return mountCount; }
    // The slot at that place in the list; an empty one beyond the pack files mounted.
    const MountSlot& Mount(uint32_t index) const;
    // The mounted pack file of that exact real path, held for reads from any thread; null when
    // it is not mounted.
    std::shared_ptr<const MountSlot> MountedPack(const std::string& path) const;
    const std::string& TempFolderPath() const { return tempFolder; }
    // The observer of the reads from now on (an empty one observes nothing); the previous one.
    ReadObserver SetReadObserver(ReadObserver observer);

private:
    struct Walk {
        std::string currentPath;
        size_t scan = 0;        // where the search for the next dotted component goes on
        int entered = -1;       // the driver of the pack file entered last
        size_t memberStart = 0; // where the path inside that pack file begins
        std::string archivePath;
        std::string refused;    // the real path of the last file that no driver accepted
        // Why the copy of a pack file inside the entered one cannot be made; the walk stops there.
        std::string uncopied;
    };
    // The real copy of a nested pack file, or why it cannot be made (and no path).
    struct NestedCopy {
        std::string path;
        std::string failure;
    };

    uint32_t UnobservedFileSize(const std::string& path);
    std::unique_ptr<uint8_t[]> UnobservedReadWholeFile(const std::string& path, uint32_t* size);
    bool UnobservedReadIntoBuffer(const std::string& path, uint8_t* buffer, uint32_t maximum);
    void RunPathWalk(Walk& walk);
    // Mounts the siblings of the pack file at index 0 in turn until one satisfies found,
    // which is then at index 0; false when none does.
    bool SearchSiblings(const std::string& archivePath, const std::function<bool()>& found);
    // The member of the entered pack file or its siblings, which is then at index 0.
    PackEntry* FindMember(const std::string& archivePath, const std::string& canonical);
    enum class Component { Folder, Member, Missing };
    // What a component inside the entered pack file names, in it or in a sibling: a folder
    // (the entered pack file at index 0), a member file (its pack file at index 0), or neither.
    Component LookUpComponent(const std::string& archivePath, const std::string& canonical, PackEntry*& member);
    bool HoldsFolder(uint32_t index, const std::string& canonical);
    // The real copy of a member of the pack file at index 0 that is itself a pack file.
    NestedCopy CopyNestedPackFile(PackEntry& entry, const std::string& canonical);
    static StreamedFile DescribedIn(const MountSlot& slot, const PackEntry& entry);
    static StreamedFile StreamEntry(const MountSlot& slot, const PackEntry& entry, const ChunkSink& sink);
    // Appends a canonical copy of an open pack file's member record to the slot being mounted.
    void AddEntry(MountSlot& slot, PackEntry&& entry);
    PackEntry* FindInMount(uint32_t index, const std::string& canonical);
    void Unmount(uint32_t index);
    void BuildSiblingList(MountSlot& slot);
    size_t SpellFolders();
    static void ListRealFolder(const std::string& folder, std::string_view pattern, FolderListing& listing);
    // The items below the prefix (canonical, ending with '\\' unless empty) of the pack file at
    // index 0.
    void ListPackFolder(const std::string& prefix, FolderListing& listing);

    std::array<std::unique_ptr<PackFormat>, DRIVER_COUNT> formats;
    uint32_t mountCapacity = 0;
    uint32_t mountCount = 0;
    // Changed by the path thread under the lock, which the other threads' look-ups share.
    mutable std::shared_mutex mountGuard;
    std::vector<std::shared_ptr<MountSlot>> mounts;
    std::string tempFolder;
    ReadObserver readObserver;
    // AddEntry's buffers, and the spelling of each folder named so far by the pack file being
    // mounted, by its canonical path.
    std::string foldedName;
    std::string spelledName;
    std::unordered_map<std::string_view, const char*> folderSpellings;
};
