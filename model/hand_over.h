#pragma once

#include "scene/matrix.h"
#include "scene/mesh_builder.h"
#include "scene/scene.h"
#include "scene/skinning.h"
#include "scene/vertex_layout.h"

#include <cstdint>
#include <span>
#include <vector>

// The hand-over to the renderer that every loader follows: claim a model entry, build a mesh
// for a vertex shader, write vertices, indices and subsets, attach the mesh (as several when
// it passes the renderer's limits).

constexpr char HAND_OVER_STATIC_SHADER[] = "vs20_LitGeneric";
constexpr char HAND_OVER_SKINNED_SHADER[] = "vs20_SkinnedLitGeneric";

// The elements a loader writes; a layout without one of them stops the writing.
constexpr uint32_t HAND_OVER_STATIC_ELEMENTS =
    ElementMask(ELEMENT_POSITION) | ElementMask(ELEMENT_NORMAL) | ElementMask(ELEMENT_TEXCOORD0);
constexpr uint32_t HAND_OVER_SKINNED_ELEMENTS =
    HAND_OVER_STATIC_ELEMENTS | ElementMask(ELEMENT_BLEND_INDICES) | ElementMask(ELEMENT_BLEND_WEIGHTS);

// Claims the next model entry: the name (kept up to its first '.'), one row with room for
// rowCapacity meshes, and the skeleton index or -1. The entry's index, or -1 when the table
// is full.
int32_t ClaimModel(Scene& stores, const char* name, int32_t skeleton, uint32_t rowCapacity = 1);

// One mesh being handed over, of any size. Within the renderer's limits (65535 vertices and
// 65535 indices) it is one mesh of the table, created for its vertex shader and mapped. Past
// them the writer keeps the whole mesh, with 32-bit vertex numbers, and Attach cuts it into
// pieces within the limits (CutMesh in scene/mesh_pieces.h), one mesh each, skin and all. A
// loader writes the same way either way, in the vertex numbers of its file. Every write is
// checked against the counts the writer was made with (and 255 subsets), so a loader's
// damaged counts never reach past the buffers.
class MeshWriter {
public:
    // MeshIndex() is -1 when no mesh slot is free; Writable() is false when the buffers cannot
    // be made or mapped or the layout lacks one of the needed elements.
    MeshWriter(Scene& stores, const char* vertexShader, uint32_t vertexCount, uint32_t indexCount,
               uint32_t subsetCount, uint32_t neededElements);

    bool Writable() const { return vertices != nullptr && (indices != nullptr || whole); }
    // The mesh of the first piece; the others are taken when the writer attaches them.
    int32_t MeshIndex() const { return meshIndex; }
    uint32_t VertexCount() const { return vertexCount; }
    uint32_t IndexCount() const { return indexCount; }
    uint32_t SubsetCapacity() const { return subsetCapacity; }

    void SetPosition(uint32_t vertex, const Vector3& position);
    void SetNormal(uint32_t vertex, const Vector3& normal);
    void SetTexCoord(uint32_t vertex, float u, float v);
    void SetIndex(uint32_t position, uint32_t vertex);
    void SetInfluences(uint32_t vertex, std::span<const BoneInfluence> pairs);
    // The four blend-index and blend-weight bytes as they stand, for loaders that weigh the
    // pairs themselves.
    void SetBlendBytes(uint32_t vertex, const uint8_t (&indices)[4], const uint8_t (&weights)[4]);
    // The D3DCOLOR of layouts with a colour element.
    void SetColour(uint32_t vertex, uint32_t colour);
    // Ranges reaching past the buffers are cut to them; a full mesh ignores the subset. A cut
    // mesh gives each piece's subsets the vertex span their triangles use.
    void AddSubset(int32_t material, uint32_t firstVertex, uint32_t vertexSpan, uint32_t firstIndex,
                   uint32_t triangleCount);
    // Smooth normals from the triangles written so far.
    void ComputeNormals();
    // Attaches the mesh to row 0 of the model, a cut mesh as one mesh per piece (the row grows
    // by the pieces after the first); nothing without a mesh or a model. False when the row or
    // the mesh table leaves a piece out.
    bool Attach(int32_t model);

private:
    void MakeWhole(uint32_t vertexCountWanted, uint32_t indexCountWanted);
    void SetBytes(uint32_t vertex, VertexElementBit element, const void* bytes, size_t count);
    bool AttachPieces(Model& entry);

    Scene& stores;
    int32_t meshIndex = -1;
    SceneMesh* mesh = nullptr;
    uint8_t shader = SHADER_NONE;
    uint8_t* vertices = nullptr;
    uint16_t* indices = nullptr;
    // A mesh past the limits, kept whole until it is attached.
    bool whole = false;
    std::vector<uint8_t> wholeVertices;
    std::vector<uint32_t> wholeIndices;
    std::vector<MeshRange> wholeRanges;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t subsetCapacity = 0;
    const VertexLayout* layout = nullptr;
};
