#include "vfs/file_system.h"

#include "platform/real_path.h"
#include "vfs/canonical_name.h"

#include <algorithm>
#include <cstdio>

namespace {

FileSystem* instance = nullptr;

constexpr uint64_t LARGEST_FILE = 0xFFFFFFFFull;

size_t LastSeparator(std::string_view path)
{
    return path.find_last_of("\\/");
}

bool IsCopyReplaced(char c)
{
    return c == '\r' || c == '\n' || c == ':' || c == '\\' || c == '.' || c == '/';
}

bool EntryLess(const PackEntry& a, const PackEntry& b)
{
    return CanonicalLess(a.name, b.name);
}

} // namespace

FileSystem::FileSystem()
{
    instance = this;
}

FileSystem::~FileSystem()
{
    if (mountCapacity != 0)
        Shutdown();
    if (instance == this)
        instance = nullptr;
}

FileSystem* FileSystem::Instance()
{
    return instance;
}

bool FileSystem::Init(uint32_t capacity, const std::string& temp)
{
    for (size_t i = 0; i < DRIVER_COUNT; ++i) {
        drivers[i].reset();
        if (DRIVER_TABLE[i].create == nullptr)
            continue;
        std::unique_ptr<ArchiveDriver> driver = DRIVER_TABLE[i].create();
        if (driver->Init(capacity))
            drivers[i] = std::move(driver);
    }
    mountCapacity = capacity;
    mountCount = 0;
    mounts.assign(capacity, MountSlot{});
    tempFolder = temp;
    if (!tempFolder.empty() && !platform::IsSeparator(tempFolder.back()))
        tempFolder += platform::HOST_SEPARATOR;
    return true;
}

void FileSystem::Shutdown()
{
    while (mountCount > 0)
        Unmount(mountCount - 1);
    mounts.clear();
    mountCapacity = 0;
    for (auto& driver : drivers) {
        if (driver)
            driver->Shutdown();
    }
}

int FileSystem::ProbeDriver(const std::string& path)
{
    for (size_t i = 0; i < DRIVER_COUNT; ++i) {
        if (drivers[i] && drivers[i]->Probe(path))
            return static_cast<int>(i);
    }
    return -1;
}

bool FileSystem::HasPackExtension(const std::string& path) const
{
    for (const auto& driver : drivers) {
        if (driver && driver->HasOwnExtension(path))
            return true;
    }
    return false;
}

void FileSystem::Unmount(uint32_t index)
{
    MountSlot& slot = mounts[index];
    if (slot.driverIndex >= 0 && drivers[slot.driverIndex] && slot.archiveIndex >= 0)
        drivers[slot.driverIndex]->Close(slot.archiveIndex);
    std::rotate(mounts.begin() + index, mounts.begin() + index + 1, mounts.begin() + mountCount);
    mounts[mountCount - 1] = MountSlot{};
    --mountCount;
}

bool FileSystem::MountPackFile(const std::string& path)
{
    if (mountCapacity == 0)
        return false;
    int driver = ProbeDriver(path);
    if (driver < 0)
        return false;
    for (uint32_t i = 0; i < mountCount; ++i) {
        if (platform::EqualsIgnoreCase(mounts[i].path, path)) {
            std::rotate(mounts.begin(), mounts.begin() + i, mounts.begin() + i + 1);
            return true;
        }
    }
    if (mountCount == mountCapacity)
        Unmount(mountCount - 1);
    std::rotate(mounts.begin(), mounts.begin() + mountCount, mounts.begin() + mountCount + 1);
    ++mountCount;
    MountSlot& slot = mounts[0];
    slot = MountSlot{};
    slot.path = path;
    slot.driverIndex = driver;
    slot.archiveIndex = drivers[driver]->Open(path, [this](PackEntry&& entry) { AddEntry(std::move(entry)); });
    std::sort(slot.entries.begin(), slot.entries.end(), EntryLess);
    BuildSiblingList(slot);
    return true;
}

void FileSystem::AddEntry(PackEntry&& entry)
{
    if (mountCount == 0)
        return;
    FoldCanonical(entry.name);
    size_t start = entry.name.find_first_not_of('\\');
    if (start == std::string::npos)
        return;
    entry.name.erase(0, start);
    mounts[0].entries.push_back(std::move(entry));
}

void FileSystem::BuildSiblingList(MountSlot& slot)
{
    size_t separator = LastSeparator(slot.path);
    std::string folder = separator == std::string::npos ? std::string() : slot.path.substr(0, separator + 1);
    std::string fileName = slot.path.substr(folder.size());
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return;
    std::vector<platform::FolderItem> items;
    platform::ListFolder(folder.empty() ? "." : folder, "*" + fileName.substr(dot), items);
    for (const platform::FolderItem& item : items) {
        if (!item.isFolder && !platform::EqualsIgnoreCase(item.name, fileName))
            slot.siblings.push_back(item.name);
    }
}

