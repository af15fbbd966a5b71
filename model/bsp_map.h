#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"

#include <cstdint>
#include <span>
#include <string>

// The versions of the map header that the loader builds.
enum class BspVersion : uint8_t {
    Unknown,
    V17,   // Bloodlines
    V20,
    V20_4, // low half 20, high half 4
};

// "VBSP" and an accepted version, from the first 8 bytes of a map or its .blm header.
BspVersion DetectBspVersion(const uint8_t* bytes, uint32_t size);
// "17", "20" or "20.4"; "unknown" otherwise.
const char* BspVersionName(BspVersion version);

// Builds the map whose lumps lie below the front mount path (the mounted .bsp) into one model of
// the context's stores: the world mesh with one subset per material, and the entity models and
// (version 17) the static props as scene instances. A map below a "maps" folder sets the
// context's map roots (model/map_roots.h) to its pak lump and the game's pack001.vpk. name is
// the .blm member, bytes its header. The model index, or -1 for a header of another kind, a
// missing geometry lump or a full table. Each material, entity or prop that does not load is a
// warning.
int32_t LoadBspMap(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                   LoadError& error);

// The lump files of a map's world geometry, as read from the mounted .bsp.
struct BspLumps {
    BspVersion version = BspVersion::Unknown;
    std::span<const uint8_t> vertices;
    std::span<const uint8_t> edges;
    std::span<const uint8_t> surfaceEdges;
    std::span<const uint8_t> faces;
    std::span<const uint8_t> textureInfo;
    std::span<const uint8_t> textureData;
    std::span<const uint8_t> textureStringTable;
    std::span<const uint8_t> textureStrings;
    std::span<const uint8_t> models;
};

// Builds the faces of the map's model 0 into meshes of the model, one subset per material
// (materials[k] is the renderer material of texture string k). A mesh holds at most 65535
// vertices and indices, so a large map continues in further meshes of row 0. The number of
// meshes attached.
uint32_t BuildMapMesh(Scene& stores, const BspLumps& lumps, int32_t model, std::span<const int32_t> materials);

// What `vaultpeek-cli info` tells of a map, read from its lumps without building it.
struct BspMapSummary {
    BspVersion version = BspVersion::Unknown;
    uint32_t faces = 0;     // faces of the world model that are drawn
    uint32_t materials = 0; // texture strings
    uint32_t props = 0;     // static props (version 17)
    uint32_t entities = 0;  // blocks of the entity lump
};

// The summary of a map, given as its .bsp file or the .blm header inside it; false, with the
// reason, for other names and for a header that is not an accepted map's.
bool ReadBspMapSummary(const LoadContext& context, const std::string& mapPath, BspMapSummary& summary,
                       LoadError& error);
