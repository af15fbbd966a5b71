/*
 * Turns a vertex layout into the device's element list by walking the mask bits: the layout gives
 * the offset, the table above the function the type, and UsageOf the usage.
 */
#include "render/vertex_declaration.h"

#include <array>

namespace {

// The device's type of each bit of an element mask.
constexpr std::array<gpu::DeclType, ELEMENT_BIT_COUNT> VERTEX_ELEMENT_TYPES = {{
    gpu::DECLTYPE_SHORT4N,
    gpu::DECLTYPE_FLOAT3,
    gpu::DECLTYPE_D3DCOLOR,
    gpu::DECLTYPE_FLOAT3,
    gpu::DECLTYPE_UBYTE4,
    gpu::DECLTYPE_UBYTE4N,
    gpu::DECLTYPE_FLOAT3,
    gpu::DECLTYPE_FLOAT3,
    gpu::DECLTYPE_SHORT2N,
    gpu::DECLTYPE_FLOAT2,
    gpu::DECLTYPE_SHORT2N,
    gpu::DECLTYPE_FLOAT2,
    gpu::DECLTYPE_SHORT2N,
    gpu::DECLTYPE_FLOAT2,
    gpu::DECLTYPE_SHORT2N,
    gpu::DECLTYPE_FLOAT2,
}};

} // namespace

// The bit number indexes the offsets and the type table alike, so a new or moved VertexElementBit
// needs its type at the same place. An empty layout gives an empty list.
std::vector<gpu::VertexElement> DeclarationElements(const VertexLayout& layout)
{
    std::vector<gpu::VertexElement> elements;
    for (uint32_t bit = 0; bit < ELEMENT_BIT_COUNT; ++bit) {
        auto element = static_cast<VertexElementBit>(bit);
        if (layout.Has(element))
            elements.push_back({layout.offsets[bit], VERTEX_ELEMENT_TYPES[bit],
                                static_cast<gpu::DeclUsage>(UsageOf(element))});
    }
    return elements;
}
