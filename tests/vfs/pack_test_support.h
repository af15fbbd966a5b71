#pragma once

#include "platform/real_file.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/member_extent.h"
#include "vfs/open_pack.h"
#include "vfs/pack_format.h"
#include "vfs/driver_table.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

// A fresh temp folder and a file system whose temp folder lies inside it, for tests that
// write pack files and read them back through paths.
struct PackFolder {
    PackFolder() { fileSystem.Init(16, folder / "temp"); }
    // With one pack file written at once; path is where it lies.
    PackFolder(const std::string& name, const std::vector<uint8_t>& bytes) : PackFolder() { path = Write(name, bytes); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        return folder.Write(name, bytes);
    }

    TempFolder folder;
    FileSystem fileSystem;
    std::string path;
};

// Whether a newly made format takes the file.
inline bool ProbeWithNewDriver(std::unique_ptr<PackFormat> (*create)(), const std::string& path)
{
    return create()->Probe(path);
}

// A pack file opened by a newly made format and listed: its members, named in names.
struct ListedPack {
    std::unique_ptr<OpenPack> pack; // null when the format refuses the file
    std::vector<PackEntry> entries;
    std::deque<std::string> names; // where the entries' names lie, each in place for good
    LoadError said;                 // why the format refuses the file, or where its directory stopped
};

inline ListedPack OpenAndList(std::unique_ptr<PackFormat> (*create)(), const std::string& path)
{
    ListedPack listed;
    listed.pack = create()->Open(path, &listed.said);
    if (listed.pack) {
        listed.pack->List(
            [&](PackEntry&& entry) {
                entry.name = listed.names.emplace_back(entry.name.View());
                listed.entries.push_back(entry);
            },
            listed.said);
    }
    return listed;
}

// A file offered to a driver's probe under a name, and whether the driver takes it.
struct ProbeCase {
    const char* what;
    const char* name;
    std::vector<uint8_t> bytes;
    bool accepted;
};

// Offers each file, written under its name, to a newly made driver.
inline void ExpectProbes(std::unique_ptr<PackFormat> (*create)(), std::span<const ProbeCase> cases)
{
    TempFolder folder;
    for (const ProbeCase& item : cases)
        EXPECT_EQ(ProbeWithNewDriver(create, folder.Write(item.name, item.bytes)), item.accepted) << item.what;
}

// A file offered to a driver under a name, and the first words of what the driver says of
// it: why its probe refuses it, or else where the directory stopped (empty: read whole).
struct ReasonCase {
    const char* what;
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
};

// Offers each file, written under its name, to a newly made format, and lists those it opens.
inline void ExpectReasons(std::unique_ptr<PackFormat> (*create)(), std::span<const ReasonCase> cases)
{
    TempFolder folder;
    for (const ReasonCase& item : cases) {
        LoadError said = OpenAndList(create, folder.Write(item.name, item.bytes)).said;
        std::string text = said.Failed() ? said.text : said.FirstWarning();
        EXPECT_TRUE(text.starts_with(item.reason) && (*item.reason != '\0' || text.empty()))
            << item.what << ": " << text;
    }
}

// Fields of a written file, for tests that damage or inspect one of them.
inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

inline void PutU64(std::vector<uint8_t>& bytes, size_t at, uint64_t value)
{
    std::memcpy(bytes.data() + at, &value, 8);
}

inline uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

inline uint64_t GetU64(const std::vector<uint8_t>& bytes, size_t at)
{
    uint64_t value = 0;
    std::memcpy(&value, bytes.data() + at, 8);
    return value;
}

// Bytes that change from one position to the next and do not repeat soon, so that data
// read from the wrong offset shows.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

// One item of a listing as the tests compare it: its name, with '/' after a folder's.
struct ListingRow {
    std::string name;
    uint32_t size = 0;

    bool operator==(const ListingRow&) const = default;
    friend void PrintTo(const ListingRow& item, std::ostream* out) { *out << item.name << " (" << item.size << ")"; }
};

