/*
 * Translates Direct3D state numbers, primitive types and vertex element types into their GL
 * counterparts. Plain state values go through RowOf, which reads a table and falls back to a fixed
 * GL value. Filters and primitives use switches instead, because their result depends on two
 * inputs or needs arithmetic. Nothing here calls GL or keeps state.
 */
#include "render/gpu/gl_values.h"

#include <array>
#include <cstddef>

namespace gpu {
namespace {

// The tables of Direct3D values are indexed by the value minus 1.
constexpr std::array<GLenum, 8> GL_COMPARE_FUNCTIONS = {
    GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};

// Row order is the Direct3D numbering, so a row may not be moved: 5, source alpha, must stay at
// index 4.
constexpr std::array<GLenum, 11> GL_BLEND_FACTORS = {
    GL_ZERO,
    GL_ONE,
    GL_SRC_COLOR,
    GL_ONE_MINUS_SRC_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_DST_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA_SATURATE,
};

constexpr std::array<GLenum, 3> GL_POLYGON_MODES = {GL_POINT, GL_LINE, GL_FILL};

constexpr std::array<GLenum, 3> GL_ADDRESS_MODES = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE};

// A D3DCOLOR lies in memory as blue, green, red, alpha, hence GL_BGRA in place of a component
// count; GL accepts that only with normalised data. The normalised flag also separates UBYTE4 from
// UBYTE4N: read as floats, a byte of 255 gives 255.0 in the first and 1.0 in the second.
constexpr std::array<AttributeFormat, 7> GL_ATTRIBUTE_FORMATS = {{
    {DECLTYPE_FLOAT2, 2, GL_FLOAT, GL_FALSE, 8},
    {DECLTYPE_FLOAT3, 3, GL_FLOAT, GL_FALSE, 12},
    {DECLTYPE_D3DCOLOR, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4},
    {DECLTYPE_UBYTE4, 4, GL_UNSIGNED_BYTE, GL_FALSE, 4},
    {DECLTYPE_UBYTE4N, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4},
    {DECLTYPE_SHORT2N, 2, GL_SHORT, GL_TRUE, 4},
    {DECLTYPE_SHORT4N, 4, GL_SHORT, GL_TRUE, 8},
}};

// The row of a Direct3D value; values outside the table give the fallback.
template <size_t N>
GLenum RowOf(const std::array<GLenum, N>& table, uint32_t value, GLenum fallback)
{
    // The lower bound is tested first because 0 - 1 would wrap around. For comparisons, 4 reads
    // index 3, GL_LEQUAL, while 0 and 9 give the fallback.
    return value >= 1 && value <= N ? table[value - 1] : fallback;
}

} // namespace

GLenum CompareFunction(uint32_t compare)
{
    return RowOf(GL_COMPARE_FUNCTIONS, compare, GL_ALWAYS);
}

GLenum BlendFactor(uint32_t blend)
{
    return RowOf(GL_BLEND_FACTORS, blend, GL_ONE);
}

GLenum PolygonMode(uint32_t fill)
{
    return RowOf(GL_POLYGON_MODES, fill, GL_FILL);
}

// GL packs both Direct3D filters into one value: the first half of the name works within a level,
// the second between levels. Linear with a mip filter of point gives GL_LINEAR_MIPMAP_NEAREST.
// Other mip filters fall to the default, which samples the base level only.
GLenum MinificationFilter(uint32_t minFilter, uint32_t mipFilter)
{
    bool linear = minFilter == TEXF_LINEAR || minFilter == TEXF_ANISOTROPIC;
    switch (mipFilter) {
    case TEXF_POINT:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case TEXF_LINEAR:
    case TEXF_ANISOTROPIC:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default:
        return linear ? GL_LINEAR : GL_NEAREST;
    }
}

GLenum MagnificationFilter(uint32_t magFilter)
{
    return magFilter == TEXF_LINEAR || magFilter == TEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST;
}

GLenum AddressMode(uint32_t address)
{
    return RowOf(GL_ADDRESS_MODES, address, GL_REPEAT);
}

GLenum PrimitiveMode(PrimitiveType type)
{
    switch (type) {
    case PT_LINELIST:
        return GL_LINES;
    case PT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLES;
    }
}

// Must treat types as PrimitiveMode does, with the default meaning a triangle list. A strip shares
// vertices, so 4 triangles take 6, and an empty strip takes 0 rather than 2.
uint32_t PrimitiveVertices(PrimitiveType type, uint32_t primitiveCount)
{
    switch (type) {
    case PT_LINELIST:
        return primitiveCount * 2;
    case PT_TRIANGLESTRIP:
        return primitiveCount == 0 ? 0 : primitiveCount + 2;
    default:
        return primitiveCount * 3;
    }
}

const AttributeFormat* AttributeFormatOf(DeclType type)
{
    for (const AttributeFormat& format : GL_ATTRIBUTE_FORMATS) {
        if (format.type == type)
            return &format;
    }
    return nullptr;
}

} // namespace gpu
