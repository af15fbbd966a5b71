/*
 * Holds the fixed table of vertex programs and hands out a view of it, which stays valid for the
 * whole run because the table is static.
 */
#include "scene/vertex_programs.h"

#include <array>

namespace {

constexpr std::array<VertexProgramInfo, 4> VERTEX_PROGRAMS = {{
    {"vs20_Untextured", PROGRAM_MASK_UNTEXTURED, CONSTANTS_MATRIX},
    {"vs20_LitUntextured", PROGRAM_MASK_LIT_UNTEXTURED, CONSTANTS_LIT},
    {"vs20_LitGeneric", PROGRAM_MASK_LIT_GENERIC, CONSTANTS_LIT},
    {"vs20_SkinnedLitGeneric", PROGRAM_MASK_SKINNED_LIT_GENERIC, CONSTANTS_SKINNED_LIT},
}};

} // namespace

std::span<const VertexProgramInfo> VertexPrograms()
{
    return VERTEX_PROGRAMS;
}
