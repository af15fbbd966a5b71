#pragma once

#include "scene/vertex_layout.h"

#include <cstdint>
#include <span>

// The vertex elements each program reads.
constexpr uint32_t PROGRAM_MASK_UNTEXTURED = ElementMask(ELEMENT_POSITION) | ElementMask(ELEMENT_COLOUR);
constexpr uint32_t PROGRAM_MASK_LIT_UNTEXTURED = PROGRAM_MASK_UNTEXTURED | ElementMask(ELEMENT_NORMAL);
constexpr uint32_t PROGRAM_MASK_LIT_GENERIC =
    ElementMask(ELEMENT_POSITION) | ElementMask(ELEMENT_NORMAL) | ElementMask(ELEMENT_TEXCOORD0);
constexpr uint32_t PROGRAM_MASK_SKINNED_LIT_GENERIC =
    PROGRAM_MASK_LIT_GENERIC | ElementMask(ELEMENT_BLEND_INDICES) | ElementMask(ELEMENT_BLEND_WEIGHTS);
constexpr uint32_t PROGRAM_MASK_ORTHOGRAPHIC =
    ElementMask(ELEMENT_SHORT_POSITION) | ElementMask(ELEMENT_SHORT_TEXCOORD0);

// The constants a vertex program's callback uploads.
enum VertexConstants : uint8_t {
    CONSTANTS_MATRIX,      // c0..c3 the world-view-projection
    CONSTANTS_LIT,         // and c4..c6 the world, c7 the light direction
    CONSTANTS_SKINNED_LIT, // the same with the skinned light direction
};

struct VertexProgramInfo {
    const char* name;
    uint32_t elementMask;
    VertexConstants constants;
};

// The four vertex programs every scene registers at start, in their order (the overlay's
// "vs20_Orthographic" comes later with the renderer's overlay).
std::span<const VertexProgramInfo> VertexPrograms();
