/*
 * Holds meshes in a table of fixed size and draws them subset by subset, each subset with its own
 * material. A mesh is first created, then written through its mapped pointers and given subsets.
 * Draw unlocks what the device will read and checks the indices before sending anything. With
 * bones it draws from a second vertex buffer that is skinned afresh on each call, so the original
 * vertices stay in their rest pose. Mapping indices or adding a subset makes the next draw repeat
 * the index check.
 */
#include "render/mesh_table.h"

#include "render/material_table.h"
#include "render/shader_registry.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

RenderMesh::RenderMesh(gpu::Device& device, ShaderRegistry& shaders, MaterialTable& materials)
    : device(device), shaders(shaders), materials(materials)
{
}

RenderMesh::~RenderMesh() = default;

bool RenderMesh::Create(uint8_t vertexShader, uint32_t subsetCapacityWanted, uint32_t vertexCountWanted,
                        uint32_t indexCountWanted)
{
    // Dropping the old contents first lets Create be called again on a mesh in use, and leaves the
    // counts at 0 if a later step fails.
    Release();
    shader = vertexShader;
    layout = shaders.LayoutOf(vertexShader);
    subsetCapacity = static_cast<uint8_t>(std::min(subsetCapacityWanted, SUBSET_LIMIT));
    subsets = std::make_unique<Subset[]>(subsetCapacity);
    if (layout == nullptr)
        return false;
    stride = layout->stride;
    uint32_t vertices = std::min(vertexCountWanted, MESH_COUNT_LIMIT);
    uint32_t indices = std::min(indexCountWanted, MESH_COUNT_LIMIT);
    vertexBuffer = gpu::VertexBuffer::Create(static_cast<size_t>(vertices) * stride);
    if (vertexBuffer)
        indexBuffer = gpu::IndexBuffer::Create(static_cast<size_t>(indices) * INDEX_SIZE);
    // Covers failure of either buffer, as the index buffer is not attempted without a vertex
    // buffer. A mesh thus ends up with both or neither.
    if (!indexBuffer) {
        vertexBuffer.reset();
        return false;
    }
    vertexCount = static_cast<uint16_t>(vertices);
    indexCount = static_cast<uint16_t>(indices);
    // Zero filling gives defined values to elements and indices that the caller never writes.
    std::memset(vertexBuffer->Lock(), 0, vertexBuffer->Size());
    std::memset(indexBuffer->Lock(), 0, indexBuffer->Size());
    return true;
}

const Subset* RenderMesh::AddSubset(int32_t material, uint32_t firstVertex, uint32_t vertexCountUsed,
                                    uint32_t firstIndex, uint32_t triangleCount)
{
    if (subsetCount >= subsetCapacity)
        return nullptr;
    Subset& subset = subsets[subsetCount++];
    subset.material = material;
    // The start is clamped before the count, so the subtraction cannot go below zero. With 100
    // vertices, a start of 90 and a count of 20 are stored as 90 and 10.
    subset.firstVertex = std::min<uint32_t>(firstVertex, vertexCount);
    subset.vertexCount = std::min<uint32_t>(vertexCountUsed, vertexCount - subset.firstVertex);
    subset.firstIndex = std::min<uint32_t>(firstIndex, indexCount);
    // With 36 indices and a start of 30, at most (36 - 30) / 3 = 2 triangles are kept.
    // CheckSubsetIndices relies on this limit when it cuts its span.
    subset.triangleCount = std::min<uint32_t>(triangleCount, (indexCount - subset.firstIndex) / 3);
    subsetsChecked = false;
    return &subset;
}

uint8_t RenderMesh::MapVertices(uint8_t*& vertices)
{
    vertices = nullptr;
    if (!vertexBuffer)
        return 0;
    // The buffer is locked once and the pointer reused until it is unmapped, so repeated calls
    // return the same address. The returned stride doubles as success; 0 means there is no buffer.
    if (mappedVertices == nullptr)
        mappedVertices = vertexBuffer->Lock();
    vertices = mappedVertices;
    return stride;
}

uint8_t RenderMesh::MapIndices(uint16_t*& indices)
{
    indices = nullptr;
    if (!indexBuffer)
        return 0;
    if (mappedIndices == nullptr)
        mappedIndices = reinterpret_cast<uint16_t*>(indexBuffer->Lock());
    // The caller may write any index through this pointer, so an earlier check no longer counts.
    subsetsChecked = false;
    indices = mappedIndices;
    return indexSize;
}

