/*
 * Connects FUSE's callbacks to a read-only MountTree, which is passed along as the mount's private
 * data. Open allocates an OpenedFile and keeps its address in the file handle, Read uses it, and
 * Release deletes it. Success is 0 or a byte count; the errors made here are negative errno
 * values, as FUSE expects.
 */
#include "cli/mount_operations.h"

#include "cli/mount_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr mode_t MOUNT_FOLDER_MODE = S_IFDIR | 0555;
constexpr mode_t MOUNT_FILE_MODE = S_IFREG | 0444;
constexpr blkcnt_t STAT_BLOCK_SIZE = 512;

// Usable only within a callback, as FUSE's context belongs to the request being served.
MountTree& Tree()
{
    return *static_cast<MountTree*>(fuse_get_context()->private_data);
}

OpenedFile& Opened(const fuse_file_info* info)
{
    return *reinterpret_cast<OpenedFile*>(static_cast<uintptr_t>(info->fh));
}

void* Init(fuse_conn_info*, fuse_config* config)
{
    // Nothing in the tree ever changes: pages read once stay good for every later open.
    config->kernel_cache = 1;
    // FUSE takes the value returned here as the new private data, so the tree must be handed back
    // or Tree() would lose it.
    return fuse_get_context()->private_data;
}

void Fill(const MountAttributes& attributes, struct stat& status)
{
    status = {};
    status.st_mode = attributes.folder ? MOUNT_FOLDER_MODE : MOUNT_FILE_MODE;
    status.st_nlink = attributes.folder ? 2 : 1;
    status.st_uid = ::getuid();
    status.st_gid = ::getgid();
    status.st_size = attributes.folder ? 0 : static_cast<off_t>(attributes.size);
    // Rounded up to whole blocks: 513 bytes give (513 + 511) / 512 = 2 blocks, and 0 bytes give 0.
    status.st_blocks = static_cast<blkcnt_t>((attributes.size + STAT_BLOCK_SIZE - 1) / STAT_BLOCK_SIZE);
    status.st_mtim = attributes.time;
    status.st_ctim = attributes.time;
    status.st_atim = attributes.time;
}

int GetAttributes(const char* path, struct stat* status, fuse_file_info*)
{
    MountAttributes attributes;
    int result = Tree().Attributes(path, attributes);
    if (result == 0)
        Fill(attributes, *status);
    return result;
}

int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t filler, off_t, fuse_file_info*, fuse_readdir_flags)
{
    std::vector<std::string> names;
    int result = Tree().List(path, names);
    if (result != 0)
        return result;
    // The 0 given as each entry's offset tells FUSE to collect the whole listing in one call,
    // which is why this function ignores the offset it is asked for.
    filler(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    filler(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    for (const std::string& name : names)
        filler(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int Open(const char* path, fuse_file_info* info)
{
    if ((info->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    // The pointer owns the object until the tree has opened the file: on failure it is freed here,
    // and on success ownership passes to the file handle.
    auto opened = std::make_unique<OpenedFile>();
    int result = Tree().Open(path, *opened);
    if (result == 0)
        info->fh = reinterpret_cast<uintptr_t>(opened.release());
    return result;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    OpenedFile& opened = Opened(info);
    // The count is returned as an int, so the request is capped at the largest int.
    auto count = static_cast<uint32_t>(std::min<size_t>(size, std::numeric_limits<int>::max()));
    auto* bytes = reinterpret_cast<uint8_t*>(buffer);
    // No member means a file on disk, read directly; a pack member goes through its reader, which
    // can report damage.
    if (opened.member == nullptr)
        return static_cast<int>(opened.real.ReadAt(static_cast<uint64_t>(offset), bytes, count));
    OffsetRead read = opened.member->reader.Read(static_cast<uint64_t>(offset), bytes, count);
    if (!read.damaged)
        return static_cast<int>(read.count);
    // A short read would reach the reader padded with zeros: the whole request fails.
    Tree().TellDamage(*opened.member, read.damage);
    return -EIO;
}

int Release(const char*, fuse_file_info* info)
{
    // FUSE calls this once for each successful open, after the last descriptor is closed, so no
    // read can still use the object.
    delete &Opened(info);
    return 0;
}

} // namespace

const fuse_operations& MountOperations()
{
    // Built once and static, so the reference stays valid for the whole run. Callbacks not set
    // here stay null, which tells FUSE that the mount does not provide them.
    static const fuse_operations operations = [] {
        fuse_operations made{};
        made.init = Init;
        made.getattr = GetAttributes;
        made.readdir = ReadFolder;
        made.open = Open;
        made.read = Read;
        made.release = Release;
        return made;
    }();
    return operations;
}