// The items of a listing, taken whole before anything else touches the file system.
inline std::vector<ListingRow> ListItems(FileSystem& fileSystem, const std::string& folder)
{
    std::vector<ListingRow> items;
    for (const ListedItem& item : fileSystem.List(folder + "/*").items)
        items.push_back({item.name + (item.isFolder ? "/" : ""), item.isFolder ? 0 : item.size});
    return items;
}

inline std::vector<std::string> ListNames(FileSystem& fileSystem, const std::string& folder)
{
    std::vector<std::string> names;
    for (const ListingRow& item : ListItems(fileSystem, folder))
        names.push_back(item.name);
    return names;
}

// Every file below a folder of a pack file, as '/'-separated paths below it, found by listing.
inline std::vector<std::string> FilesBelow(FileSystem& fileSystem, const std::string& folder)
{
    std::vector<std::string> files;
    for (const ListingRow& item : ListItems(fileSystem, folder)) {
        if (item.name.back() != '/') {
            files.push_back(item.name);
            continue;
        }
        std::string name = item.name.substr(0, item.name.size() - 1);
        for (const std::string& file : FilesBelow(fileSystem, folder + "/" + name))
            files.push_back(name + "/" + file);
    }
    return files;
}

// The canonical member names of a pack file mounted at the front.
inline std::vector<std::string> MountedNames(FileSystem& fileSystem, const std::string& path)
{
    std::vector<std::string> names;
    if (!fileSystem.MountPackFile(path))
        return names;
    for (const PackEntry& entry : fileSystem.Mount(0).entries)
        names.emplace_back(entry.name);
    return names;
}

inline std::vector<uint8_t> ReadMember(FileSystem& fileSystem, const std::string& path)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> content = fileSystem.ReadWholeFile(path, &size);
    if (!content)
        return {};
    return std::vector<uint8_t>(content.get(), content.get() + size);
}

inline std::string ReadText(FileSystem& fileSystem, const std::string& path)
{
    std::vector<uint8_t> bytes = ReadMember(fileSystem, path);
    return std::string(bytes.begin(), bytes.end());
}

// Reads a member with a maximum below its size into a buffer as long as the member and
// filled with 0xEE: the buffer begins with the member's first bytes, the rest untouched.
inline void ExpectReadStopsAtTheMaximum(FileSystem& fileSystem, const std::string& path,
                                        const std::vector<uint8_t>& expected, uint32_t maximum)
{
    std::vector<uint8_t> buffer(expected.size(), 0xEE);
    EXPECT_TRUE(fileSystem.ReadIntoBuffer(path, buffer.data(), maximum));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + maximum, expected.begin()));
    EXPECT_TRUE(std::all_of(buffer.begin() + maximum, buffer.end(), [](uint8_t b) { return b == 0xEE; }));
}

// The index of the first byte at which a damaged copy differs, or the shorter length.
inline size_t FirstChange(const std::vector<uint8_t>& original, const std::vector<uint8_t>& damaged)
{
    auto end = original.begin() + static_cast<std::ptrdiff_t>(std::min(original.size(), damaged.size()));
    return static_cast<size_t>(std::mismatch(original.begin(), end, damaged.begin()).first - original.begin());
}

// The check run on each damaged copy, given its bytes, the file system it is mounted on
// and its path.
using MountedMutationFn =
    std::function<void(const std::vector<uint8_t>& damaged, FileSystem& fileSystem, const std::string& path)>;

// Writes each damaged copy of a pack file in turn and mounts it on a file system of its own.
inline void ForEachMountedMutation(const std::vector<uint8_t>& original, const std::string& fileName, uint32_t count,
                                   uint64_t seed, const MountedMutationFn& visit)
{
    TempFolder folder;
    const std::string path = folder / fileName;
    ForEachMutation(original, count, seed, [&](const std::vector<uint8_t>& damaged) {
        ASSERT_TRUE(platform::WriteRealFile(path, damaged.data(), damaged.size()));
        FileSystem fileSystem;
        fileSystem.Init(16, folder / "temp");
        fileSystem.MountPackFile(path);
        visit(damaged, fileSystem, path);
    });
}

