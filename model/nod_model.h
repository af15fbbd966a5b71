#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class MeshWriter;

constexpr uint32_t NOD_NAME_SIZE = 32;

// The tables of a Redemption NOD file (version 7) where they lie in its bytes. The declared
// counts place the tables one after another; each count here is cut to the whole records that
// lie inside the file, so a damaged file yields fewer records, never a read past its end.
struct NodFile {
    const uint8_t* bytes = nullptr;
    uint32_t materialCount = 0;
    uint32_t boneCount = 0;
    uint32_t vertexCount = 0;
    uint32_t vertexStride = 0;
    uint32_t triangleCount = 0;
    uint32_t groupCount = 0;
    uint64_t namesOffset = 0;
    uint64_t bonesOffset = 0;
    uint64_t verticesOffset = 0;
    uint64_t trianglesOffset = 0;
    uint64_t groupsOffset = 0;

    // The group's material name (at most 32 characters, not terminated), or null when its
    // index lies outside the name table.
    const char* GroupName(uint32_t group) const;
    uint16_t GroupTriangles(uint32_t group) const;
    uint16_t GroupVertices(uint32_t group) const;
    // The parent of a bone; false for a bone outside the bone table.
    bool BoneParent(uint32_t bone, uint8_t& parent) const;
};

// One distinct material name of the groups, in order of first use.
struct NodMaterial {
    int32_t material = 0; // in the MaterialTable; 0 is the default material
    char name[NOD_NAME_SIZE + 1] = {};
    uint32_t groupCount = 0;
};

// False for fewer than 8 bytes or a version other than 7.
bool ReadNodFile(const uint8_t* bytes, uint32_t size, NodFile& file);

// One skinned mesh (each vertex bound to its bone and that bone's parent) in a model named
// "Redemption" without a skeleton, on the context's stores. The model index or -1. Each
// material that is not found is a warning.
int32_t LoadNodModel(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                     LoadError& error);
// The folders below which the materials of the model at modelPath are searched, in order: the
// model's game folder (NodGameFolder in model/map_roots.h), then the front mount path, each
// once; without either, the current folder (one empty root).
std::vector<std::string> NodMaterialRoots(const LoadContext& context, std::string_view modelPath);
// The groups' distinct names (compared ignoring case), each with its material found below the
// roots.
std::vector<NodMaterial> CollectNodMaterials(const LoadContext& context, const NodFile& file,
                                             std::span<const std::string> roots, LoadError& error);
// fileName: the material's name with ".tga". The material of the first folder, root by root,
// that holds a NAM or a Targa file of that name; 0 when none does.
int32_t FindNodMaterial(const LoadContext& context, std::span<const std::string> roots, const char* fileName,
                        LoadError& error);
// A material from a NAM file on disk whose texture is searched below the roots, or -1, with the
// reason, when it cannot be read, names no texture or no folder holds the texture. Each keyword
// that is not known is a warning.
int32_t LoadNamMaterial(const LoadContext& context, std::span<const std::string> roots, const char* path,
                        LoadError& error);
// Writes the vertices in the renderer's axes, the triangles of each material's groups and one
// subset per material. False when the mesh is not writable.
bool BuildNodMesh(const NodFile& file, MeshWriter& mesh, std::span<const NodMaterial> materials);
