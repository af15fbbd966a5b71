/*
 * Turns a failure to read a path into a phrase for people, from what the file system finds there.
 * For a path that leads nowhere, a walk up its folders finds the file it goes through, and a
 * listing of that file gives the reason. Only where the listing enters no pack file are the causes
 * tested in turn: the file does not open, it is empty, or the formats refuse it.
 */
#include "vfs/pack_failure.h"

#include "platform/real_file.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"
#include "vfs/path_kind.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* UNREADABLE_REASON = "the file cannot be read";
constexpr const char* EMPTY_REASON = "the file is empty";
constexpr const char* HEADER_REASON = "its header is not one of this type (the file is damaged, cut short or of "
                                      "another kind)";
constexpr const char* DIRECTORY_REASON = "its directory cannot be read";

// The reason of a real file that cannot be opened, as the system words it.
std::string ReadFailure(const std::string& path)
{
    platform::RealFile file;
    // Cleared so that a value left by an earlier call is not taken for the cause; if it is still 0
    // after a failed Open, the reason goes without one.
    errno = 0;
    if (file.Open(path))
        return {};
    // Copied at once, since building the strings below may change errno.
    const int cause = errno;
    if (cause == 0)
        return UNREADABLE_REASON;
    return std::string(UNREADABLE_REASON) + " (" + std::strerror(cause) + ")";
}

// The mount of a pack file, or null when it is not mounted.
const MountSlot* MountOf(const FileSystem& fileSystem, const std::string& path)
{
    for (uint32_t i = 0; i < fileSystem.MountCount(); ++i) {
        const MountSlot& slot = fileSystem.Mount(i);
        if (slot.path == path)
            return &slot;
    }
    return nullptr;
}

// Why each format refuses the file: the one refusal alone, or each after its format's name.
std::string RefusalsOf(FileSystem& fileSystem, const std::string& path, const std::vector<PackType>& types)
{
    std::string reasons;
    for (const PackType& type : types) {
        // Two types named A and B give "A: r1; B: r2"; a single type gives "r1" without its name.
        LoadError refusal = fileSystem.ProbeRefusal(path, type.driver);
        std::string reason = refusal.Failed() ? refusal.text : HEADER_REASON;
        if (types.size() == 1)
            return reason;
        if (!reasons.empty())
            reasons += "; ";
        reasons += type.name.empty() ? reason : type.name + ": " + reason;
    }
    return reasons.empty() ? HEADER_REASON : reasons;
}

} // namespace

std::vector<PackType> PackTypesOfExtension(const FileSystem& fileSystem, const std::string& path)
{
    std::vector<PackType> types;
    for (int driver : fileSystem.DriversOfExtension(path))
        types.push_back({driver, {}});
    return types;
}

PackFileOutcome ListPackFile(FileSystem& fileSystem, const std::string& path, const std::vector<PackType>& types)
{
    FolderListing listing = fileSystem.List(path + "/*");
    bool listed = !listing.items.empty();
    const MountSlot* slot = listing.pack ? MountOf(fileSystem, *listing.pack) : nullptr;
    if (listed)
        return {{}, slot == nullptr ? std::string() : slot->damage.FirstWarning()};
    // The listing entered the pack file and found nothing: it opened unless its driver refused it.
    if (listing.pack) {
        if (slot == nullptr)
            return {DIRECTORY_REASON, {}};
        // With no members to show, the driver's warning counts as the failure, not as damage.
        return {slot->damage.FirstWarning(), {}};
    }
    // Tried before the size, so that a file that does not open gives the system's reason and is
    // not called empty.
    if (platform::IsFile(path)) {
        std::string unreadable = ReadFailure(path);
        if (!unreadable.empty())
            return {unreadable, {}};
    } else if (fileSystem.ResolveEntry(path) == nullptr) {
        // A pack file inside another one is read from its member.
        return {UNREADABLE_REASON, {}};
    }
    if (fileSystem.FileSize(path) == 0)
        return {EMPTY_REASON, {}};
    return {RefusalsOf(fileSystem, path, types), {}};
}

std::string FileOnTheWay(FileSystem& fileSystem, const std::string& path)
{
    // For "x.zip/sub/a.txt" this tries "x.zip/sub", then "x.zip"; the first that exists decides.
    // Stopping at 0 leaves out the root and keeps end - 1 from wrapping.
    for (size_t end = path.find_last_of("\\/"); end != std::string::npos && end > 0;
         end = path.find_last_of("\\/", end - 1)) {
        std::string way = path.substr(0, end);
        // Nested pack files are entered, so that one that lists its members ends the walk as a
        // folder, while one that does not is a File and is returned.
        PathKind kind = ClassifyPath(fileSystem, way, true);
        if (kind != PathKind::Missing)
            return kind == PathKind::File || kind == PathKind::PackFile ? way : std::string();
    }
    return {};
}

std::string UnreadableReason(FileSystem& fileSystem, const std::string& path)
{
    std::string way = FileOnTheWay(fileSystem, path);
    std::string failure = way.empty() ? std::string()
                                      : ListPackFile(fileSystem, way, PackTypesOfExtension(fileSystem, way)).failure;
    // A pack file that opened and merely lacks the member has no failure, which leaves the general
    // reason.
    return failure.empty() ? UNREADABLE_REASON : failure;
}

std::string PackFailureText(const std::string& name, const std::string& type, const std::string& reason)
{
    return name + " could not be opened as " + type + ": " + reason + ".";
}
