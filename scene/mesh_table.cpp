/*
 * Holds vertex and index bytes with their subsets, and a table that owns such meshes by slot
 * index. Create fixes the sizes, the Map methods give write access, and AddSubset describes what
 * to draw; Create, mapping and adding a subset all raise the revision. MeshTable hands out the
 * lowest free slot and passes its shader table on by reference, so that table must outlive the
 * meshes.
 */
#include "scene/mesh_table.h"


#include <algorithm>
#include <cfloat>

SceneMesh::SceneMesh(const ShaderTable& shaders) : shaders(shaders)
{
}

SceneMesh::~SceneMesh() = default;

bool SceneMesh::Create(uint8_t vertexShader, uint32_t subsetCapacityWanted, uint32_t vertexCountWanted,
                        uint32_t indexCountWanted)
{
    // Old contents go first, so a Create that fails leaves no earlier bytes behind.
    Release();
    shader = vertexShader;
    layout = shaders.LayoutOf(vertexShader);
    // The limit of 255 makes the count fit in 8 bits; the vertex and index limits below do the
    // same for 16 bits.
    subsetCapacity = static_cast<uint8_t>(std::min(subsetCapacityWanted, SUBSET_LIMIT));
    subsets = std::make_unique<Subset[]>(subsetCapacity);
    if (layout == nullptr)
        return false;
    stride = layout->stride;
    uint32_t vertices = std::min(vertexCountWanted, MESH_COUNT_LIMIT);
    uint32_t indices = std::min(indexCountWanted, MESH_COUNT_LIMIT);
    if (vertices == 0 || indices == 0 || stride == 0)
        return false;
    vertexData.assign(static_cast<size_t>(vertices) * stride, 0);
    indexData.assign(indices, 0);
    vertexCount = static_cast<uint16_t>(vertices);
    indexCount = static_cast<uint16_t>(indices);
    return true;
}

const Subset* SceneMesh::AddSubset(int32_t material, uint32_t firstVertex, uint32_t vertexCountUsed,
                                    uint32_t firstIndex, uint32_t triangleCount)
{
    // The array never grows after Create, so returned pointers stay valid until Release.
    if (subsetCount >= subsetCapacity)
        return nullptr;
    Subset& subset = subsets[subsetCount++];
    subset.material = material;
    subset.firstVertex = std::min<uint32_t>(firstVertex, vertexCount);
    // Each length is cut against the start already limited above, so the subtraction cannot go
    // below zero.
    subset.vertexCount = std::min<uint32_t>(vertexCountUsed, vertexCount - subset.firstVertex);
    subset.firstIndex = std::min<uint32_t>(firstIndex, indexCount);
    // Only whole triangles count: with 100 indices and firstIndex 90, at most 10 / 3 = 3 remain.
    subset.triangleCount = std::min<uint32_t>(triangleCount, (indexCount - subset.firstIndex) / 3);
    ++revision;
    return &subset;
}

uint8_t SceneMesh::MapVertices(uint8_t*& vertices)
{
    vertices = nullptr;
    if (vertexData.empty())
        return 0;
    mappedVertices = vertexData.data();
    // Raised when the buffer is handed out, because later writes through the raw pointer go
    // unnoticed.
    ++revision;
    vertices = mappedVertices;
    return stride;
}

uint8_t SceneMesh::MapIndices(uint16_t*& indices)
{
    indices = nullptr;
    if (indexData.empty())
        return 0;
    mappedIndices = indexData.data();
    ++revision;
    indices = mappedIndices;
    return indexSize;
}

std::span<const uint8_t> SceneMesh::VertexBytes() const
{
    return vertexData;
}

std::span<const uint16_t> SceneMesh::Indices() const
{
    return indexData;
}

bool SceneMesh::HasFloatPosition() const
{
    return layout != nullptr && layout->Has(ELEMENT_POSITION);
}

// Callers check HasFloatPosition first; the layout is used here without a test.
Vector3 SceneMesh::PositionOf(const uint8_t* vertex) const
{
    return ReadFloat3(vertex + layout->offsets[ELEMENT_POSITION]);
}

