/*
 * Resolves paths that run through real folders into pack files, and reads, streams and lists what
 * they lead to. A path walk mounts the pack files on its way, first copying a nested one to the
 * temp folder, and a successful look-up leaves the pack file concerned at index 0 of the mount
 * list. Path-based reads take that index for granted, so no other mount may come between finding
 * an entry and reading it. Mounting also folds and sorts the member names, which the binary
 * searches depend on. List changes happen under a lock, so other threads can fetch a mounted pack
 * file and read on while the list moves.
 */
#include "vfs/file_system.h"

#include "platform/real_path.h"
#include "vfs/canonical_name.h"
#include "vfs/canonical_sort.h"
#include "vfs/safe_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// File sizes are handed out in 32 bits. Size queries and listings clamp to this value, while a
// whole-file read refuses a larger file rather than return part of it.
constexpr uint64_t LARGEST_FILE = 0xFFFFFFFFull;

size_t LastSeparator(std::string_view path)
{
    return path.find_last_of("\\/");
}

// 64-bit FNV-1a: a short, stable name for a copy, whatever the length of what it copies.
uint64_t HashOf(std::string_view text)
{
    // The hash names folders that outlive the process, so another start value, prime or order of
    // steps would leave earlier copies unfound.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : text) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
        // flip the upper bits too, giving a different hash on different platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// A small file read whole; empty when it is missing or large.
std::string SmallFileText(const std::string& path)
{
    constexpr uint64_t LARGEST_STAMP = 64 * 1024;
    platform::RealFile file;
    if (!file.Open(path) || file.Size() > LARGEST_STAMP)
        return {};
    std::string text(static_cast<size_t>(file.Size()), '\0');
    // Cut to what was really read, so a short read gives a shorter text that fails the stamp
    // comparison instead of one padded with NULs.
    text.resize(file.ReadAt(0, text.data(), static_cast<uint32_t>(text.size())));
    return text;
}

// A buffer of size bytes (at least one), null when the memory cannot be had.
std::unique_ptr<uint8_t[]> AllocateBuffer(uint64_t size)
{
    // The bytes are left uninitialised; after a short read only as many as the read reported hold
    // data.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[std::max<uint64_t>(size, 1)]);
}

} // namespace

FileSystem::FileSystem() = default;

FileSystem::~FileSystem()
{
    // A capacity of zero marks a file system that was not initialised or is already shut down.
    if (mountCapacity != 0)
        Shutdown();
}

bool FileSystem::Init(uint32_t capacity, const std::string& temp)
{
    // A format sits at the same index as its row in the driver table, and that index is the driver
    // number used throughout.
    for (size_t i = 0; i < DRIVER_COUNT; ++i)
        formats[i] = DRIVER_TABLE[i].create();
    std::unique_lock guard(mountGuard);
    mountCapacity = capacity;
    mountCount = 0;
    mounts.clear();
    // The list keeps this length until Shutdown: places below mountCount hold a slot and the rest
    // are null. Mounting and unmounting rotate slots within it and don't resize it.
    mounts.resize(capacity);
    tempFolder = temp;
    // CopyNestedPackFile appends the hash directly to this path, so it has to end in a separator.
    if (!tempFolder.empty() && !platform::IsSeparator(tempFolder.back()))
        tempFolder += platform::HOST_SEPARATOR;
    return true;
}

// Drops only the list's own references. A thread that got a slot from MountedPack keeps it alive
// until it lets go.
void FileSystem::Shutdown()
{
    std::unique_lock guard(mountGuard);
    mounts.clear();
    mountCount = 0;
    mountCapacity = 0;
}

int FileSystem::ProbeDriver(const std::string& path)
{
    for (size_t i = 0; i < DRIVER_COUNT; ++i) {
        if (formats[i] && formats[i]->Probe(path))
            return static_cast<int>(i);
    }
    return -1;
}

