/*
 * Turns an element mask into byte offsets and a stride by walking its bits upwards through a size
 * table. Build has to run before Has is asked, because a fresh layout's zero offsets count as
 * present.
 */
#include "scene/vertex_layout.h"

#include <array>
#include <cstring>

namespace {

struct ElementKind {
    uint8_t size;
    ElementUsage usage;
};

// One row per bit of an element mask.
constexpr std::array<ElementKind, ELEMENT_BIT_COUNT> VERTEX_ELEMENT_KINDS = {{
    {8, USAGE_POSITION},
    {12, USAGE_POSITION},
    {4, USAGE_COLOR},
    {12, USAGE_NORMAL},
    {4, USAGE_BLENDINDICES},
    {4, USAGE_BLENDWEIGHT},
    {12, USAGE_BINORMAL},
    {12, USAGE_TANGENT},
    {4, USAGE_TEXCOORD},
    {8, USAGE_TEXCOORD},
    {4, USAGE_TEXCOORD},
    {8, USAGE_TEXCOORD},
    {4, USAGE_TEXCOORD},
    {8, USAGE_TEXCOORD},
    {4, USAGE_TEXCOORD},
    {8, USAGE_TEXCOORD},
}};

} // namespace

bool VertexLayout::Build(uint32_t mask)
{
    uint32_t offset = 0;
    uint32_t usages = 0;
    bool unique = true;
    // Position, normal and float texture coordinates (bits 1, 3 and 9) get offsets 0, 12 and 24
    // and a stride of 32. All sixteen elements together take 116 bytes, so offsets fit a byte and
    // stay clear of OFFSET_ABSENT.
    for (uint32_t bit = 0; bit < ELEMENT_BIT_COUNT; ++bit) {
        if ((mask & (1u << bit)) == 0) {
            offsets[bit] = OFFSET_ABSENT;
            continue;
        }
        const ElementKind& kind = VERTEX_ELEMENT_KINDS[bit];
        // A repeated usage changes the result alone; the layout is still filled in.
        unique = unique && (usages & (1u << kind.usage)) == 0;
        usages |= 1u << kind.usage;
        offsets[bit] = static_cast<uint8_t>(offset);
        offset += kind.size;
    }
    elementMask = mask;
    stride = static_cast<uint8_t>(offset);
    return unique;
}

ElementUsage UsageOf(VertexElementBit bit)
{
    return VERTEX_ELEMENT_KINDS[bit].usage;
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