// Mounts each damaged copy and reads every member it lists, for the pack files whose listing
// itself parses members (to tell pictures from other lumps), with no members to compare.
inline void ReadEveryMemberOfEachMutation(const std::vector<uint8_t>& original, const std::string& fileName,
                                          uint32_t count, uint64_t seed)
{
    ForEachMountedMutation(original, fileName, count, seed,
                           [](const std::vector<uint8_t>&, FileSystem& fileSystem, const std::string& path) {
                               for (const std::string& file : FilesBelow(fileSystem, path))
                                   ReadMember(fileSystem, path + "/" + file);
                           });
}

// How damaged copies of a good pack file are checked: the bytes every member depends on
// (a footer, an end record, an ident), and where each member's record and data lie.
struct MutationPlan {
    std::string fileName;
    std::vector<MemberExtent> members; // names are paths inside the pack file
    size_t sharedBegin = 0;
    size_t sharedEnd = 0;
    size_t smallestFile = 0; // a shorter file is not of the format at all
    // How many times its file's size a member may claim: zlib and deflate expand at most
    // 1032 times; formats that store members uncompressed set 1.
    uint64_t expansion = 1032;
    uint32_t count = 3000;
    uint64_t seed = 1;
};

// Mounts each damaged copy, lists it whole and reads every listed file through the sized
// and the whole-file reads; no member claims more than the file can justify. Where the
// shared bytes survive, every member whose record lies before the first damaged byte stays
// listed, and reads as before when its data does too.
inline void RunPackMutations(const std::vector<uint8_t>& original, const MutationPlan& plan)
{
    std::vector<std::vector<uint8_t>> contents;
    {
        PackFolder pack(plan.fileName, original);
        for (const MemberExtent& member : plan.members) {
            contents.push_back(ReadMember(pack.fileSystem, pack.path + "/" + member.name));
            ASSERT_FALSE(pack.fileSystem.ResolveEntry(pack.path + "/" + member.name) == nullptr) << member.name;
        }
    }
    uint32_t checked = 0;
    auto check = [&](const std::vector<uint8_t>& damaged, FileSystem& fileSystem, const std::string& path) {
        for (const std::string& file : FilesBelow(fileSystem, path)) {
            uint32_t size = fileSystem.FileSize(path + "/" + file);
            ASSERT_LE(size, plan.expansion * damaged.size()) << file;
            std::vector<uint8_t> sized(size);
            fileSystem.ReadIntoBuffer(path + "/" + file, sized.data(), size);
            EXPECT_LE(ReadMember(fileSystem, path + "/" + file).size(), size) << file;
        }
        if (damaged.size() < std::max(plan.sharedEnd, plan.smallestFile) ||
            !std::equal(original.begin() + plan.sharedBegin, original.begin() + plan.sharedEnd,
                        damaged.begin() + plan.sharedBegin))
            return;
        size_t firstChange = FirstChange(original, damaged);
        ++checked;
        for (size_t i = 0; i < plan.members.size(); ++i) {
            const MemberExtent& member = plan.members[i];
            if (member.recordEnd > firstChange)
                continue;
            std::string memberPath = path + "/" + member.name;
            EXPECT_FALSE(fileSystem.ResolveEntry(memberPath) == nullptr)
                << member.name << " first change " << firstChange;
            if (member.dataEnd <= firstChange) {
                EXPECT_EQ(ReadMember(fileSystem, memberPath), contents[i]) << member.name;
            }
        }
    };
    ForEachMountedMutation(original, plan.fileName, plan.count, plan.seed, check);
    EXPECT_GT(checked, 0u);
}