LoadError FileSystem::ProbeRefusal(const std::string& path, int driver)
{
    LoadError refusal;
    if (driver < 0 || static_cast<size_t>(driver) >= DRIVER_COUNT || !formats[driver])
        return refusal;
    // The walk makes the copy of a member and offers it, as a listing inside it would.
    Walk walk;
    // The walk offers a dotted component to the formats only when a separator follows it; the
    // added one makes the last component count.
    walk.currentPath = path + '/';
    RunPathWalk(walk);
    // The message contains a member's name, so it is passed as an argument to "%s"; a percent sign
    // in the name would otherwise be read as a format directive.
    if (!walk.uncopied.empty())
        refusal.Refuse(LOAD_MISSING, "%s", walk.uncopied.c_str());
    else if (walk.currentPath == walk.refused + '/')
        formats[driver]->Probe(walk.refused, &refusal);
    return refusal;
}

// The added separator lets the walk enter a pack file named by the last component. For "a.pak"
// nothing remains after it, which is the root; for "a.pak/maps" the rest is looked up as a folder.
// A last component that is a plain member file ends with nothing entered, so the answer is false.
bool FileSystem::IsPackFolder(const std::string& path)
{
    Walk walk;
    walk.currentPath = path + '/';
    RunPathWalk(walk);
    if (walk.entered < 0)
        return false;
    std::string inner = CanonicalMemberPath(std::string_view(walk.currentPath).substr(walk.memberStart));
    PackEntry* member = nullptr;
    // The root is answered before the look-up because HoldsFolder would search for a lone
    // separator when given an empty name.
    return inner.empty() || LookUpComponent(walk.archivePath, inner, member) == Component::Folder;
}

std::string FileSystem::SpelledName(const std::string& path)
{
    std::string_view spelled;
    // Declared out here because spelled may view it until the return statement copies the name.
    std::string real;
    if (const PackEntry* entry = ResolveEntry(path)) {
        spelled = SpellingOf(*entry);
    } else {
        real = platform::HostPath(path);
        spelled = real;
    }
    size_t separator = LastSeparator(spelled);
    return std::string(separator == std::string_view::npos ? spelled : spelled.substr(separator + 1));
}

int FileSystem::DriverOfExtension(const std::string& path) const
{
    std::vector<int> drivers = DriversOfExtension(path);
    return drivers.empty() ? -1 : drivers.front();
}

std::vector<int> FileSystem::DriversOfExtension(const std::string& path) const
{
    std::vector<int> drivers;
    for (size_t i = 0; i < DRIVER_COUNT; ++i) {
        if (formats[i] && formats[i]->HasOwnExtension(path))
            drivers.push_back(static_cast<int>(i));
    }
    return drivers;
}

// Moves the slot behind the other mounted ones, keeping their order, then releases it: unmounting
// index 0 of A, B, C gives B, C and a null place. The index must be below mountCount. It takes the
// lock itself, so a caller must not hold mountGuard.
void FileSystem::Unmount(uint32_t index)
{
    std::unique_lock guard(mountGuard);
    std::rotate(mounts.begin() + index, mounts.begin() + index + 1, mounts.begin() + mountCount);
    mounts[mountCount - 1].reset();
    --mountCount;
}

// The index must lie within the capacity, since the vector is not checked; null places there give
// the shared empty slot.
const MountSlot& FileSystem::Mount(uint32_t index) const
{
    static const MountSlot unmounted;
    return mounts[index] ? *mounts[index] : unmounted;
}

std::shared_ptr<const MountSlot> FileSystem::MountedPack(const std::string& path) const
{
    std::shared_lock guard(mountGuard);
    for (uint32_t i = 0; i < mountCount; ++i) {
        // The shared pointer is copied while the lock is held, so the slot cannot be destroyed
        // between being found and being handed out.
        if (mounts[i]->path == path)
            return mounts[i];
    }
    return nullptr;
}

