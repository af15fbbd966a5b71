/*
 * Wraps the POSIX calls for reading, writing, listing and renaming files and folders. Paths that
 * are read go through HostPath, while paths that are created, replaced or removed go through
 * HostSpelling, so a write goes to exactly the name given. RealFile and WritableFile each own one
 * descriptor, with -1 meaning none, and a move hands it over. The WriteRealFile overloads all end
 * in the one that takes a callback, which runs Create, the writes and Close in that order and
 * reports success only when each of them succeeded.
 */
#include "platform/real_file.h"

#include "platform/real_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// Whether a folder lies at exactly this host spelling.
bool IsFolderSpelled(const std::string& host)
{
    struct stat info;
    return ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

RealFile::RealFile(RealFile&& other) noexcept : descriptor(other.descriptor)
{
    // The source is left at -1 so that its destructor does not close the same descriptor a second
    // time.
    other.descriptor = -1;
}

RealFile& RealFile::operator=(RealFile&& other) noexcept
{
    if (this != &other) {
        // The old descriptor is closed first, since overwriting it would leak it; the self check
        // keeps a self-move from closing the very file it should keep.
        Close();
        descriptor = other.descriptor;
        other.descriptor = -1;
    }
    return *this;
}

RealFile::~RealFile()
{
    Close();
}

bool RealFile::Open(std::string_view path)
{
    Close();
    std::string host = HostPath(path);
    descriptor = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info;
    // open with O_RDONLY succeeds on a folder too, so the type is checked here. Asking the
    // descriptor rather than the path means the answer is about the file that was really opened.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return false;
    }
    return true;
}

void RealFile::Close()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

uint64_t RealFile::Size() const
{
    struct stat info;
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// pread takes its own offset and leaves the descriptor's position alone, so reads may come in any
// order. A short read is continued: for a count of 100, a first read of 60 is followed by one of
// 40 at offset + 60.
uint32_t RealFile::ReadAt(uint64_t offset, void* buffer, uint32_t count) const
{
    if (descriptor < 0)
        return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t got = ::pread(descriptor, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

bool RealFile::ReadExact(uint64_t offset, void* buffer, uint32_t count) const
{
    return ReadAt(offset, buffer, count) == count;
}

bool ListFolder(std::string_view folder, std::string_view pattern, std::vector<FolderItem>& items)
{
    items.clear();
    std::string host = HostPath(folder);
    // An empty path lists the current folder, but host itself stays empty so that the names
    // appended to it below remain relative.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(host.empty() ? "." : host.c_str()), ::closedir);
    if (!listing)
        return false;
    if (!host.empty() && host.back() != HOST_SEPARATOR)
        host += HOST_SEPARATOR;
    while (const dirent* entry = ::readdir(listing.get())) {
        std::string_view name = entry->d_name;
        if (!MatchWildcard(pattern, name))
            continue;
        struct stat info;
        // stat follows links, so a link is listed as the thing it points to, and a dangling one is
        // left out.
        if (::stat((host + entry->d_name).c_str(), &info) != 0)
            continue;
        FolderItem item;
        item.name = entry->d_name;
        item.isFolder = S_ISDIR(info.st_mode);
        item.size = item.isFolder ? 0 : static_cast<uint64_t>(info.st_size);
        items.push_back(std::move(item));
    }
    // Sorted as the listings of the games' own platform come, so sibling order is stable.
    std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) {
        return LessIgnoreCase(a.name, b.name);
    });
    return true;
}

bool IsFolder(std::string_view path)
{
    return IsFolderSpelled(HostPath(path));
}

bool IsFile(std::string_view path)
{
    struct stat info;
    return ::stat(HostPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFileSpelled(std::string_view path)
{
    struct stat info;
    return ::stat(HostSpelling(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int64_t ModificationTime(std::string_view path)
{
    struct stat info;
    if (::stat(HostPath(path).c_str(), &info) != 0)
        return 0;
    // For example, 2 seconds and 5 nanoseconds give 2000000005, so a plain comparison puts two
    // times in order.
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

WritableFile::WritableFile(WritableFile&& other) noexcept
    : descriptor(other.descriptor), failed(other.failed), error(other.error)
{
    other.descriptor = -1;
}

WritableFile& WritableFile::operator=(WritableFile&& other) noexcept
{
    if (this != &other) {
        Close();
        descriptor = other.descriptor;
        failed = other.failed;
        error = other.error;
        other.descriptor = -1;
    }
    return *this;
}

WritableFile::~WritableFile()
{
    Close();
}

bool WritableFile::Create(std::string_view path)
{
    Close();
    failed = false;
    descriptor = ::open(HostSpelling(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    error = descriptor < 0 ? errno : 0;
    return descriptor >= 0;
}

// Once a write has failed the file stays failed and later calls write nothing, so a caller may
// make several writes and check only the last result or Close.
bool WritableFile::Write(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (descriptor >= 0 && !failed && done < size) {
        ssize_t put = ::write(descriptor, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            failed = true;
            // A write of nothing says no more than that the device took nothing.
            error = put < 0 ? errno : ENOSPC;
        } else {
            done += static_cast<size_t>(put);
        }
    }
    return descriptor >= 0 && !failed;
}

bool WritableFile::Close()
{
    if (descriptor < 0)
        return false;
    bool closed = ::close(descriptor) == 0;
    // An earlier write error is kept, because it is the first cause.
    if (!closed && !failed)
        error = errno;
    descriptor = -1;
    return closed && !failed;
}

bool WriteRealFile(std::string_view path, const void* data, size_t size)
{
    std::string reason;
    return WriteRealFile(path, data, size, reason);
}

bool WriteRealFile(std::string_view path, const void* data, size_t size, std::string& reason)
{
    return WriteRealFile(path, [data, size](WritableFile& file) { return file.Write(data, size); }, reason);
}

bool WriteRealFile(std::string_view path, const FileWrite& write, std::string& reason)
{
    WritableFile file;
    bool written = file.Create(path) && write(file);
    // Close runs even when the writing failed, and before Error is read, since some write errors
    // show only on closing.
    if (file.Close() && written)
        return true;
    reason = std::strerror(file.Error());
    return false;
}

bool DeleteRealFile(std::string_view path)
{
    return ::unlink(HostSpelling(path).c_str()) == 0;
}

bool RenameRealFile(std::string_view from, std::string_view to)
{
    return std::rename(HostSpelling(from).c_str(), HostSpelling(to).c_str()) == 0;
}

std::string CanonicalPath(std::string_view path)
{
    std::string host = HostPath(path);
    std::unique_ptr<char, void (*)(void*)> resolved(::realpath(host.c_str(), nullptr), std::free);
    return resolved ? std::string(resolved.get()) : host;
}

bool CreateFolder(std::string_view path)
{
    std::string host = HostSpelling(path);
    // A folder that is already there counts as success, but a file of that name does not.
    return ::mkdir(host.c_str(), 0755) == 0 || (errno == EEXIST && IsFolderSpelled(host));
}

bool CreateFolderTree(std::string_view path)
{
    std::string host = HostSpelling(path);
    // Starting at 1 skips a leading separator, whose prefix would be empty. For /a/b the loop
    // makes /a and the last line makes /a/b.
    for (size_t i = 1; i < host.size(); ++i) {
        if (host[i] == HOST_SEPARATOR && !IsFolderSpelled(host.substr(0, i)) && !CreateFolder(host.substr(0, i)))
            return false;
    }
    return CreateFolder(host);
}

} // namespace platform