std::span<const uint8_t> RenderMesh::VertexBytes() const
{
    if (!vertexBuffer)
        return {};
    return {vertexBuffer->Data(), static_cast<size_t>(vertexCount) * stride};
}

std::span<const uint16_t> RenderMesh::Indices() const
{
    if (!indexBuffer)
        return {};
    return {reinterpret_cast<const uint16_t*>(indexBuffer->Data()), indexCount};
}

bool RenderMesh::HasFloatPosition() const
{
    return layout != nullptr && layout->Has(ELEMENT_POSITION);
}

// Call this only when HasFloatPosition is true: the layout is used without a null check.
Vector3 RenderMesh::PositionOf(const uint8_t* vertex) const
{
    return ReadFloat3(vertex + layout->offsets[ELEMENT_POSITION]);
}

void RenderMesh::ComputeBounds()
{
    if (!HasFloatPosition() || !vertexBuffer)
        return;
    // The box starts inside out so that the first vertex replaces both corners. A mesh without
    // vertices keeps the inverted box.
    boxMinimum = {FLT_MAX, FLT_MAX, FLT_MAX};
    boxMaximum = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    std::span<const uint8_t> bytes = VertexBytes();
    for (uint32_t v = 0; v < vertexCount; ++v) {
        Vector3 p = PositionOf(bytes.data() + static_cast<size_t>(v) * stride);
        boxMinimum = Minimum(boxMinimum, p);
        boxMaximum = Maximum(boxMaximum, p);
    }
}

Sphere RenderMesh::BoundingSphere() const
{
    // A negative radius marks that there is no sphere, which a real radius could not express.
    if (!HasFloatPosition() || !vertexBuffer)
        return {{}, -FLT_MAX};
    std::vector<Vector3> positions(vertexCount);
    std::span<const uint8_t> bytes = VertexBytes();
    for (uint32_t v = 0; v < vertexCount; ++v)
        positions[v] = PositionOf(bytes.data() + static_cast<size_t>(v) * stride);
    return EnclosingSphere(positions);
}

void RenderMesh::Transform(const Matrix43& m)
{
    uint8_t* vertices = nullptr;
    // The layout is tested first, so a mesh without a usable position is not left locked for
    // nothing.
    if (!HasFloatPosition() || MapVertices(vertices) == 0)
        return;
    boxMinimum = TransformPoint(boxMinimum, m);
    boxMaximum = TransformPoint(boxMaximum, m);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        uint8_t* at = vertices + static_cast<size_t>(v) * stride + layout->offsets[ELEMENT_POSITION];
        WriteFloat3(at, TransformPoint(ReadFloat3(at), m));
    }
}

void RenderMesh::Unmap()
{
    // The pointer doubles as the record of the lock, so calling Unmap twice unlocks once.
    if (mappedVertices != nullptr) {
        vertexBuffer->Unlock();
        mappedVertices = nullptr;
    }
    if (mappedIndices != nullptr) {
        indexBuffer->Unlock();
        mappedIndices = nullptr;
    }
}

void RenderMesh::CheckSubsetIndices()
{
    if (subsetsChecked)
        return;
    std::span<const uint16_t> indices = Indices();
    subsetInRange.assign(subsetCount, true);
    for (uint32_t s = 0; s < subsetCount; ++s) {
        const Subset& subset = subsets[s];
        std::span<const uint16_t> drawn = indices.subspan(subset.firstIndex, subset.triangleCount * 3);
        // One bad index rejects the whole subset: with 24 vertices, 23 is the highest index
        // allowed.
        subsetInRange[s] = std::all_of(drawn.begin(), drawn.end(), [this](uint16_t i) { return i < vertexCount; });
    }
    subsetsChecked = true;
}

void RenderMesh::DrawSubsets(gpu::VertexBuffer& buffer, bool allPasses, uint32_t pass)
{
    CheckSubsetIndices();
    shaders.Bind(shader);
    device.SetStreamSource(0, &buffer, 0, stride);
    device.SetIndices(indexBuffer.get());
    for (uint32_t s = 0; s < subsetCount; ++s) {
        const Subset& subset = subsets[s];
        if (!allPasses) {
            const Material* material = materials.Get(subset.material);
            bool blends = material != nullptr && (material->flags & MAT_ALPHA_BLEND) != 0;
            // Pass 1 takes the subsets whose material blends and any other pass takes the rest. A
            // material index out of range counts as not blending.
            if (blends != (pass == 1))
                continue;
        }
        // A subset naming a vertex the mesh does not have is not drawn.
        if (!subsetInRange[s] || subset.triangleCount == 0)
            continue;
        materials.Apply(subset.material);
        device.DrawIndexedPrimitive(gpu::PT_TRIANGLELIST, 0, subset.firstVertex, subset.vertexCount, subset.firstIndex,
                                    subset.triangleCount);
    }
}