// On success the pack file is at index 0, whether it was mounted just now or earlier. When no
// format opens the file, the list stays as it was.
bool FileSystem::MountPackFile(const std::string& path)
{
    if (mountCapacity == 0)
        return false;
    for (uint32_t i = 0; i < mountCount; ++i) {
        if (mounts[i]->path == path) {
            // The front one, found by most look-ups, stays where it is without the lock.
            if (i > 0) {
                std::unique_lock guard(mountGuard);
                // Slots before it move back one place: with i = 2, A, B, C becomes C, A, B. The
                // list thus runs from most to least recently used, and the last slot is the one to
                // give up when room is needed.
                std::rotate(mounts.begin(), mounts.begin() + i, mounts.begin() + i + 1);
            }
            return true;
        }
    }
    // The first format in the table's order that opens the file mounts it.
    int driver = -1;
    std::unique_ptr<OpenPack> pack;
    for (size_t i = 0; i < DRIVER_COUNT && !pack; ++i) {
        if (formats[i] && (pack = formats[i]->Open(path)))
            driver = static_cast<int>(i);
    }
    if (!pack)
        return false;
    // The slot is whole before it joins the list, and never changes after.
    auto slot = std::make_shared<MountSlot>();
    slot->path = path;
    slot->driverIndex = driver;
    slot->pack = std::move(pack);
    // The pack file is mounted even when its directory breaks off early; the entries received by
    // then are kept and damage carries the warning.
    slot->pack->List([this, &slot](PackEntry&& entry) { AddEntry(*slot, std::move(entry)); }, slot->damage);
    // The map's keys and values point into this slot's name storage, so they must not outlive it,
    // and the next pack file must start with its own spellings.
    folderSpellings = {};
    // The binary searches need this order, and a MemberRef's index counts in it, so entries may
    // not be added or moved afterwards.
    SortByCanonicalName(slot->entries);
    BuildSiblingList(*slot);
    // A full list gives up its last slot first, because the rotation below needs a null place at
    // mountCount. This has to precede the guard: Unmount locks the same mutex, which cannot be
    // locked twice by one thread.
    if (mountCount == mountCapacity)
        Unmount(mountCount - 1);
    std::unique_lock guard(mountGuard);
    // Brings the null place at mountCount to the front and shifts the mounted slots back by one.
    std::rotate(mounts.begin(), mounts.begin() + mountCount, mounts.begin() + mountCount + 1);
    mounts[0] = std::move(slot);
    ++mountCount;
    return true;
}

// Names are kept as they can be written below a folder: a NUL ends a name, '..', '.' and
// empty components, roots and drive letters go. A changed name keeps what was stored,
// so that whoever writes the member can say so. Each name is kept twice, back to back:
// folded for look-ups, then as the pack file spells it, its folders spelled as by the first
// member that named them.
void FileSystem::AddEntry(MountSlot& slot, PackEntry&& entry)
{
    std::string_view stored = entry.name.View().substr(0, entry.name.View().find('\0'));
    // Folding makes separators of '|', so separators are found in the folded form.
    foldedName.assign(stored);
    FoldCanonical(foldedName);
    // A name ending in a separator names a folder, which may hold nothing; its entry is kept
    // ending in a separator, so that listings show the folder and look-ups find no file.
    bool folder = !foldedName.empty() && foldedName.back() == '\\';
    spelledName.assign(stored);
    // Works position by position, so folding must keep the length. "Maps|A" is spelled "Maps/A"
    // afterwards.
    for (size_t i = 0; i < foldedName.size(); ++i) {
        if (foldedName[i] == '\\')
            spelledName[i] = '/';
    }
    if (!IsSafeRelativePath(foldedName)) {
        bool changed = false;
        spelledName = SafeRelativePath(spelledName, &changed);
        // A member with no name left is kept under a placeholder, so that a copy of it fails;
        // a folder with no name left is no folder at all.
        if (spelledName.empty()) {
            if (folder)
                return;
            spelledName = NAMELESS_MEMBER;
            changed = true;
        }
        if (changed) {
            // Taken before the append, so it is the index of the string added next: with three
            // stored names it is 3.
            entry.storedName = static_cast<int32_t>(slot.storedNames.size());
            slot.storedNames.emplace_back(stored);
        }
        // Folded again from the cleaned spelling, so that both forms match position by position.
        foldedName = spelledName;
        FoldCanonical(foldedName);
    }
    if (folder) {
        // Both forms gain the separator together and stay equal in length.
        spelledName += '/';
        foldedName += '\\';
    }
    // Has to run while foldedName still holds the canonical form alone, before the spelling is
    // joined to it.
    size_t unspelled = SpellFolders();
    foldedName += spelledName;
    // Stored in one piece, so a canonical name of 6 characters takes positions 0 to 5 and its
    // spelling 6 to 11.
    std::string_view both = slot.names.Add(foldedName);
    std::string_view canonical = both.substr(0, spelledName.size());
    // Records the folders this member is the first to name. For "a\b\c.txt" with "a" already
    // known, the start is 2 and the separator at 3 adds "a\b". The spelling pointer leads to the
    // whole path; SpellFolders takes as many characters from it as the folder is long.
    for (size_t end = unspelled; end < canonical.size(); ++end) {
        if (canonical[end] == '\\')
            folderSpellings.emplace(canonical.substr(0, end), both.data() + canonical.size());
    }
    // The entry must refer to the stored text itself, because SpellingOf reads the bytes directly
    // behind it.
    entry.name = canonical;
    slot.entries.push_back(entry);
}

