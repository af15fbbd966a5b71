/*
 * Builds the top entries of the tree: the root folder, the home folder, then mounted volumes of
 * the user. Volumes are chosen by file system type or by mount place, and the type also picks the
 * icon. The mounts are read anew on each call, so a later call sees volumes mounted since.
 */
#include "app/tree_roots.h"

#include "app/image_lists.h"

#include <QDir>
#include <QStorageInfo>

#include <array>
#include <string_view>

namespace {

// Where desktops mount the volumes a user plugs in or connects.
constexpr std::array<std::string_view, 3> VOLUME_FOLDERS = {"/media/", "/mnt/", "/run/media/"};
constexpr std::array<std::string_view, 2> OPTICAL_TYPES = {"iso9660", "udf"};
constexpr std::array<std::string_view, 6> NETWORK_TYPES = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs"};

template <size_t N>
bool IsOneOf(std::string_view value, const std::array<std::string_view, N>& values)
{
    for (std::string_view candidate : values) {
        if (value == candidate)
            return true;
    }
    return false;
}

bool IsUserVolume(std::string_view path, std::string_view type)
{
    // A network volume counts wherever it is mounted, a local one only below a volume folder.
    if (IsOneOf(type, NETWORK_TYPES))
        return true;
    for (std::string_view folder : VOLUME_FOLDERS) {
        // Something must follow the folder: "/media/disk" passes, "/media/" does not.
        if (path.size() > folder.size() && path.substr(0, folder.size()) == folder)
            return true;
    }
    return false;
}

int VolumeImage(std::string_view type)
{
    if (IsOneOf(type, OPTICAL_TYPES))
        return TREE_IMAGE_OPTICAL_DRIVE;
    if (IsOneOf(type, NETWORK_TYPES))
        return TREE_IMAGE_NETWORK_DRIVE;
    return TREE_IMAGE_FIXED_DRIVE;
}

} // namespace

std::vector<TreeRoot> TreeRoots()
{
    std::vector<TreeRoot> roots = {{"/", "File System", TREE_IMAGE_FIXED_DRIVE, false}};
    QString home = QDir::homePath();
    // A home of "/" would repeat the first entry.
    if (!home.isEmpty() && home != QLatin1String("/"))
        roots.push_back({QDir::cleanPath(home).toStdString(), "Home", TREE_IMAGE_FOLDER, true});
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        std::string path = QDir::cleanPath(volume.rootPath()).toStdString();
        std::string type = volume.fileSystemType().toStdString();
        // Local volumes mounted elsewhere, such as "/boot", are passed over here, and so is "/",
        // which is in the list already.
        if (!volume.isValid() || !volume.isReady() || !IsUserVolume(path, type))
            continue;
        roots.push_back({path, volume.displayName().toStdString(), VolumeImage(type), false});
    }
    return roots;
}

std::string TreeRootText(const TreeRoot& root)
{
    return "(" + root.path + ") " + root.label;
}
