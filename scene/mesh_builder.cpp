/*
 * Turns plain vertex values and triangle ranges into a filled SceneMesh, and produces a cube in
 * the same plain form. BuildMesh sizes the mesh, maps both buffers, then writes the vertices and
 * indices. The subsets come last because AddRangeSubset reads the indices back from the mesh to
 * find the vertices each range uses.
 */
#include "scene/mesh_builder.h"

#include "scene/mesh_table.h"

#include <algorithm>
#include <cstring>

namespace {

struct CubeFace {
    Vector3 normal;
    Vector3 up;
};

// Each up is a unit vector at right angles to its normal, so their cross product is a unit vector
// too: (0, 0, -1) and (0, 1, 0) give right (1, 0, 0).
constexpr CubeFace CUBE_FACES[] = {
    {{0, 0, -1}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {0, 1, 0}},  {{0, 1, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, -1}},
};

// Corners of a face as seen from outside: bottom left, top left, top right, bottom right.
constexpr float CUBE_CORNERS[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
constexpr uint16_t CUBE_FACE_INDICES[6] = {0, 1, 2, 0, 2, 3};

// An element the layout lacks is skipped, so the same MeshVertex data can fill any layout.
void WriteFloats(uint8_t* vertex, const VertexLayout& layout, VertexElementBit bit, const float* values, size_t count)
{
    if (layout.Has(bit))
        std::memcpy(vertex + layout.offsets[bit], values, count * sizeof(float));
}

} // namespace

bool BuildMesh(SceneMesh& mesh, uint8_t vertexShader, std::span<const MeshVertex> vertices,
               std::span<const uint16_t> indices, std::span<const MeshRange> ranges)
{
    if (!mesh.Create(vertexShader, static_cast<uint32_t>(ranges.size()), static_cast<uint32_t>(vertices.size()),
                     static_cast<uint32_t>(indices.size())))
        return false;
    const VertexLayout& layout = *mesh.Layout();
    uint8_t* written = nullptr;
    uint16_t* indexWritten = nullptr;
    if (mesh.MapVertices(written) == 0 || mesh.MapIndices(indexWritten) == 0)
        return false;
    // The counts are read from the mesh because Create may have lowered them to its limit; the
    // buffers are only that long.
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        const MeshVertex& v = vertices[i];
        uint8_t* at = written + static_cast<size_t>(i) * mesh.stride;
        WriteFloats(at, layout, ELEMENT_POSITION, &v.position.x, 3);
        WriteFloats(at, layout, ELEMENT_NORMAL, &v.normal.x, 3);
        const float uv[2] = {v.u, v.v};
        WriteFloats(at, layout, ELEMENT_TEXCOORD0, uv, 2);
        // influenceCount is cut to the array's size, since first() must not reach past it.
        uint32_t pairs = std::min(v.influenceCount, SKIN_PAIRS_PER_VERTEX);
        if (pairs > 0)
            mesh.SetVertexInfluences(i, std::span(v.influences).first(pairs));
    }
    std::copy_n(indices.begin(), mesh.indexCount, indexWritten);
    for (const MeshRange& range : ranges)
        AddRangeSubset(mesh, range);
    return true;
}

void AddRangeSubset(SceneMesh& mesh, const MeshRange& range)
{
    std::span<const uint16_t> indices = mesh.Indices();
    uint32_t first = std::min<uint32_t>(range.firstIndex, mesh.indexCount);
    // The sum is made in 64 bits so that a huge triangleCount cannot wrap round to a small end.
    uint64_t wanted = first + uint64_t{range.triangleCount} * 3;
    uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(wanted, mesh.indexCount));
    uint32_t lowest = 0;
    uint32_t highest = 0;
    // An empty range has no smallest or largest element to dereference, so it keeps a span of 0
    // vertices.
    if (end > first) {
        auto [low, high] = std::minmax_element(indices.begin() + first, indices.begin() + end);
        lowest = *low;
        highest = *high;
    }
    // Indices 4, 5, 6, 4, 6, 7 give lowest 4 and 7 - 4 + 1 = 4 vertices. The triangle count goes
    // in uncut, as AddSubset limits it.
    mesh.AddSubset(range.material, lowest, end > first ? highest - lowest + 1 : 0, first, range.triangleCount);
}

std::vector<MeshVertex> CubeVertices(const Vector3& centre, float halfSide)
{
    std::vector<MeshVertex> vertices;
    for (const CubeFace& face : CUBE_FACES) {
        Vector3 right = Cross(face.normal, face.up);
        for (const auto& corner : CUBE_CORNERS) {
            MeshVertex v;
            // With centre 0 and half side 2, the first corner of the first face is ((0, 0, -1) -
            // (1, 0, 0) - (0, 1, 0)) * 2 = (-2, -2, -2).
            v.position = centre + (face.normal + right * corner[0] + face.up * corner[1]) * halfSide;
            v.normal = face.normal;
            v.u = corner[0] < 0 ? 0.0f : 1.0f;
            // The v coordinate grows downwards: bottom corners get 1, top corners 0.
            v.v = corner[1] < 0 ? 1.0f : 0.0f;
            vertices.push_back(v);
        }
    }
    return vertices;
}

std::vector<uint16_t> CubeIndices()
{
    std::vector<uint16_t> indices;
    for (uint16_t face = 0; face < 6; ++face) {
        // Relies on CubeVertices storing four vertices per face in face order: face 2 gives 8, 9,
        // 10, 8, 10, 11.
        for (uint16_t corner : CUBE_FACE_INDICES)
            indices.push_back(static_cast<uint16_t>(face * 4 + corner));
    }
    return indices;
}
