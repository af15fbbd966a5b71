#pragma once

#include "scene/mesh_builder.h"

#include <cstdint>
#include <span>
#include <vector>

struct SceneMesh;

// One part of a mesh too large for the renderer: the whole mesh's vertices it holds (in their
// order there) and its triangles and ranges in its own vertex numbers.
struct MeshPiece {
    std::vector<uint32_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<MeshRange> ranges;
};

// Cuts the triangles of a mesh of vertexCount vertices (indices in 32-bit vertex numbers, drawn
// in ranges) into pieces of at most SceneMesh::MESH_COUNT_LIMIT indices, and so of at most as
// many vertices. The triangles keep their order: a piece takes them as they come until the
// next would pass the limit, so a range may continue in the next piece. A vertex used by
// several pieces is in each.
// Triangles naming a vertex past vertexCount, and range parts past the indices, are left out;
// a range without triangles stays as an empty range of the piece it falls in.
std::vector<MeshPiece> CutMesh(uint32_t vertexCount, std::span<const uint32_t> indices,
                               std::span<const MeshRange> ranges);

// Creates the mesh for the vertex shader and fills it with a piece: the vertex bytes of its
// vertices, taken from those of the whole mesh (stride bytes each), its indices and one subset
// per range. False when the mesh cannot be created.
bool BuildMeshPiece(SceneMesh& mesh, uint8_t vertexShader, std::span<const uint8_t> wholeVertices,
                    const MeshPiece& piece);
