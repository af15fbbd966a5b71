/*
 * Rebuilds vertex normals from triangle geometry in three passes: clear, accumulate, normalise.
 * The normals in the vertex buffer serve as the running sums, so no extra memory is needed. One
 * template serves both index widths, and SceneMesh::ComputeNormals runs it on mapped buffers with
 * 16-bit indices.
 */
#include "scene/smooth_normals.h"

#include "scene/mesh_table.h"

namespace {

template <typename Index>
void SmoothNormals(const VertexLayout& layout, uint8_t* vertices, uint32_t vertexCount, std::span<const Index> indices)
{
    if (!layout.Has(ELEMENT_POSITION) || !layout.Has(ELEMENT_NORMAL))
        return;
    const size_t stride = layout.stride;
    uint8_t* positions = vertices + layout.offsets[ELEMENT_POSITION];
    uint8_t* normals = vertices + layout.offsets[ELEMENT_NORMAL];
    // The old normals must go first, or they would be added into the new sums.
    for (uint32_t v = 0; v < vertexCount; ++v)
        WriteFloat3(normals + v * stride, {});
    // An incomplete last triple is ignored: 7 indices give triangles at 0 and 3.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t i0 = indices[t];
        uint32_t i1 = indices[t + 1];
        uint32_t i2 = indices[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        Vector3 p0 = ReadFloat3(positions + i0 * stride);
        Vector3 p1 = ReadFloat3(positions + i1 * stride);
        Vector3 p2 = ReadFloat3(positions + i2 * stride);
        // Unit length before adding makes a large triangle count no more than a small one; the
        // winding order decides which way the normal points.
        Vector3 face = Normalize(Cross(p1 - p0, p2 - p0));
        for (uint32_t i : {i0, i1, i2})
            WriteFloat3(normals + i * stride, ReadFloat3(normals + i * stride) + face);
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
        WriteFloat3(normals + v * stride, Normalize(ReadFloat3(normals + v * stride)));
}

} // namespace

void ComputeSmoothNormals(const VertexLayout& layout, uint8_t* vertices, uint32_t vertexCount,
                          std::span<const uint16_t> indices)
{
    SmoothNormals(layout, vertices, vertexCount, indices);
}

void ComputeSmoothNormals(const VertexLayout& layout, uint8_t* vertices, uint32_t vertexCount,
                          std::span<const uint32_t> indices)
{
    SmoothNormals(layout, vertices, vertexCount, indices);
}

void SceneMesh::ComputeNormals()
{
    uint8_t* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (layout == nullptr || MapVertices(vertices) == 0 || MapIndices(indices) == 0)
        return;
    ComputeSmoothNormals(*layout, vertices, vertexCount, {indices, indexCount});
}
