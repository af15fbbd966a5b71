#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Bloodlines .dx80.vtx companions of MDL models: per mesh, strip groups whose index lists,
// read as triangle lists, name entries of a vertex table.

constexpr uint8_t VTX_SHORT_VERTEX_TABLE = 0x10; // strip-group flag: 2-byte vertex-table entries

// One strip group whose header and whole index list lie inside the file.
struct VtxStripGroup {
    uint8_t flags = 0;
    uint32_t indexCount = 0;
    uint64_t indexList = 0;   // file offset of the uint16 indices
    int64_t vertexTable = 0;  // file offset; entries are checked one by one
};

struct VtxMesh {
    std::vector<VtxStripGroup> stripGroups;
};

// The meshes in file order, as far as their headers lie inside the file; a strip group whose
// header lies outside ends its mesh, one whose index list does is left out.
std::vector<VtxMesh> ReadVtxMeshes(std::span<const uint8_t> vtx);

// The number within its MDL mesh of the vertex that index j of the group names; false when
// the index or its vertex-table entry lies outside the file.
bool VtxVertexNumber(std::span<const uint8_t> vtx, const VtxStripGroup& group, uint32_t j, uint32_t& number);