// Gives the folders of spelledName the spelling of the member that named them first; where
// the folders that no member named before begin.
size_t FileSystem::SpellFolders()
{
    std::string_view canonical = foldedName;
    // Tries the longest folder first. One hit is enough, as its recorded spelling already covers
    // its parents. The check for end > 0 keeps end - 1 from wrapping around.
    for (size_t end = canonical.rfind('\\'); end != std::string_view::npos && end > 0;
         end = canonical.rfind('\\', end - 1)) {
        auto known = folderSpellings.find(canonical.substr(0, end));
        if (known != folderSpellings.end()) {
            spelledName.replace(0, end, known->second, end);
            return end + 1;
        }
    }
    return 0;
}

// For "packs/a.v2.pak" this lists "*.pak" in "packs/" and leaves out the file itself. A name
// without a dot gets no siblings. The list is made once per mount, so files added later are not
// seen while the slot stays mounted.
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
        if (!item.isFolder && item.name != fileName)
            slot.siblings.push_back(item.name);
    }
}

// A copy is named by a hash of the outer file's canonical path and the member's path, and
// reused while the stamp beside it names the same outer file with the same size and time.
FileSystem::NestedCopy FileSystem::CopyNestedPackFile(PackEntry& entry, const std::string& canonical)
{
    std::string outer = platform::CanonicalPath(mounts[0]->path);
    platform::RealFile outerFile;
    uint64_t outerSize = outerFile.Open(outer) ? outerFile.Size() : 0;
    outerFile.Close();
    // Sixteen hexadecimal digits and the closing NUL.
    char hash[17];
    // The NUL between the two paths keeps pairs such as "ab" with "c" and "a" with "bc" from
    // hashing the same text.
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(HashOf(outer + '\0' + canonical)));
    std::string folder = tempFolder + hash;
    // For a member at the root, rfind gives npos and adding 1 wraps to 0, so the whole name is
    // taken.
    std::string name(SpellingOf(entry).substr(canonical.rfind('\\') + 1));
    std::string copyPath = folder + platform::HOST_SEPARATOR + name;
    std::string stampPath = folder + ".origin";
    // Holds both paths in full, so two members whose hashes collide are still told apart and the
    // copy is made anew.
    std::string stamp = outer + "\n" + canonical + "\n" + std::to_string(outerSize) + " " +
                        std::to_string(platform::ModificationTime(outer)) + "\n";
    if (platform::IsFile(copyPath) && SmallFileText(stampPath) == stamp)
        return {copyPath, {}};

    const std::string unwritten = "the copy of " + name + " in the temp folder cannot be written: ";
    if (!platform::CreateFolderTree(folder))
        return {{}, unwritten + std::strerror(errno)};
    // Written beside and renamed, so that a reader never sees half a copy.
    std::string partial = copyPath + ".part";
    platform::WritableFile file;
    if (!file.Create(partial))
        return {{}, unwritten + std::strerror(file.Error())};
    StreamedFile streamed = StreamEntry(*mounts[0], entry, [&file](const uint8_t* bytes, size_t count) {
        return file.Write(bytes, count);
    });
    // Close comes first in the condition so that it runs even after a refused write, and the
    // partial file is closed before it is deleted or renamed.
    bool written = file.Close() && !streamed.refused;
    std::string damage = DamageOf(streamed);
    if (!written || !damage.empty()) {
        platform::DeleteRealFile(partial);
        // Checked before the damage, because a refused write also cuts the stream short and would
        // otherwise be reported as a damaged member.
        if (!written)
            return {{}, unwritten + std::strerror(file.Error())};
        return {{}, "the copy of " + name + " in the temp folder cannot be made: " + damage};
    }
    // An outdated copy may still be mounted under this path. Left in the list, it would be found
    // by path in MountPackFile and keep serving the old member table.
    for (uint32_t i = 0; i < mountCount; ++i) {
        if (mounts[i]->path == copyPath) {
            Unmount(i);
            break;
        }
    }
    if (!platform::RenameRealFile(partial, copyPath)) {
        // Saved at once, since deleting the partial file may change errno.
        int cause = errno;
        platform::DeleteRealFile(partial);
        return {{}, unwritten + std::strerror(cause)};
    }
    // Written last: a run that ends before this leaves no matching stamp, and the copy is made
    // again. The result is not checked, as a missing stamp costs only another copy.
    platform::WriteRealFile(stampPath, stamp.data(), stamp.size());
    return {copyPath, {}};
}

