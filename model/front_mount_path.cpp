/*
 * Gives the path of mount slot 0, or an empty string.
 */
#include "model/front_mount_path.h"

#include "vfs/file_system.h"

std::string FrontMountPath(const FileSystem* fileSystem)
{
    if (fileSystem == nullptr || fileSystem->MountCount() == 0)
        return {};
    return fileSystem->Mount(0).path;
}
