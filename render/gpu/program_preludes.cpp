/*
 * Holds the GLSL placed ahead of program sources, along with the uniform names through which it is
 * fed. A program calls EmitPosition or EmitColour instead of writing the GL outputs itself.
 */
#include "render/gpu/program_preludes.h"

namespace gpu {

// The #version line has to come first in GLSL, so the source that follows must not bring its own.
// With w = 2, a depth z of 0, 1 and 2 becomes -2, 0 and 2.
const char* const VERTEX_PROGRAM_PRELUDE = R"(#version 330 core
uniform vec4 c[8];
out vec4 colour0;
out vec2 texcoord0;

void EmitPosition(vec4 position)
{
    gl_Position = vec4(position.xy, 2.0 * position.z - position.w, position.w);
}
)";

// Alpha is rounded to a whole number from 0 to 255 before comparing, so alphaReference must be on
// that scale: 0.5 becomes 128. Functions 0 and 8 both reach the default and pass.
const char* const PIXEL_PROGRAM_PRELUDE = R"(#version 330 core
in vec4 colour0;
in vec2 texcoord0;
uniform sampler2D samplerStage0;
uniform sampler2D samplerStage1;
uniform sampler2D samplerStage2;
uniform sampler2D samplerStage3;
// 0 while the alpha test is off, otherwise the comparison's Direct3D number.
uniform int alphaFunction;
uniform float alphaReference;
layout(location = 0) out vec4 fragmentColour;

bool AlphaPasses(float alpha)
{
    float value = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    switch (alphaFunction) {
    case 1: return false;
    case 2: return value < alphaReference;
    case 3: return value == alphaReference;
    case 4: return value <= alphaReference;
    case 5: return value > alphaReference;
    case 6: return value != alphaReference;
    case 7: return value >= alphaReference;
    default: return true;
    }
}

void EmitColour(vec4 colour)
{
    if (!AlphaPasses(colour.a))
        discard;
    fragmentColour = colour;
}
)";

// These names must match the declarations in the preludes letter for letter; the sampler names are
// indexed by stage.
const char* const PROGRAM_CONSTANTS_UNIFORM = "c";
const char* const PROGRAM_ALPHA_FUNCTION_UNIFORM = "alphaFunction";
const char* const PROGRAM_ALPHA_REFERENCE_UNIFORM = "alphaReference";
const char* const PROGRAM_SAMPLER_UNIFORMS[4] = {"samplerStage0", "samplerStage1", "samplerStage2", "samplerStage3"};

} // namespace gpu