// When nothing is found, a sibling may be left at index 0, so a caller that still needs the
// entered pack file there has to mount it again.
bool FileSystem::SearchSiblings(const std::string& archivePath, const std::function<bool()>& found)
{
    // Copied because each mount puts another slot at index 0 and may evict the one that owns this
    // list.
    std::vector<std::string> siblings = mounts[0]->siblings;
    size_t separator = LastSeparator(archivePath);
    std::string folder = separator == std::string::npos ? std::string() : archivePath.substr(0, separator + 1);
    for (const std::string& sibling : siblings) {
        if (MountPackFile(folder + sibling) && !mounts[0]->entries.empty() && found())
            return true;
    }
    return false;
}

// The entry belongs to the slot at index 0 on return, even when a sibling supplied it, so callers
// read it through mounts[0].
PackEntry* FileSystem::FindMember(const std::string& archivePath, const std::string& canonical)
{
    if (PackEntry* entry = FindInMount(0, canonical))
        return entry;
    PackEntry* entry = nullptr;
    SearchSiblings(archivePath, [&] { return (entry = FindInMount(0, canonical)) != nullptr; });
    return entry;
}

// The added separator keeps "ab.txt" from counting as content of "a". The search lands on the
// first name not before "a\", which is either the folder's own entry, something below it, or proof
// that neither exists.
bool FileSystem::HoldsFolder(uint32_t index, const std::string& canonical)
{
    std::string folder = canonical + '\\';
    std::vector<PackEntry>& entries = mounts[index]->entries;
    auto first = std::lower_bound(entries.begin(), entries.end(), folder,
                                  [](const PackEntry& entry, const std::string& name) { return CanonicalLess(entry.name, name); });
    return first != entries.end() && first->name.View().starts_with(folder);
}

// The entered pack file is asked before its siblings, and in each of them a folder wins over a
// member of the same name.
FileSystem::Component FileSystem::LookUpComponent(const std::string& archivePath, const std::string& canonical,
                                                  PackEntry*& member)
{
    if (HoldsFolder(0, canonical))
        return Component::Folder;
    if ((member = FindInMount(0, canonical)) != nullptr)
        return Component::Member;
    bool inFolder = false;
    bool found = SearchSiblings(archivePath, [&] {
        inFolder = HoldsFolder(0, canonical);
        return inFolder || (member = FindInMount(0, canonical)) != nullptr;
    });
    if (!found)
        return Component::Missing;
    if (!inFolder)
        return Component::Member;
    // The search left a sibling in front. The walk is still inside the entered pack file, and
    // later steps such as List read index 0 as that one.
    MountPackFile(archivePath);
    return Component::Folder;
}

