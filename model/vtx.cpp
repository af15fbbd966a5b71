/*
 * Reads strip groups out of a VTX file held in memory and resolves their indices to vertex
 * numbers. ReadVtxMeshes walks from file header to mesh headers to group headers and keeps file
 * offsets rather than copies, so VtxVertexNumber needs the same bytes again. Offsets are signed
 * 64-bit sums, checked against the file before they are used to read.
 */
#include "model/vtx.h"

#include "model/record_fields.h"

namespace {

constexpr uint64_t VTX_MESH_COUNT = 52;
constexpr uint64_t VTX_MESH_OFFSET = 56;
constexpr uint64_t VTX_MESH_BASE = 52; // mesh-header offsets count from here
constexpr uint64_t VTX_HEADER_SIZE = 60;
constexpr uint64_t VTX_MESH_HEADER_SIZE = 8;
constexpr uint64_t VTX_MESH_GROUP_COUNT = 0;
constexpr uint64_t VTX_MESH_GROUP_OFFSET = 4;
constexpr uint64_t VTX_GROUP_SIZE = 20;
constexpr uint64_t VTX_GROUP_INDEX_COUNT = 2;
constexpr uint64_t VTX_GROUP_FLAGS = 6;
constexpr uint64_t VTX_GROUP_TABLE_OFFSET = 8;
constexpr uint64_t VTX_GROUP_INDEX_OFFSET = 12;
constexpr uint64_t VTX_LONG_ENTRY_SIZE = 12;
constexpr uint64_t VTX_LONG_ENTRY_NUMBER = 10;
constexpr uint64_t VTX_SHORT_ENTRY_SIZE = 2;

} // namespace

std::vector<VtxMesh> ReadVtxMeshes(std::span<const uint8_t> vtx)
{
    std::vector<VtxMesh> meshes;
    if (vtx.size() < VTX_HEADER_SIZE)
        return meshes;
    uint32_t meshCount = ReadU32(&vtx[VTX_MESH_COUNT]);
    // A stored offset of 8 gives 52 + 8 = 60, the first byte after the header.
    int64_t headers = static_cast<int64_t>(VTX_MESH_BASE) + ReadI32(&vtx[VTX_MESH_OFFSET]);
    for (uint32_t k = 0; k < meshCount; ++k) {
        int64_t header = headers + static_cast<int64_t>(k * VTX_MESH_HEADER_SIZE);
        // Also bounds the loop when the count is larger than the file can hold.
        if (!Inside(vtx, header, VTX_MESH_HEADER_SIZE))
            break;
        VtxMesh& mesh = meshes.emplace_back();
        uint16_t groupCount = ReadU16(&vtx[header + VTX_MESH_GROUP_COUNT]);
        // Counted from this mesh's own header, as the offsets below are from their group's.
        int64_t groups = header + ReadI32(&vtx[header + VTX_MESH_GROUP_OFFSET]);
        for (uint32_t g = 0; g < groupCount; ++g) {
            int64_t at = groups + static_cast<int64_t>(g * VTX_GROUP_SIZE);
            if (!Inside(vtx, at, VTX_GROUP_SIZE))
                break;
            VtxStripGroup group;
            group.indexCount = ReadU16(&vtx[at + VTX_GROUP_INDEX_COUNT]);
            group.flags = vtx[at + VTX_GROUP_FLAGS];
            group.vertexTable = at + ReadI32(&vtx[at + VTX_GROUP_TABLE_OFFSET]);
            int64_t indexList = at + ReadI32(&vtx[at + VTX_GROUP_INDEX_OFFSET]);
            // Two bytes per index. The next group's header does not depend on this list, so the
            // walk goes on.
            if (!Inside(vtx, indexList, uint64_t{group.indexCount} * 2))
                continue;
            group.indexList = static_cast<uint64_t>(indexList);
            mesh.stripGroups.push_back(group);
        }
    }
    return meshes;
}

bool VtxVertexNumber(std::span<const uint8_t> vtx, const VtxStripGroup& group, uint32_t j, uint32_t& number)
{
    if (j >= group.indexCount)
        return false;
    // Needs no check of its own: ReadVtxMeshes kept the group only with its whole index list
    // inside the file.
    uint16_t entry = ReadU16(&vtx[group.indexList + uint64_t{j} * 2]);
    bool shortTable = (group.flags & VTX_SHORT_VERTEX_TABLE) != 0;
    uint64_t entrySize = shortTable ? VTX_SHORT_ENTRY_SIZE : VTX_LONG_ENTRY_SIZE;
    // For entry 5 the number lies 5 * 12 + 10 = 70 bytes into a long table, or 5 * 2 = 10 bytes
    // into a short one.
    int64_t field = group.vertexTable + static_cast<int64_t>(entry * entrySize) +
                    static_cast<int64_t>(shortTable ? 0 : VTX_LONG_ENTRY_NUMBER);
    if (!Inside(vtx, field, 2))
        return false;
    number = ReadU16(&vtx[field]);
    return true;
}
