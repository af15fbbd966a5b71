/*
 * Turns an element mask into byte offsets, a stride and the matching declaration elements. Build
 * walks the bits from the lowest up and packs the elements without padding, so floats may lie
 * unaligned and are copied bytewise by the two helpers.
 */
#include "render/vertex_layout.h"

#include <array>
#include <cstring>

namespace {

struct ElementKind {
    gpu::DeclType type;
    uint8_t size;
    gpu::DeclUsage usage;
};

// One row per bit of an element mask.
constexpr std::array<ElementKind, ELEMENT_BIT_COUNT> VERTEX_ELEMENT_KINDS = {{
    {gpu::DECLTYPE_SHORT4N, 8, gpu::DECLUSAGE_POSITION},
    {gpu::DECLTYPE_FLOAT3, 12, gpu::DECLUSAGE_POSITION},
    {gpu::DECLTYPE_D3DCOLOR, 4, gpu::DECLUSAGE_COLOR},
    {gpu::DECLTYPE_FLOAT3, 12, gpu::DECLUSAGE_NORMAL},
    {gpu::DECLTYPE_UBYTE4, 4, gpu::DECLUSAGE_BLENDINDICES},
    {gpu::DECLTYPE_UBYTE4N, 4, gpu::DECLUSAGE_BLENDWEIGHT},
    {gpu::DECLTYPE_FLOAT3, 12, gpu::DECLUSAGE_BINORMAL},
    {gpu::DECLTYPE_FLOAT3, 12, gpu::DECLUSAGE_TANGENT},
    {gpu::DECLTYPE_SHORT2N, 4, gpu::DECLUSAGE_TEXCOORD},
    {gpu::DECLTYPE_FLOAT2, 8, gpu::DECLUSAGE_TEXCOORD},
    {gpu::DECLTYPE_SHORT2N, 4, gpu::DECLUSAGE_TEXCOORD},
    {gpu::DECLTYPE_FLOAT2, 8, gpu::DECLUSAGE_TEXCOORD},
    {gpu::DECLTYPE_SHORT2N, 4, gpu::DECLUSAGE_TEXCOORD},
    {gpu::DECLTYPE_FLOAT2, 8, gpu::DECLUSAGE_TEXCOORD},
    {gpu::DECLTYPE_SHORT2N, 4, gpu::DECLUSAGE_TEXCOORD},
    {gpu::DECLTYPE_FLOAT2, 8, gpu::DECLUSAGE_TEXCOORD},
}};

} // namespace

std::vector<gpu::VertexElement> VertexLayout::Build(uint32_t mask)
{
    std::vector<gpu::VertexElement> elements;
    uint32_t offset = 0;
    for (uint32_t bit = 0; bit < ELEMENT_BIT_COUNT; ++bit) {
        if ((mask & (1u << bit)) == 0) {
            // Written for absent elements too, so that rebuilding with another mask leaves no old
            // offset behind.
            offsets[bit] = OFFSET_ABSENT;
            continue;
        }
        const ElementKind& kind = VERTEX_ELEMENT_KINDS[bit];
        elements.push_back({static_cast<uint16_t>(offset), kind.type, kind.usage});
        offsets[bit] = static_cast<uint8_t>(offset);
        // Position and normal, mask 0x0A, lie at 0 and 12 and give a stride of 24. All sixteen
        // elements together take 116 bytes, so offsets fit a byte and never reach OFFSET_ABSENT.
        offset += kind.size;
    }
    elementMask = mask;
    stride = static_cast<uint8_t>(offset);
    return elements;
}

Vector3 ReadFloat3(const uint8_t* at)
{
    Vector3 v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

void WriteFloat3(uint8_t* at, const Vector3& v)
{
    std::memcpy(at, &v, sizeof(v));
}
