#include "model/hand_over.h"

#include <cstring>

int32_t ClaimModel(Scene& stores, const char* name, int32_t skeleton, uint32_t rowCapacity)
{
    int32_t index = stores.models.Claim();
    Model* model = stores.models.Get(index);
    if (model == nullptr)
        return -1;
    model->Init(name, rowCapacity, 1, skeleton);
    ++stores.models.nextIndex;
    return index;
}

MeshWriter::MeshWriter(Scene& rendererStores, const char* vertexShader, uint32_t vertexCountWanted,
                       uint32_t indexCountWanted, uint32_t subsetCount, uint32_t neededElements)
    : stores(rendererStores)
{
    meshIndex = stores.meshes.Allocate();
    mesh = stores.meshes.Get(meshIndex);
    if (mesh == nullptr)
        return;
    uint8_t shader = stores.shaders.Find(vertexShader, SHADER_VERTEX_BASE);
    if (!mesh->Create(shader, subsetCount, vertexCountWanted, indexCountWanted))
        return;
    layout = mesh->Layout();
    for (uint32_t bit = 0; bit < ELEMENT_BIT_COUNT; ++bit) {
        if ((neededElements & (1u << bit)) != 0 && !layout->Has(static_cast<VertexElementBit>(bit)))
            return;
    }
    uint8_t* mappedVertices = nullptr;
    uint16_t* mappedIndices = nullptr;
    stride = mesh->MapVertices(mappedVertices);
    if (stride == 0 || mesh->MapIndices(mappedIndices) == 0)
        return;
    vertices = mappedVertices;
    indices = mappedIndices;
    vertexCount = mesh->vertexCount;
    indexCount = mesh->indexCount;
}

void MeshWriter::SetBytes(uint32_t vertex, VertexElementBit element, const void* bytes, size_t count)
{
    if (!Writable() || vertex >= vertexCount || !layout->Has(element))
        return;
    std::memcpy(vertices + static_cast<size_t>(vertex) * stride + layout->offsets[element], bytes, count);
}

void MeshWriter::SetPosition(uint32_t vertex, const Vector3& position)
{
    const float components[3] = {position.x, position.y, position.z};
    SetBytes(vertex, ELEMENT_POSITION, components, sizeof(components));
}

void MeshWriter::SetNormal(uint32_t vertex, const Vector3& normal)
{
    const float components[3] = {normal.x, normal.y, normal.z};
    SetBytes(vertex, ELEMENT_NORMAL, components, sizeof(components));
}

void MeshWriter::SetTexCoord(uint32_t vertex, float u, float v)
{
    const float components[2] = {u, v};
    SetBytes(vertex, ELEMENT_TEXCOORD0, components, sizeof(components));
}

void MeshWriter::SetBlendBytes(uint32_t vertex, const uint8_t (&boneIndices)[4], const uint8_t (&weights)[4])
{
    SetBytes(vertex, ELEMENT_BLEND_INDICES, boneIndices, sizeof(boneIndices));
    SetBytes(vertex, ELEMENT_BLEND_WEIGHTS, weights, sizeof(weights));
}

void MeshWriter::SetColour(uint32_t vertex, uint32_t colour)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                              static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
    SetBytes(vertex, ELEMENT_COLOUR, bytes, sizeof(bytes));
}

void MeshWriter::SetIndex(uint32_t position, uint16_t vertex)
{
    if (Writable() && position < indexCount)
        indices[position] = vertex;
}

void MeshWriter::SetInfluences(uint32_t vertex, std::span<const BoneInfluence> pairs)
{
    if (Writable() && vertex < vertexCount)
        mesh->SetVertexInfluences(vertex, pairs);
}

void MeshWriter::AddSubset(int32_t material, uint32_t firstVertex, uint32_t vertexSpan, uint32_t firstIndex,
                           uint32_t triangleCount)
{
    if (Writable())
        mesh->AddSubset(material, firstVertex, vertexSpan, firstIndex, triangleCount);
}

void MeshWriter::ComputeNormals()
{
    if (Writable())
        mesh->ComputeNormals();
}

void MeshWriter::Attach(int32_t model)
{
    Model* entry = stores.models.Get(model);
    if (mesh != nullptr && entry != nullptr)
        entry->AddMesh(0, meshIndex);
}
