/*
 * Takes the read observer off the FileSystem for one size query, then restores it.
 */
#include "model/quiet_probe.h"

#include "vfs/file_system.h"

bool ExistsQuietly(FileSystem& fileSystem, const std::string& path)
{
    ReadObserver observer = fileSystem.SetReadObserver(nullptr);
    // An empty file counts as absent.
    bool exists = fileSystem.FileSize(path) > 0;
    fileSystem.SetReadObserver(std::move(observer));
    return exists;
}
