#pragma once

#include "scene/matrix.h"
#include "scene/skinning.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct SceneMesh;

// One vertex given as plain values; BuildMesh writes the elements the mesh's layout has.
struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    float u = 0.0f;
    float v = 0.0f;
    std::array<BoneInfluence, SKIN_PAIRS_PER_VERTEX> influences = {};
    uint32_t influenceCount = 0;
};

// Triangles firstIndex / 3 .. firstIndex / 3 + triangleCount - 1, drawn with one material.
struct MeshRange {
    int32_t material = 0;
    uint32_t firstIndex = 0;
    uint32_t triangleCount = 0;
};

// Creates the mesh for the vertex shader and fills it: the layout's position, normal and first
// texture coordinate, the influences of skinned layouts, the indices and one subset per range
// (its vertex span taken from the indices it draws). False when the mesh cannot be created.
bool BuildMesh(SceneMesh& mesh, uint8_t vertexShader, std::span<const MeshVertex> vertices,
               std::span<const uint16_t> indices, std::span<const MeshRange> ranges);

// Adds a subset of the range's triangles, as far as the mesh's indices hold them, spanning the
// vertices those triangles use.
void AddRangeSubset(SceneMesh& mesh, const MeshRange& range);

// A cube of the given half side around centre: 24 vertices with face normals and texture
// coordinates, and 36 indices, clockwise seen from outside (the front faces of the renderer).
std::vector<MeshVertex> CubeVertices(const Vector3& centre, float halfSide);
std::vector<uint16_t> CubeIndices();
