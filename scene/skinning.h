#pragma once

#include "scene/matrix.h"
#include "scene/vertex_layout.h"

#include <cstdint>
#include <span>

// One (bone index, weight) pair of a skinned vertex.
struct BoneInfluence {
    uint32_t bone = 0;
    float weight = 0.0f;
};

// The blend-index and blend-weight words of one vertex: with k pairs kept, bytes k-1 .. 0 hold
// them heaviest first (the heaviest in the highest used byte), the other bytes are 0.
struct PackedInfluences {
    uint32_t indices = 0;
    uint32_t weights = 0;
    uint32_t count = 0;
};

constexpr uint32_t SKIN_PAIRS_PER_VERTEX = 4;
constexpr uint32_t SKIN_BONE_LIMIT = 256;

// Keeps at most four pairs in input order; each further pair joins the fourth kept one, which
// takes its bone when it is heavier, so no weight is lost. Pairs whose bone does not fit in a
// byte are left out.
PackedInfluences PackInfluences(std::span<const BoneInfluence> pairs);

// Packs the pairs into the layout's blend-index and blend-weight bytes of one vertex; a layout
// without both elements, or pairs of which none is kept, leave the bytes as they are.
void StoreInfluences(const VertexLayout& layout, uint8_t* vertex, std::span<const BoneInfluence> pairs);

// Copies vertexCount vertices of the layout from source to destination and deforms their
// positions and normals by the weighted bone matrices. Pairs with a zero weight or a bone
// beyond the matrices do not count; a vertex with no counting pair ends at the origin.
void SkinVertices(const VertexLayout& layout, const uint8_t* source, uint8_t* destination, uint32_t vertexCount,
                  std::span<const Matrix43> bones);
