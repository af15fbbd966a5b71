#pragma once

namespace gpu {

// The text the device puts before every program's source. The vertex prelude gives the
// constant registers c[0..7] and EmitPosition, which turns Direct3D's clip depth (0 to w) into
// GL's (-w to w); the pixel prelude gives the interpolated colour0 and texcoord0, the samplers
// of stages 0..3 and EmitColour, which carries out the alpha test of the render states.
extern const char* const VERTEX_PROGRAM_PRELUDE;
extern const char* const PIXEL_PROGRAM_PRELUDE;

// Uniform names the device sets.
extern const char* const PROGRAM_CONSTANTS_UNIFORM;
extern const char* const PROGRAM_ALPHA_FUNCTION_UNIFORM;
extern const char* const PROGRAM_ALPHA_REFERENCE_UNIFORM;
extern const char* const PROGRAM_SAMPLER_UNIFORMS[4];

} // namespace gpu