std::string FileSystem::NestedCopyPath(const std::string& currentPath, size_t componentEnd) const
{
    std::string copied = currentPath.substr(0, componentEnd);
    size_t separator = LastSeparator(copied);
    for (size_t i = 0; i < separator; ++i) {
        if (IsCopyReplaced(copied[i]))
            copied[i] = '_';
    }
    copied[separator] = platform::HOST_SEPARATOR;
    return tempFolder + copied;
}

void FileSystem::CopyNestedPackFile(const std::string& innerPath, const std::string& copyPath,
                                    const std::string& outerPack)
{
    // A copy older than the pack file that holds it would return old data.
    if (platform::IsFile(copyPath) &&
        platform::ModificationTime(copyPath) >= platform::ModificationTime(outerPack))
        return;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> content = ReadWholeFile(innerPath, &size);
    if (!content)
        return;
    for (uint32_t i = 0; i < mountCount; ++i) {
        if (platform::EqualsIgnoreCase(mounts[i].path, copyPath)) {
            Unmount(i);
            break;
        }
    }
    for (auto& driver : drivers) {
        if (driver)
            driver->ForgetProbe();
    }
    platform::CreateFolderTree(copyPath.substr(0, LastSeparator(copyPath)));
    // Written beside and renamed, so that a reader never sees half a copy.
    std::string partial = copyPath + ".part";
    if (platform::WriteRealFile(partial, content.get(), size))
        std::rename(platform::HostPath(partial).c_str(), platform::HostPath(copyPath).c_str());
    else
        platform::DeleteRealFile(partial);
}

void FileSystem::RunPathWalk(Walk& walk)
{
    for (;;) {
        size_t dot = walk.currentPath.find('.', walk.scan);
        if (dot == std::string::npos)
            return;
        size_t end = walk.currentPath.find_first_of("\\/", dot);
        if (end == std::string::npos)
            return;
        if (walk.entered < 0) {
            walk.archivePath = walk.currentPath.substr(0, end);
            walk.scan = end + 1;
        } else {
            std::string copyPath = NestedCopyPath(walk.currentPath, end);
            CopyNestedPackFile(walk.currentPath.substr(0, end), copyPath, mounts[0].path);
            walk.currentPath = copyPath + walk.currentPath.substr(end);
            walk.scan = copyPath.size() + 1;
            walk.archivePath = copyPath;
            walk.entered = -1;
        }
        if (MountPackFile(walk.archivePath))
            walk.entered = mounts[0].driverIndex;
    }
}

PackEntry* FileSystem::FindInMount(uint32_t index, const std::string& canonical)
{
    std::vector<PackEntry>& entries = mounts[index].entries;
    auto found = std::lower_bound(entries.begin(), entries.end(), canonical,
                                  [](const PackEntry& entry, const std::string& name) { return CanonicalLess(entry.name, name); });
    if (found == entries.end() || found->name != canonical)
        return nullptr;
    return &*found;
}

PackEntry* FileSystem::ResolveEntry(const std::string& path)
{
    Walk walk;
    walk.currentPath = path;
    RunPathWalk(walk);
    if (walk.entered < 0)
        return nullptr;
    std::string rest = CanonicalName(std::string_view(walk.currentPath).substr(walk.scan));
    if (PackEntry* entry = FindInMount(0, rest))
        return entry;

    std::vector<std::string> siblings = mounts[0].siblings;
    size_t separator = LastSeparator(walk.archivePath);
    std::string folder = separator == std::string::npos ? std::string() : walk.archivePath.substr(0, separator + 1);
    for (const std::string& sibling : siblings) {
        if (!MountPackFile(folder + sibling) || mounts[0].entries.empty())
            continue;
        if (PackEntry* entry = FindInMount(0, rest))
            return entry;
    }
    return nullptr;
}

uint32_t FileSystem::FileSize(const std::string& path)
{
    if (PackEntry* entry = ResolveEntry(path))
        return entry->size != 0 ? entry->size : drivers[mounts[0].driverIndex]->EntrySize(*entry);
    platform::RealFile file;
    if (!file.Open(path))
        return 0;
    return static_cast<uint32_t>(std::min(file.Size(), LARGEST_FILE));
}

std::unique_ptr<uint8_t[]> FileSystem::ReadWholeFile(const std::string& path, uint32_t* size)
{
    if (size != nullptr)
        *size = 0;
    if (PackEntry* entry = ResolveEntry(path)) {
        ArchiveDriver& driver = *drivers[mounts[0].driverIndex];
        uint32_t expected = entry->size != 0 ? entry->size : driver.EntrySize(*entry);
        // An empty member is an empty file, not a failed read.
        auto buffer = std::make_unique_for_overwrite<uint8_t[]>(std::max<uint32_t>(expected, 1));
        if (expected == 0)
            return buffer;
        uint32_t got = driver.Read(*entry, buffer.get(), expected);
        if (got == 0)
            return nullptr;
        if (size != nullptr)
            *size = got;
        return buffer;
    }
    platform::RealFile file;
    if (!file.Open(path) || file.Size() > LARGEST_FILE)
        return nullptr;
    auto length = static_cast<uint32_t>(file.Size());
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(std::max<uint32_t>(length, 1));
    uint32_t got = file.ReadAt(0, buffer.get(), length);
    if (size != nullptr)
        *size = got;
    return buffer;
}