// Each dotted component followed by more is offered to the formats while the walk is in
// real folders. Inside a pack file, a component is first looked up in the pack file's own
// listing: a folder is entered as a folder, a member file is copied out and offered to the
// formats, and a component that is neither ends the walk with nothing entered.
void FileSystem::RunPathWalk(Walk& walk)
{
    for (;;) {
        // Components without a dot are passed over. In "data/a.pak/x/b.pak/c.txt" the first stop
        // ends at 10, so "data/a.pak" is mounted and memberStart is 11. The next stop ends at 18
        // and looks up "x/b.pak" inside it. "c.txt" has no separator after it, so it is left for
        // the caller to resolve.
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
            std::string inner =
                CanonicalMemberPath(std::string_view(walk.currentPath).substr(walk.memberStart, end - walk.memberStart));
            PackEntry* entry = nullptr;
            Component component = LookUpComponent(walk.archivePath, inner, entry);
            if (component == Component::Folder) {
                walk.scan = end + 1;
                continue;
            }
            // Cleared until the copy is mounted, so a missing member, a failed copy or a refused
            // file all end with nothing entered.
            walk.entered = -1;
            if (component == Component::Missing)
                return;
            NestedCopy copy = CopyNestedPackFile(*entry, inner);
            if (!copy.failure.empty()) {
                walk.uncopied = std::move(copy.failure);
                return;
            }
            // The path now starts at the real copy: "data/a.pak/x/b.pak/c.txt" becomes the copy's
            // path followed by "/c.txt". The copy's path is moved from only after its length has
            // been used.
            walk.currentPath = copy.path + walk.currentPath.substr(end);
            walk.scan = copy.path.size() + 1;
            walk.archivePath = std::move(copy.path);
        }
        if (MountPackFile(walk.archivePath)) {
            walk.entered = mounts[0]->driverIndex;
            walk.memberStart = walk.scan;
        } else {
            // Not an end to the walk: a real folder such as "v1.2" is refused too, and a pack file
            // may still follow below it.
            walk.refused = walk.archivePath;
        }
    }
}

// The search gives the first name not before the wanted one, hence the test for equality. Of
// several entries with one name, the first in sorted order is returned.
PackEntry* FileSystem::FindInMount(uint32_t index, const std::string& canonical)
{
    std::vector<PackEntry>& entries = mounts[index]->entries;
    auto found = std::lower_bound(entries.begin(), entries.end(), canonical,
                                  [](const PackEntry& entry, const std::string& name) { return CanonicalLess(entry.name, name); });
    if (found == entries.end() || found->name.View() != canonical)
        return nullptr;
    return &*found;
}

// Null means either that the path stays in real folders or that the member is missing; callers
// then try the path as a real file.
PackEntry* FileSystem::ResolveEntry(const std::string& path)
{
    Walk walk;
    walk.currentPath = path;
    RunPathWalk(walk);
    if (walk.entered < 0)
        return nullptr;
    return FindMember(walk.archivePath, CanonicalMemberPath(std::string_view(walk.currentPath).substr(walk.memberStart)));
}

PackEntry* FileSystem::EntryOf(const MemberRef& member)
{
    // The order matters: mounts[0] is the right pack file only after the mount succeeds. The index
    // is checked because a file mounted again may list fewer members than before.
    if (!member || !MountPackFile(*member.pack) || member.index >= mounts[0]->entries.size())
        return nullptr;
    return &mounts[0]->entries[member.index];
}

std::optional<std::chrono::local_seconds> FileSystem::MemberTime(const MemberRef& member)
{
    PackEntry* entry = EntryOf(member);
    if (entry == nullptr)
        return std::nullopt;
    return mounts[0]->pack->Time(*entry);
}

StreamedFile FileSystem::Described(const PackEntry& entry) const
{
    return DescribedIn(*mounts[0], entry);
}

// Works on the slot it is given, not on index 0, so StreamMember can use it from other threads
// while the list changes.
StreamedFile FileSystem::DescribedIn(const MountSlot& slot, const PackEntry& entry)
{
    StreamedFile described;
    described.found = true;
    described.expected = entry.size;
    // A negative index means that the name was kept without a change to report.
    if (entry.storedName >= 0)
        described.storedName = slot.storedNames[entry.storedName];
    described.linkTarget = slot.pack->LinkTarget(entry);
    return described;
}

bool FileSystem::SpanOfEntry(const PackEntry& entry, MemberSpan& span, StreamedFile& described) const
{
    // An empty member also gives false, and described is filled in only on success.
    if (entry.size == 0 || !mounts[0]->pack->Span(entry, span))
        return false;
    described = Described(entry);
    return true;
}

StreamedFile FileSystem::StreamEntry(const MountSlot& slot, const PackEntry& entry, const ChunkSink& sink)
{
    const OpenPack& pack = *slot.pack;
    StreamedFile streamed = DescribedIn(slot, entry);
    streamed.unreadable = pack.Unreadable(entry);
    if (!streamed.unreadable.empty())
        return streamed;
    // A chunk counts as sent even when the sink refuses it; returning false then asks the driver
    // to stop.
    streamed.end = pack.Stream(entry, [&](const uint8_t* bytes, size_t count) {
        streamed.sent += count;
        streamed.refused = !sink(bytes, count);
        return !streamed.refused;
    });
    return streamed;
}

