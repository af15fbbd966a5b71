/*
 * Passes each size query or read to its Unobserved counterpart, then tells the observer, if one is
 * set, the path and outcome.
 */
#include "vfs/file_system.h"

ReadObserver FileSystem::SetReadObserver(ReadObserver observer)
{
    // After the swap the parameter holds the previous observer, so the caller can restore it
    // later.
    std::swap(readObserver, observer);
    return observer;
}

uint32_t FileSystem::FileSize(const std::string& path)
{
    uint32_t size = UnobservedFileSize(path);
    if (readObserver)
        readObserver(path, size != 0);
    return size;
}

std::unique_ptr<uint8_t[]> FileSystem::ReadWholeFile(const std::string& path, uint32_t* size)
{
    std::unique_ptr<uint8_t[]> bytes = UnobservedReadWholeFile(path, size);
    if (readObserver)
        readObserver(path, bytes != nullptr);
    return bytes;
}

bool FileSystem::ReadIntoBuffer(const std::string& path, uint8_t* buffer, uint32_t maximum)
{
    bool read = UnobservedReadIntoBuffer(path, buffer, maximum);
    if (readObserver)
        readObserver(path, read);
    return read;
}
