#include "model/assimp_file_system.h"

#include "model/quiet_probe.h"
#include "vfs/file_system.h"

#include <assimp/MemoryIOWrapper.h>

#include <cstring>
#include <memory>
#include <strings.h>

// Importers probe many names a file might have, by asking and by opening.
bool AssimpFileSystem::Exists(const char* path) const
{
    return path != nullptr && (IsModel(path) || ExistsQuietly(fileSystem, path));
}

Assimp::IOStream* AssimpFileSystem::Open(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr || std::strpbrk(mode, "wa+") != nullptr || !Exists(path))
        return nullptr;
    if (IsModel(path))
        return new Assimp::MemoryIOStream(modelBytes, modelSize, false);
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(path, &size);
    if (!bytes)
        return nullptr;
    // The stream owns the buffer from here on.
    return new Assimp::MemoryIOStream(bytes.release(), size, true);
}

void AssimpFileSystem::Close(Assimp::IOStream* stream)
{
    delete stream;
}

bool AssimpFileSystem::ComparePaths(const char* one, const char* second) const
{
    return strcasecmp(one, second) == 0;
}