void SceneMesh::ComputeBounds()
{
    if (!HasFloatPosition() || vertexData.empty())
        return;
    // Starting from reversed extremes lets the first vertex replace both corners.
    boxMinimum = {FLT_MAX, FLT_MAX, FLT_MAX};
    boxMaximum = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::span<const uint8_t> bytes = VertexBytes();
    for (uint32_t v = 0; v < vertexCount; ++v) {
        Vector3 p = PositionOf(bytes.data() + static_cast<size_t>(v) * stride);
        boxMinimum = Minimum(boxMinimum, p);
        boxMaximum = Maximum(boxMaximum, p);
    }
}

Sphere SceneMesh::BoundingSphere() const
{
    // Model::SphereComputed reads this radius as a sphere not yet computed.
    if (!HasFloatPosition() || vertexData.empty())
        return {{}, -FLT_MAX};
    std::vector<Vector3> positions(vertexCount);
    std::span<const uint8_t> bytes = VertexBytes();
    for (uint32_t v = 0; v < vertexCount; ++v)
        positions[v] = PositionOf(bytes.data() + static_cast<size_t>(v) * stride);
    return EnclosingSphere(positions);
}

void SceneMesh::Transform(const Matrix43& m)
{
    uint8_t* vertices = nullptr;
    // The position test comes before the mapping, so a mesh that cannot be moved keeps its
    // revision.
    if (!HasFloatPosition() || MapVertices(vertices) == 0)
        return;
    boxMinimum = TransformPoint(boxMinimum, m);
    boxMaximum = TransformPoint(boxMaximum, m);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        uint8_t* at = vertices + static_cast<size_t>(v) * stride + layout->offsets[ELEMENT_POSITION];
        WriteFloat3(at, TransformPoint(ReadFloat3(at), m));
    }
}

void SceneMesh::Unmap()
{
    mappedVertices = nullptr;
    mappedIndices = nullptr;
}

void SceneMesh::Release()
{
    vertexData = {};
    indexData = {};
    deviceCopy.reset();
    mappedVertices = nullptr;
    mappedIndices = nullptr;
    subsets.reset();
    subsetCapacity = 0;
    subsetCount = 0;
    // Counted on, not reset, so that a copy of the earlier contents does not match a mesh created
    // anew.
    ++revision;
    vertexCount = 0;
    indexCount = 0;
    stride = 0;
    layout = nullptr;
    shader = SHADER_NONE;
}

MeshTable::MeshTable(const ShaderTable& shaders) : shaders(shaders)
{
}

bool MeshTable::Init(uint32_t capacity)
{
    // Drops the present meshes and resets nextFree, so that every slot starts empty.
    Shutdown();
    slots.resize(std::min(capacity, MESH_TABLE_CAPACITY));
    return true;
}

int32_t MeshTable::Allocate()
{
    if (nextFree >= slots.size())
        return -1;
    uint32_t index = nextFree;
    slots[index] = std::make_unique<SceneMesh>(shaders);
    // Keeps nextFree at the lowest empty slot, or at the slot count when full. If slots 0 to 2 are
    // taken and 1 is freed, the next call returns 1 and moves on to 3.
    while (nextFree < slots.size() && slots[nextFree])
        ++nextFree;
    return static_cast<int32_t>(index);
}

void MeshTable::Free(int32_t index)
{
    // Also makes freeing an empty slot or a bad index harmless.
    if (Get(index) == nullptr)
        return;
    slots[index]->Release();
    slots[index].reset();
    nextFree = std::min(nextFree, static_cast<uint32_t>(index));
}

void MeshTable::Clear()
{
    // The slots themselves remain, so Allocate works again at once; after Shutdown it returns -1
    // until Init.
    for (uint32_t i = 0; i < slots.size(); ++i)
        Free(static_cast<int32_t>(i));
}

void MeshTable::Shutdown()
{
    Clear();
    slots.clear();
    nextFree = 0;
}

SceneMesh* MeshTable::Get(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= slots.size())
        return nullptr;
    return slots[index].get();
}

const SceneMesh* MeshTable::Get(int32_t index) const
{
    // The cast only shares the lookup, which changes nothing in the table.
    return const_cast<MeshTable*>(this)->Get(index);
}