StreamedFile FileSystem::StreamMember(const MemberRef& member, const ChunkSink& sink)
{
    // A mounted pack file is read where it is in the list, which stays as it is.
    std::shared_ptr<const MountSlot> slot = member ? MountedPack(*member.pack) : nullptr;
    // Only this branch changes the mount list; a pack file found above is read through its own
    // slot.
    if (slot == nullptr) {
        const PackEntry* entry = EntryOf(member);
        return entry != nullptr ? StreamEntry(*mounts[0], *entry, sink) : StreamedFile{};
    }
    if (member.index >= slot->entries.size())
        return {};
    return StreamEntry(*slot, slot->entries[member.index], sink);
}

StreamedFile FileSystem::StreamFile(const std::string& path, const ChunkSink& sink)
{
    if (PackEntry* entry = ResolveEntry(path))
        return StreamEntry(*mounts[0], *entry, sink);
    StreamedFile streamed;
    platform::RealFile file;
    if (!file.Open(path))
        return streamed;
    streamed.found = true;
    streamed.expected = file.Size();
    streamed.end = StreamFileBytes(file, 0, streamed.expected, [&](const uint8_t* bytes, size_t count) {
        streamed.sent += count;
        streamed.refused = !sink(bytes, count);
        return !streamed.refused;
    });
    return streamed;
}

// Valid only for entries that AddEntry stored, where the spelling follows the canonical name at
// the same length.
std::string_view SpellingOf(const PackEntry& entry)
{
    std::string_view canonical = entry.name.View();
    return {canonical.data() + canonical.size(), canonical.size()};
}

// The first reason that applies wins, so corrupt data that also fell short is reported by its byte
// count. A stream stopped by its sink can look short as well; callers that may refuse should test
// refused first.
std::string DamageOf(const StreamedFile& streamed)
{
    if (!streamed.unreadable.empty())
        return streamed.unreadable;
    if (streamed.sent < streamed.expected)
        return "damaged: " + std::to_string(streamed.sent) + " of " + std::to_string(streamed.expected) + " bytes";
    if (streamed.end == StreamEnd::Mismatch)
        return "damaged: CRC mismatch";
    if (streamed.end == StreamEnd::Corrupt)
        return "damaged: the compressed data is corrupt";
    return {};
}

uint32_t FileSystem::UnobservedFileSize(const std::string& path)
{
    if (const PackEntry* entry = ResolveEntry(path))
        return entry->size;
    platform::RealFile file;
    if (!file.Open(path))
        return 0;
    // A 5 GiB file is reported as 4294967295 bytes. A result of 0 stands for an empty file as well
    // as a missing one.
    return static_cast<uint32_t>(std::min(file.Size(), LARGEST_FILE));
}

