/*
 * Packs a vertex's bone influences into two 32-bit words, writes them into its blend bytes, and
 * deforms whole vertex arrays on the CPU. StoreInfluences splits the words from PackInfluences
 * into bytes, and SkinVertices reads those same byte positions back, so index k and weight k must
 * stay paired. SceneMesh::SetVertexInfluences applies this to one vertex of a mapped mesh.
 */
#include "scene/skinning.h"

#include "scene/mesh_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// trunc(weight x 255), kept within a byte so that it cannot spill into its neighbours.
uint32_t WeightByte(float weight)
{
    float scaled = weight * 255.0f;
    // The negated test also catches NaN, which fails every comparison; zero and negative weights
    // give 0 too.
    if (!(scaled > 0.0f))
        return 0;
    // The upper bound comes before the cast: 1.5 scales to 382.5 and gives 255, while 0.5 scales
    // to 127.5 and gives 127.
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

void SortHeaviestFirst(std::array<BoneInfluence, SKIN_PAIRS_PER_VERTEX>& kept, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t j = i + 1; j < count; ++j) {
            if (kept[j].weight > kept[i].weight)
                std::swap(kept[i], kept[j]);
        }
    }
}

} // namespace

PackedInfluences PackInfluences(std::span<const BoneInfluence> pairs)
{
    std::array<BoneInfluence, SKIN_PAIRS_PER_VERTEX> kept {};
    uint32_t count = 0;
    for (const BoneInfluence& pair : pairs) {
        if (pair.bone >= SKIN_BONE_LIMIT)
            continue;
        if (count < SKIN_PAIRS_PER_VERTEX) {
            kept[count++] = pair;
        } else {
            // Sorting after every kept pair makes this the lightest of the four. With weights 0.4,
            // 0.3, 0.2 and 0.1, a further 0.15 takes over the last bone and makes its weight 0.25,
            // and the next sort moves it ahead of 0.2.
            BoneInfluence& last = kept[SKIN_PAIRS_PER_VERTEX - 1];
            if (pair.weight > last.weight)
                last.bone = pair.bone;
            last.weight += pair.weight;
        }
        SortHeaviestFirst(kept, count);
    }
    PackedInfluences packed;
    packed.count = count;
    for (uint32_t i = 0; i < count; ++i) {
        // Bones 5 and 9 with weights 0.75 and 0.25 give indices 0x0509 and weights 0xBF3F.
        packed.indices = packed.indices << 8 | kept[i].bone;
        packed.weights = packed.weights << 8 | WeightByte(kept[i].weight);
    }
    return packed;
}

void StoreInfluences(const VertexLayout& layout, uint8_t* vertex, std::span<const BoneInfluence> pairs)
{
    if (!layout.Has(ELEMENT_BLEND_INDICES) || !layout.Has(ELEMENT_BLEND_WEIGHTS))
        return;
    PackedInfluences packed = PackInfluences(pairs);
    if (packed.count == 0)
        return;
    // Byte 0 comes from the low end of the word, so the lightest kept pair is stored first. All
    // four bytes are written, which clears influences left from an earlier call.
    for (uint32_t k = 0; k < SKIN_PAIRS_PER_VERTEX; ++k) {
        vertex[layout.offsets[ELEMENT_BLEND_INDICES] + k] = static_cast<uint8_t>(packed.indices >> (8 * k));
        vertex[layout.offsets[ELEMENT_BLEND_WEIGHTS] + k] = static_cast<uint8_t>(packed.weights >> (8 * k));
    }
}

void SceneMesh::SetVertexInfluences(uint32_t vertex, std::span<const BoneInfluence> pairs)
{
    uint8_t* vertices = nullptr;
    // The range check precedes the mapping, so a bad vertex number maps nothing.
    if (layout == nullptr || vertex >= vertexCount || MapVertices(vertices) == 0)
        return;
    StoreInfluences(*layout, vertices + static_cast<size_t>(vertex) * stride, pairs);
}

void SkinVertices(const VertexLayout& layout, const uint8_t* source, uint8_t* destination, uint32_t vertexCount,
                  std::span<const Matrix43> bones)
{
    size_t stride = layout.stride;
    // Copying whole vertices first carries over colours and texture coordinates, and leaves a
    // plain copy when the layout cannot be skinned. The two buffers must not overlap.
    std::memcpy(destination, source, stride * vertexCount);
    if (!layout.Has(ELEMENT_POSITION) || !layout.Has(ELEMENT_BLEND_INDICES) || !layout.Has(ELEMENT_BLEND_WEIGHTS))
        return;
    const uint32_t positionAt = layout.offsets[ELEMENT_POSITION];
    const uint32_t indexAt = layout.offsets[ELEMENT_BLEND_INDICES];
    const uint32_t weightAt = layout.offsets[ELEMENT_BLEND_WEIGHTS];
    const bool hasNormal = layout.Has(ELEMENT_NORMAL);
    const uint32_t normalAt = layout.offsets[ELEMENT_NORMAL];
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint8_t* in = source + v * stride;
        uint8_t* out = destination + v * stride;
        Vector3 p = ReadFloat3(in + positionAt);
        Vector3 n = hasNormal ? ReadFloat3(in + normalAt) : Vector3{};
        Vector3 skinnedPosition;
        Vector3 skinnedNormal;
        bool contributed = false;
        for (uint32_t k = 0; k < SKIN_PAIRS_PER_VERTEX; ++k) {
            uint8_t weight = in[weightAt + k];
            uint8_t bone = in[indexAt + k];
            // Unused slots hold bone 0 with weight 0 and drop out here; the bone test keeps the
            // lookup within the span.
            if (weight == 0 || bone >= bones.size())
                continue;
            float w = static_cast<float>(weight) / 255.0f;
            skinnedPosition += TransformPoint(p, bones[bone]) * w;
            skinnedNormal += TransformDirection(n, bones[bone]) * w;
            contributed = true;
        }
        WriteFloat3(out + positionAt, skinnedPosition);
        // Without a contributing pair the normal copied from the source stays, although the
        // position has been overwritten.
        if (contributed && hasNormal)
            WriteFloat3(out + normalAt, Normalize(skinnedNormal));
    }
}
