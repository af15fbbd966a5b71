#pragma once

#include "scene/bounding_sphere.h"
#include "scene/matrix.h"
#include "scene/shader_table.h"
#include "scene/skinning.h"
#include "scene/vertex_layout.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A range of triangles drawn with one material.
struct Subset {
    int32_t material = 0;
    uint32_t firstVertex = 0; // the lowest vertex index used
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t triangleCount = 0;
};

// What the renderer keeps of a mesh to draw it (its device's buffers). The renderer makes and
// reads it; the mesh only drops it with its bytes.
class MeshDeviceCopy {
public:
    virtual ~MeshDeviceCopy() = default;
};

// Vertex and 16-bit index bytes cut into subsets. The bytes are the truth: the renderer takes
// a copy when the mesh is drawn after it was written.
struct SceneMesh {
    static constexpr uint32_t MESH_COUNT_LIMIT = 65535;
    static constexpr uint32_t SUBSET_LIMIT = 255;
    static constexpr uint8_t INDEX_SIZE = 2;

    explicit SceneMesh(const ShaderTable& shaders);
    ~SceneMesh();
    SceneMesh(const SceneMesh&) = delete;
    SceneMesh& operator=(const SceneMesh&) = delete;

    // Counts above 65535 keep 65535, subsets above 255 keep 255. False when the shader has no
    // layout or either count is 0.
    bool Create(uint8_t vertexShader, uint32_t subsetCapacityWanted, uint32_t vertexCountWanted,
                uint32_t indexCountWanted);
    // Ranges reaching past the buffers are cut to them. Null when the mesh is full.
    const Subset* AddSubset(int32_t material, uint32_t firstVertex, uint32_t vertexCountUsed, uint32_t firstIndex,
                            uint32_t triangleCount);
    // The stride (0 on failure) and the whole buffer, mapped until the mesh is drawn.
    uint8_t MapVertices(uint8_t*& vertices);
    // The index size (0 on failure) and the whole buffer, mapped until the mesh is drawn.
    uint8_t MapIndices(uint16_t*& indices);
    // Ends the writes through the mapped buffers, as drawing the mesh does.
    void Unmap();
    // At most four pairs are kept, heaviest first; the weight of the others goes to the lightest.
    // Pairs with a bone index above 255 cannot be stored and are left out.
    void SetVertexInfluences(uint32_t vertex, std::span<const BoneInfluence> pairs);
    void ComputeNormals();
    void ComputeBounds();
    // Centre (0, 0, 0) and radius -FLT_MAX without float positions.
    Sphere BoundingSphere() const;
    // Moves the positions and the box; normals stay (callers scale uniformly and translate).
    void Transform(const Matrix43& m);
    void Release();

    const VertexLayout* Layout() const { return layout; }
    // The vertex bytes as loaded (vertexCount x stride), empty before Create.
    std::span<const uint8_t> VertexBytes() const;
    std::span<const uint16_t> Indices() const;
    std::span<const Subset> Subsets() const { return {subsets.get(), subsetCount}; }
    // Calls f(position, bone, weight) for every pair of every vertex whose weight byte is not 0.
    template <typename F>
    void ForEachInfluence(F f) const;
    // Grows with every change of the bytes, the subsets or the layout, so that a copy made of
    // them can tell that it is old.
    uint32_t Revision() const { return revision; }

    uint8_t shader = SHADER_NONE;
    Vector3 boxMinimum;
    Vector3 boxMaximum;
    uint16_t vertexCount = 0;
    uint16_t indexCount = 0;
    std::vector<uint8_t> vertexData;
    std::vector<uint16_t> indexData;
    uint8_t stride = 0;
    uint8_t indexSize = INDEX_SIZE;
    uint8_t* mappedVertices = nullptr;
    uint16_t* mappedIndices = nullptr;
    std::unique_ptr<Subset[]> subsets;
    uint8_t subsetCapacity = 0;
    uint8_t subsetCount = 0;
    std::unique_ptr<MeshDeviceCopy> deviceCopy;

private:
    bool HasFloatPosition() const;
    Vector3 PositionOf(const uint8_t* vertex) const;

    const ShaderTable& shaders;
    const VertexLayout* layout = nullptr;
    uint32_t revision = 0;
};

// 256 slots of meshes and a hint at the next free one.
class MeshTable {
public:
    static constexpr uint32_t MESH_TABLE_CAPACITY = 256;

    explicit MeshTable(const ShaderTable& shaders);

    bool Init(uint32_t capacity);
    // A new empty mesh's index, or -1 when every slot is taken.
    int32_t Allocate();
    void Free(int32_t index);
    void Clear();
    void Shutdown();
    // Null for an empty slot or an index out of range.
    SceneMesh* Get(int32_t index);
    const SceneMesh* Get(int32_t index) const;
    uint32_t Capacity() const { return static_cast<uint32_t>(slots.size()); }

private:
    const ShaderTable& shaders;
    std::vector<std::unique_ptr<SceneMesh>> slots;
    uint32_t nextFree = 0;
};

template <typename F>
void SceneMesh::ForEachInfluence(F f) const
{
    if (layout == nullptr || !HasFloatPosition() || !layout->Has(ELEMENT_BLEND_INDICES)
        || !layout->Has(ELEMENT_BLEND_WEIGHTS))
        return;
    std::span<const uint8_t> bytes = VertexBytes();
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint8_t* vertex = bytes.data() + static_cast<size_t>(v) * stride;
        Vector3 position = PositionOf(vertex);
        for (uint32_t k = 0; k < 4; ++k) {
            uint8_t weight = vertex[layout->offsets[ELEMENT_BLEND_WEIGHTS] + k];
            if (weight != 0)
                f(position, vertex[layout->offsets[ELEMENT_BLEND_INDICES] + k], static_cast<float>(weight) / 255.0f);
        }
    }
}