void RenderMesh::Draw(std::span<const Matrix43> bones, uint32_t pass)
{
    if (!vertexBuffer || !indexBuffer)
        return;
    // The layout needs no null check here, because buffers exist only after Create has found one.
    bool skinned = !bones.empty() && layout->Has(ELEMENT_BLEND_INDICES) && layout->Has(ELEMENT_BLEND_WEIGHTS);
    if (!skinned) {
        Unmap();
        DrawSubsets(*vertexBuffer, false, pass);
        return;
    }
    // Only the indices are unlocked on this path. The device reads the skinned copy, so the source
    // vertices may stay mapped for the caller.
    if (mappedIndices != nullptr) {
        indexBuffer->Unlock();
        mappedIndices = nullptr;
    }
    // The copy is made at the first skinned draw and then reused. Release drops it, so a mesh
    // created again with another size gets a fitting one.
    if (!skinnedBuffer)
        skinnedBuffer = gpu::VertexBuffer::Create(vertexBuffer->Size());
    if (!skinnedBuffer)
        return;
    SkinVertices(*layout, vertexBuffer->Data(), skinnedBuffer->Lock(), vertexCount, bones);
    skinnedBuffer->Unlock();
    // With bones the pass filter is off, so one call draws both blending and other subsets,
    // whatever pass it was given.
    DrawSubsets(*skinnedBuffer, true, pass);
}

void RenderMesh::Release()
{
    vertexBuffer.reset();
    indexBuffer.reset();
    skinnedBuffer.reset();
    // These pointed into the buffers just given up, so they are cleared rather than unlocked.
    mappedVertices = nullptr;
    mappedIndices = nullptr;
    subsets.reset();
    subsetCapacity = 0;
    subsetCount = 0;
    subsetInRange.clear();
    subsetsChecked = false;
    vertexCount = 0;
    indexCount = 0;
    stride = 0;
    layout = nullptr;
    shader = SHADER_NONE;
}

MeshTable::MeshTable(gpu::Device& device, ShaderRegistry& shaders, MaterialTable& materials)
    : device(device), shaders(shaders), materials(materials)
{
}

bool MeshTable::Init(uint32_t capacity)
{
    Shutdown();
    slots.resize(std::min(capacity, MESH_TABLE_CAPACITY));
    return true;
}

int32_t MeshTable::Allocate()
{
    // The variable nextFree is the lowest empty slot, or the table size when it is full, so no
    // search is needed here.
    if (nextFree >= slots.size())
        return -1;
    uint32_t index = nextFree;
    slots[index] = std::make_unique<RenderMesh>(device, shaders, materials);
    // With slots 0 to 2 used out of 4, freeing 1 sets nextFree to 1. The next Allocate returns 1,
    // then steps over 2 and stops at 3.
    while (nextFree < slots.size() && slots[nextFree])
        ++nextFree;
    return static_cast<int32_t>(index);
}

void MeshTable::Free(int32_t index)
{
    // An empty slot or bad index is ignored, so freeing twice does nothing. Pointers from Get to a
    // freed mesh become invalid.
    if (Get(index) == nullptr)
        return;
    slots[index]->Release();
    slots[index].reset();
    nextFree = std::min(nextFree, static_cast<uint32_t>(index));
}

void MeshTable::Clear()
{
    // Slots are emptied but kept, so the table can be filled again from index 0 without Init.
    for (uint32_t i = 0; i < slots.size(); ++i)
        Free(static_cast<int32_t>(i));
}

void MeshTable::Shutdown()
{
    Clear();
    // Without slots Allocate returns -1 until Init sizes the table again.
    slots.clear();
    nextFree = 0;
}

RenderMesh* MeshTable::Get(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= slots.size())
        return nullptr;
    return slots[index].get();
}

const RenderMesh* MeshTable::Get(int32_t index) const
{
    // Casting const away is acceptable because the other overload changes nothing.
    return const_cast<MeshTable*>(this)->Get(index);
}
