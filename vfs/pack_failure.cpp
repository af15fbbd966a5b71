#include "vfs/pack_failure.h"

#include "platform/real_file.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"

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
    errno = 0;
    if (file.Open(path))
        return {};
    const int cause = errno;
    if (cause == 0)
        return UNREADABLE_REASON;
    return std::string(UNREADABLE_REASON) + " (" + std::strerror(cause) + ")";
}

// Whether the pack file is mounted without an open archive: its driver refused it.
bool MountedUnopened(const FileSystem& fileSystem, const std::string& path)
{
    for (uint32_t i = 0; i < fileSystem.MountCount(); ++i) {
        const MountSlot& slot = fileSystem.Mount(i);
        if (platform::EqualsIgnoreCase(slot.path, path))
            return slot.archiveIndex < 0;
    }
    return false;
}

} // namespace

std::string PackFileFailure(FileSystem& fileSystem, const std::string& path)
{
    FindData data;
    int32_t handle = fileSystem.FindFirst(path + "/*", data);
    if (handle >= 0) {
        fileSystem.FindClose(handle, data);
        return {};
    }
    // The listing entered the pack file and found nothing: it opened unless its driver refused it.
    if (data.driver >= 0)
        return MountedUnopened(fileSystem, path) ? DIRECTORY_REASON : std::string();
    if (platform::IsFile(path)) {
        std::string unreadable = ReadFailure(path);
        if (!unreadable.empty())
            return unreadable;
    } else if (fileSystem.ResolveEntry(path) == nullptr) {
        // A pack file inside another one is read from its member.
        return UNREADABLE_REASON;
    }
    return fileSystem.FileSize(path) == 0 ? EMPTY_REASON : HEADER_REASON;
}

std::string PackFailureText(const std::string& name, const std::string& type, const std::string& reason)
{
    return name + " could not be opened as " + type + ": " + reason + ".";
}
