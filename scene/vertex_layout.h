#pragma once

#include "scene/matrix.h"

#include <cstdint>

// The vertex elements, one per bit of an element mask, laid out in bit order.
enum VertexElementBit : uint8_t {
    ELEMENT_SHORT_POSITION = 0, // 4 normalised shorts
    ELEMENT_POSITION = 1,       // 3 floats
    ELEMENT_COLOUR = 2,         // D3DCOLOR
    ELEMENT_NORMAL = 3,         // 3 floats
    ELEMENT_BLEND_INDICES = 4,  // 4 unsigned bytes
    ELEMENT_BLEND_WEIGHTS = 5,  // 4 unsigned bytes, weight / 255
    ELEMENT_BINORMAL = 6,       // 3 floats
    ELEMENT_TANGENT = 7,        // 3 floats
    ELEMENT_SHORT_TEXCOORD0 = 8, // 2 normalised shorts; 10, 12, 14 for sets 1..3
    ELEMENT_TEXCOORD0 = 9,       // 2 floats; 11, 13, 15 for sets 1..3
    ELEMENT_BIT_COUNT = 16,
};

constexpr uint32_t ElementMask(VertexElementBit bit)
{
    return 1u << bit;
}

// What an element means to the vertex program; a layout gives each meaning at most once. The
// numbers are Direct3D's, which the device takes as they are.
enum ElementUsage : uint8_t {
    USAGE_POSITION = 0,
    USAGE_BLENDWEIGHT = 1,
    USAGE_BLENDINDICES = 2,
    USAGE_NORMAL = 3,
    USAGE_TEXCOORD = 5,
    USAGE_TANGENT = 6,
    USAGE_BINORMAL = 7,
    USAGE_COLOR = 10,
};

// Where each element of a mask lies within a vertex.
struct VertexLayout {
    static constexpr uint8_t OFFSET_ABSENT = 255;

    uint32_t elementMask = 0;
    uint8_t stride = 0;
    uint8_t offsets[ELEMENT_BIT_COUNT] = {};

    bool Has(VertexElementBit bit) const { return offsets[bit] != OFFSET_ABSENT; }
    // Fills stride and offsets from the mask; false when the mask gives one usage twice.
    bool Build(uint32_t mask);
};

// The usage of an element bit.
ElementUsage UsageOf(VertexElementBit bit);

// The three floats of an element at a vertex's bytes, which need not be aligned.
Vector3 ReadFloat3(const uint8_t* at);
void WriteFloat3(uint8_t* at, const Vector3& v);