bool FileSystem::ReadIntoBuffer(const std::string& path, uint8_t* buffer, uint32_t maximum)
{
    if (PackEntry* entry = ResolveEntry(path)) {
        ArchiveDriver& driver = *drivers[mounts[0].driverIndex];
        uint32_t expected = entry->size != 0 ? entry->size : driver.EntrySize(*entry);
        return expected == 0 || driver.Read(*entry, buffer, maximum) != 0;
    }
    platform::RealFile file;
    if (!file.Open(path))
        return false;
    file.ReadAt(0, buffer, static_cast<uint32_t>(std::min<uint64_t>(file.Size(), maximum)));
    return true;
}

bool FileSystem::WriteRealFile(const std::string& path, const uint8_t* buffer, uint32_t size)
{
    return platform::WriteRealFile(path, buffer, size);
}

int32_t FileSystem::FindFirst(const std::string& pattern, FindData& data)
{
    size_t separator = LastSeparator(pattern);
    if (separator == std::string::npos)
        return -1;
    std::string folder = separator == 0 ? pattern.substr(0, 1) : pattern.substr(0, separator);
    data = FindData{};
    if (platform::IsFolder(folder)) {
        data.realListing = true;
        platform::ListFolder(folder, std::string_view(pattern).substr(separator + 1), data.realItems);
        return NextRealItem(data) ? 0 : -1;
    }
    Walk walk;
    walk.currentPath = pattern;
    RunPathWalk(walk);
    if (walk.entered < 0)
        return -1;
    data.driver = walk.entered;
    data.prefix = CanonicalName(std::string_view(walk.currentPath).substr(walk.scan));
    size_t star = data.prefix.rfind('*');
    if (star != std::string::npos)
        data.prefix.erase(star);
    data.cursor = -1;
    return NextPackItem(data) ? 0 : -1;
}

bool FileSystem::FindNext(int32_t, FindData& data)
{
    return data.realListing ? NextRealItem(data) : NextPackItem(data);
}

void FileSystem::FindClose(int32_t, FindData& data)
{
    data.realItems.clear();
    data.realNext = 0;
}

bool FileSystem::NextRealItem(FindData& data)
{
    while (data.realNext < data.realItems.size()) {
        const platform::FolderItem& item = data.realItems[data.realNext++];
        if (item.isFolder && item.name[0] == '.')
            continue;
        data.driver = -1;
        data.isFolder = item.isFolder ? 1 : 0;
        data.size = item.isFolder ? 0 : static_cast<uint32_t>(std::min(item.size, LARGEST_FILE));
        data.name = item.name;
        return true;
    }
    return false;
}

bool FileSystem::NextPackItem(FindData& data)
{
    if (mountCount == 0)
        return false;
    MountSlot& slot = mounts[0];
    std::vector<PackEntry>& entries = slot.entries;
    const std::string& prefix = data.prefix;
    size_t index = static_cast<size_t>(data.cursor + 1);
    if (data.cursor < 0) {
        auto first = std::lower_bound(entries.begin(), entries.end(), prefix,
                                      [](const PackEntry& entry, const std::string& name) { return CanonicalLess(entry.name, name); });
        index = static_cast<size_t>(first - entries.begin());
    }
    for (; index < entries.size(); ++index) {
        PackEntry& entry = entries[index];
        // Members below the prefix form one run in the sorted table.
        if (entry.name.compare(0, prefix.size(), prefix) != 0)
            break;
        std::string_view rest = std::string_view(entry.name).substr(prefix.size());
        if (rest.empty())
            continue;
        size_t separator = rest.find('\\');
        if (separator == std::string_view::npos) {
            if (entry.size == 0 && drivers[slot.driverIndex])
                drivers[slot.driverIndex]->EntrySize(entry);
            data.isFolder = 0;
            data.size = entry.size;
            data.name = DisplayName(rest);
            data.cursor = static_cast<int32_t>(index);
            return true;
        }
        std::string_view head = std::string_view(entry.name).substr(0, prefix.size() + separator + 1);
        std::string_view previous = index > 0 ? std::string_view(entries[index - 1].name) : std::string_view();
        if (previous.substr(0, head.size()) != head) {
            data.isFolder = 1;
            data.size = 0;
            data.name = DisplayName(rest.substr(0, separator));
            data.cursor = static_cast<int32_t>(index);
            return true;
        }
    }
    data.cursor = static_cast<int32_t>(entries.size());
    return false;
}