std::unique_ptr<uint8_t[]> FileSystem::UnobservedReadWholeFile(const std::string& path, uint32_t* size)
{
    // Set first, so each early return below leaves 0.
    if (size != nullptr)
        *size = 0;
    if (const PackEntry* entry = ResolveEntry(path)) {
        uint32_t expected = entry->size;
        // An empty member is an empty file, not a failed read.
        std::unique_ptr<uint8_t[]> buffer = AllocateBuffer(expected);
        if (!buffer || expected == 0)
            return buffer;
        uint32_t got = mounts[0]->pack->Read(*entry, buffer.get(), expected);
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
    std::unique_ptr<uint8_t[]> buffer = AllocateBuffer(length);
    if (!buffer)
        return nullptr;
    // A short read still returns the buffer; size tells how many bytes at its start are valid.
    uint32_t got = file.ReadAt(0, buffer.get(), length);
    if (size != nullptr)
        *size = got;
    return buffer;
}

// Reads at most maximum bytes and does not tell how many: with a maximum of 40, a real file of 100
// bytes gives its first 40 and true. An empty member counts as read.
bool FileSystem::UnobservedReadIntoBuffer(const std::string& path, uint8_t* buffer, uint32_t maximum)
{
    if (const PackEntry* entry = ResolveEntry(path))
        return entry->size == 0 || mounts[0]->pack->Read(*entry, buffer, maximum) != 0;
    platform::RealFile file;
    if (!file.Open(path))
        return false;
    // A file that gives fewer bytes than its size (it shrank, or it is no ordinary file) is not read.
    return file.ReadExact(0, buffer, static_cast<uint32_t>(std::min<uint64_t>(file.Size(), maximum)));
}

// The path goes to the platform without a walk, so members of pack files cannot be written this
// way.
bool FileSystem::WriteRealFile(const std::string& path, const uint8_t* buffer, uint32_t size)
{
    return platform::WriteRealFile(path, buffer, size);
}

FolderListing FileSystem::List(const std::string& pattern)
{
    FolderListing listing;
    size_t separator = LastSeparator(pattern);
    if (separator == std::string::npos)
        return listing;
    std::string folder = separator == 0 ? pattern.substr(0, 1) : pattern.substr(0, separator);
    // Real folders come first, so a folder with a dot in its name is listed as itself before a
    // walk would offer it to the formats.
    if (platform::IsFolder(folder)) {
        ListRealFolder(folder, std::string_view(pattern).substr(separator + 1), listing);
        return listing;
    }
    Walk walk;
    walk.currentPath = pattern;
    RunPathWalk(walk);
    if (walk.entered < 0)
        return listing;
    // One shared string serves every member reference in the listing, so each can mount the pack
    // file again later.
    listing.pack = std::make_shared<const std::string>(mounts[0]->path);
    std::string_view rest = std::string_view(walk.currentPath).substr(walk.memberStart);
    rest = rest.substr(0, rest.rfind('*'));
    std::string prefix = CanonicalMemberPath(rest);
    if (!prefix.empty() && platform::IsSeparator(rest.back()))
        prefix += '\\';
    ListPackFolder(prefix, listing);
    return listing;
}

void FileSystem::ListRealFolder(const std::string& folder, std::string_view pattern, FolderListing& listing)
{
    std::vector<platform::FolderItem> items;
    platform::ListFolder(folder, pattern, items);
    for (const platform::FolderItem& item : items) {
        // Leaves out "." and ".." along with other dotted folders; files that begin with a full
        // stop stay.
        if (item.isFolder && item.name[0] == '.')
            continue;
        uint32_t size = item.isFolder ? 0 : static_cast<uint32_t>(std::min(item.size, LARGEST_FILE));
        listing.items.push_back({item.name, item.isFolder, size, {}});
    }
}

void FileSystem::ListPackFolder(const std::string& prefix, FolderListing& listing)
{
    const std::vector<PackEntry>& entries = mounts[0]->entries;
    auto first = std::lower_bound(entries.begin(), entries.end(), prefix,
                                  [](const PackEntry& entry, const std::string& name) { return CanonicalLess(entry.name, name); });
    for (auto index = static_cast<size_t>(first - entries.begin()); index < entries.size(); ++index) {
        const PackEntry& entry = entries[index];
        // Members below the prefix form one run in the sorted table.
        if (!entry.name.View().starts_with(prefix))
            break;
        std::string_view rest = entry.name.View().substr(prefix.size());
        // The folder's own entry, such as "maps\" under the prefix "maps\", is not an item of
        // itself.
        if (rest.empty())
            continue;
        size_t separator = rest.find('\\');
        if (separator == std::string_view::npos) {
            listing.items.push_back({std::string(SpellingOf(entry).substr(prefix.size())), false, entry.size,
                                     {listing.pack, static_cast<uint32_t>(index)}});
            continue;
        }
        // Lists a subfolder once, at the first entry below it. Under "maps\", the entry
        // "maps\e1\a" has the head "maps\e1\" and adds "e1"; "maps\e1\b" follows an entry with the
        // same head and adds nothing. This relies on the sorted order keeping such entries
        // together.
        std::string_view head = entry.name.View().substr(0, prefix.size() + separator + 1);
        std::string_view previous = index > 0 ? entries[index - 1].name.View() : std::string_view();
        if (previous.substr(0, head.size()) != head)
            listing.items.push_back({std::string(SpellingOf(entry).substr(prefix.size(), separator)), true, 0, {}});
    }
}
