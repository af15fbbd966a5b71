/*
 * Claims model entries and carries one mesh from a loader's arrays to a model. MeshWriter decides
 * in its constructor where the data goes: into the mapped buffers of a table mesh with 16-bit
 * indices, or into vectors of its own with 32-bit indices when a count passes the limit. The
 * setters write to whichever was chosen, and Attach either adds the finished mesh or cuts the
 * vectors into pieces first. Positions and indices come before ComputeNormals, and Attach comes
 * last.
 */
#include "model/hand_over.h"

#include "scene/mesh_pieces.h"
#include "scene/smooth_normals.h"

#include <algorithm>
#include <cstring>

// nextIndex moves on only after Get has returned an entry and Init has filled it, so a failed
// claim leaves the count as it was.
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

// Each early return leaves vertices null, which makes Writable() false and turns the setters into
// no-ops. The mesh slot stays allocated after such a return, so a caller that gives up frees
// MeshIndex() itself.
MeshWriter::MeshWriter(Scene& rendererStores, const char* vertexShader, uint32_t vertexCountWanted,
                       uint32_t indexCountWanted, uint32_t subsetCount, uint32_t neededElements)
    : stores(rendererStores)
{
    meshIndex = stores.meshes.Allocate();
    mesh = stores.meshes.Get(meshIndex);
    if (mesh == nullptr)
        return;
    shader = stores.shaders.Find(vertexShader, SHADER_VERTEX_BASE);
    // Either count alone is enough: 30000 vertices with 70000 indices are kept whole, while 65535
    // of both still fit one table mesh.
    whole = vertexCountWanted > SceneMesh::MESH_COUNT_LIMIT || indexCountWanted > SceneMesh::MESH_COUNT_LIMIT;
    if (!whole && !mesh->Create(shader, subsetCount, vertexCountWanted, indexCountWanted))
        return;
    layout = stores.shaders.LayoutOf(shader);
    if (layout == nullptr)
        return;
    for (uint32_t bit = 0; bit < ELEMENT_BIT_COUNT; ++bit) {
        if ((neededElements & (1u << bit)) != 0 && !layout->Has(static_cast<VertexElementBit>(bit)))
            return;
    }
    subsetCapacity = std::min(subsetCount, SceneMesh::SUBSET_LIMIT);
    if (whole) {
        MakeWhole(vertexCountWanted, indexCountWanted);
        return;
    }
    uint8_t* mappedVertices = nullptr;
    uint16_t* mappedIndices = nullptr;
    stride = mesh->MapVertices(mappedVertices);
    if (stride == 0 || mesh->MapIndices(mappedIndices) == 0)
        return;
    // The pointers are set only once both buffers are mapped, so Writable() cannot be true with
    // just one of them.
    vertices = mappedVertices;
    indices = mappedIndices;
    vertexCount = mesh->vertexCount;
    indexCount = mesh->indexCount;
}

// A zero stride or count returns before vertices is set, so the writer stays unwritable. The
// indices pointer stays null in this mode, which is why Writable() accepts whole in its place.
// Bytes no setter reaches stay zero.
void MeshWriter::MakeWhole(uint32_t vertexCountWanted, uint32_t indexCountWanted)
{
    stride = layout->stride;
    if (stride == 0 || vertexCountWanted == 0 || indexCountWanted == 0)
        return;
    wholeVertices.assign(static_cast<size_t>(vertexCountWanted) * stride, 0);
    wholeIndices.assign(indexCountWanted, 0);
    vertices = wholeVertices.data();
    vertexCount = vertexCountWanted;
    indexCount = indexCountWanted;
}

// An element the layout lacks is skipped silently, so optional ones need no test by the caller.
// With a stride of 32 and an offset of 12, vertex 2 is written at byte 2 * 32 + 12 = 76.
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

// Shifting puts the lowest byte first whatever the machine's byte order: 0xFF102030 is stored as
// 30 20 10 FF.
void MeshWriter::SetColour(uint32_t vertex, uint32_t colour)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                              static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
    SetBytes(vertex, ELEMENT_COLOUR, bytes, sizeof(bytes));
}

void MeshWriter::SetIndex(uint32_t position, uint32_t vertex)
{
    if (!Writable() || position >= indexCount)
        return;
    if (whole)
        wholeIndices[position] = vertex;
    else
        indices[position] = static_cast<uint16_t>(vertex);
}

void MeshWriter::SetInfluences(uint32_t vertex, std::span<const BoneInfluence> pairs)
{
    if (Writable() && vertex < vertexCount)
        StoreInfluences(*layout, vertices + static_cast<size_t>(vertex) * stride, pairs);
}

void MeshWriter::AddSubset(int32_t material, uint32_t firstVertex, uint32_t vertexSpan, uint32_t firstIndex,
                           uint32_t triangleCount)
{
    if (!Writable())
        return;
    // The vertex range is dropped for a whole mesh, because cutting renumbers the vertices and
    // each piece gets a span of its own.
    if (!whole)
        mesh->AddSubset(material, firstVertex, vertexSpan, firstIndex, triangleCount);
    else if (wholeRanges.size() < subsetCapacity)
        wholeRanges.push_back({material, firstIndex, triangleCount});
}

void MeshWriter::ComputeNormals()
{
    if (!Writable())
        return;
    // A whole mesh is smoothed before it is cut, so vertices along a cut still take in the
    // triangles that end up in the neighbouring piece.
    if (whole)
        ComputeSmoothNormals(*layout, vertices, vertexCount, wholeIndices);
    else
        mesh->ComputeNormals();
}

bool MeshWriter::Attach(int32_t model)
{
    Model* entry = stores.models.Get(model);
    if (mesh == nullptr || entry == nullptr || !entry->InUse())
        return false;
    if (whole && Writable())
        return AttachPieces(*entry);
    // Success is read from the row's entry count, which grows only if AddMesh found room.
    const uint32_t before = entry->rows[0].entryCount;
    entry->AddMesh(0, meshIndex);
    return entry->rows[0].entryCount > before;
}

bool MeshWriter::AttachPieces(Model& entry)
{
    std::vector<MeshPiece> pieces = CutMesh(vertexCount, wholeIndices, wholeRanges);
    const ModelRow& row = entry.rows[0];
    // No pieces means there is nothing to leave out, which counts as success; a full row is a
    // failure.
    if (pieces.empty() || row.entryCount >= entry.rowCapacity)
        return pieces.empty();
    // One free place is already there for the first piece: a row of capacity 1 with 3 pieces grows
    // to 1 + 3 - 1 = 3.
    entry.Widen(entry.rowCapacity + static_cast<uint32_t>(pieces.size()) - 1);
    for (size_t p = 0; p < pieces.size(); ++p) {
        int32_t index = p == 0 ? meshIndex : stores.meshes.Allocate();
        SceneMesh* piece = stores.meshes.Get(index);
        if (row.entryCount >= entry.rowCapacity || piece == nullptr ||
            !BuildMeshPiece(*piece, shader, wholeVertices, pieces[p])) {
            // Only slots allocated in this loop are given back. The first piece uses the writer's
            // own slot, which MeshIndex() still names, and pieces attached before the failure stay
            // in the row.
            if (p > 0)
                stores.meshes.Free(index);
            return false;
        }
        entry.AddMesh(0, index);
    }
    return true;
}
