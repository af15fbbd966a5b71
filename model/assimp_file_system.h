#pragma once

#include <assimp/IOSystem.hpp>

#include <cstdint>
#include <string>

class FileSystem;

// Assimp's file access over the FileSystem: a model inside a pack file finds its companions
// (.mtl, .skin, .shader, textures) in the same pack file and its siblings. Every file Assimp
// reads is seen by the FileSystem's read observer, like any loader's; the names it only asks
// about, or fails to open, are not. The model's own file, already read, is served from its
// bytes.
class AssimpFileSystem final : public Assimp::IOSystem {
public:
    AssimpFileSystem(FileSystem& fileSystem, std::string modelName, const uint8_t* modelBytes, uint32_t modelSize)
        : fileSystem(fileSystem), modelName(std::move(modelName)), modelBytes(modelBytes), modelSize(modelSize)
    {
    }

    bool Exists(const char* path) const override;
    char getOsSeparator() const override { return '/'; }
    // Read-only: a mode that writes opens nothing.
    Assimp::IOStream* Open(const char* path, const char* mode) override;
    void Close(Assimp::IOStream* stream) override;
    // Names compare without regard to case, as the FileSystem looks them up.
    bool ComparePaths(const char* one, const char* second) const override;

private:
    bool IsModel(const char* path) const { return modelBytes != nullptr && modelName == path; }

    FileSystem& fileSystem;
    std::string modelName;
    const uint8_t* modelBytes;
    uint32_t modelSize;
};
