/*
 * Rebuilds the normals inside interleaved vertex data: they are zeroed, each triangle with valid
 * indices adds its face normal to its three corners, and the sums are normalized. Smoothing
 * follows shared indices, so vertices duplicated at one position keep separate normals.
 */
#include "render/smooth_normals.h"

#include "render/matrix.h"
#include "render/mesh_table.h"

#include <cstring>

namespace {

// Copies bytes because the stride and offsets need not leave the element aligned for a Vector3.
Vector3 Read(const uint8_t* at)
{
    Vector3 v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

void Write(uint8_t* at, const Vector3& v)
{
    std::memcpy(at, &v, sizeof(v));
}

}

void ComputeSmoothNormals(const VertexLayout& layout, uint8_t* vertices, uint32_t vertexCount,
                          std::span<const uint16_t> indices)
{
    if (!layout.Has(ELEMENT_POSITION) || !layout.Has(ELEMENT_NORMAL))
        return;
    const size_t stride = layout.stride;
    uint8_t* positions = vertices + layout.offsets[ELEMENT_POSITION];
    uint8_t* normals = vertices + layout.offsets[ELEMENT_NORMAL];
    for (uint32_t v = 0; v < vertexCount; ++v)
        Write(normals + v * stride, {});
    // Indices left over after the last whole triangle are ignored: with 7 indices, t takes 0 and
    // 3.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t i0 = indices[t];
        uint32_t i1 = indices[t + 1];
        uint32_t i2 = indices[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        Vector3 p0 = Read(positions + i0 * stride);
        // Normalizing here gives a large and a small triangle the same weight in the sum.
        Vector3 face = Normalize(Cross(Read(positions + i1 * stride) - p0, Read(positions + i2 * stride) - p0));
        for (uint32_t i : {i0, i1, i2})
            Write(normals + i * stride, Read(normals + i * stride) + face);
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
        Write(normals + v * stride, Normalize(Read(normals + v * stride)));
}

void RenderMesh::ComputeNormals()
{
    uint8_t* vertices = nullptr;
    uint16_t* indices = nullptr;
    // The layout is tested first, so nothing is mapped without one.
    if (layout == nullptr || MapVertices(vertices) == 0 || MapIndices(indices) == 0)
        return;
    ComputeSmoothNormals(*layout, vertices, vertexCount, {indices, indexCount});
}
