#include "render/shader_programs.h"

#include <array>
#include <cstring>

namespace {

// Attribute locations are the Direct3D usages: position 0, normal 3, texture coordinate 5,
// colour 10. The constant registers hold matrix rows, so a row vector times a matrix is the
// matrix built from those rows as columns, times the vector.
constexpr const char* SHADER_VS20_UNTEXTURED = R"(
layout(location = 0) in vec3 inPosition;
layout(location = 10) in vec4 inColour;

void main()
{
    mat4 g_m44WorldViewProjection = mat4(c[0], c[1], c[2], c[3]);
    EmitPosition(g_m44WorldViewProjection * vec4(inPosition, 1.0));
    colour0 = clamp(inColour, 0.0, 1.0);
    texcoord0 = vec2(0.0);
}
)";

// The zero check keeps normalize away from a null vector, whose result is undefined; such a vertex
// gets only the ambient 0.2. With d at 0.5, a red of 0.6 becomes 0.6 x 0.5 + 0.2 = 0.5.
constexpr const char* SHADER_VS20_LIT_UNTEXTURED = R"(
layout(location = 0) in vec3 inPosition;
layout(location = 3) in vec3 inNormal;
layout(location = 10) in vec4 inColour;

void main()
{
    mat4 g_m44WorldViewProjection = mat4(c[0], c[1], c[2], c[3]);
    mat3 g_m44World = mat3(c[4].xyz, c[5].xyz, c[6].xyz);
    vec3 g_v3LightDir = c[7].xyz;
    EmitPosition(g_m44WorldViewProjection * vec4(inPosition, 1.0));
    vec3 normal = g_m44World * inNormal;
    float d = dot(normal, normal) > 0.0 ? max(0.0, dot(normalize(normal), g_v3LightDir)) : 0.0;
    colour0 = clamp(inColour * d + vec4(0.2, 0.2, 0.2, 0.0), 0.0, 1.0);
    texcoord0 = vec2(0.0);
}
)";

// Also "vs20_SkinnedLitGeneric": skinning happens on the processor, and the two differ only by
// the light direction their constants bring.
constexpr const char* SHADER_VS20_LIT_GENERIC = R"(
layout(location = 0) in vec3 inPosition;
layout(location = 3) in vec3 inNormal;
layout(location = 5) in vec2 inTexcoord;

void main()
{
    mat4 g_m44WorldViewProjection = mat4(c[0], c[1], c[2], c[3]);
    mat3 g_m44World = mat3(c[4].xyz, c[5].xyz, c[6].xyz);
    vec3 g_v3LightDir = c[7].xyz;
    EmitPosition(g_m44WorldViewProjection * vec4(inPosition, 1.0));
    vec3 normal = g_m44World * inNormal;
    float d = dot(normal, normal) > 0.0 ? max(0.0, dot(normalize(normal), g_v3LightDir)) : 0.0;
    colour0 = clamp(vec4(d + 0.2, d + 0.2, d + 0.2, d + 1.0), 0.0, 1.0);
    texcoord0 = inTexcoord;
}
)";

// Takes positions from 0 to 1 with y running down and turns them into clip space without a matrix:
// x 0.25 becomes -0.5 and y 0.25 becomes 0.5. The input w is the vertex's alpha, so the w given
// out is a fixed 1.
constexpr const char* SHADER_VS20_ORTHOGRAPHIC = R"(
layout(location = 0) in vec4 inPosition;
layout(location = 5) in vec2 inTexcoord;

void main()
{
    EmitPosition(vec4(2.0 * inPosition.x - 1.0, 1.0 - 2.0 * inPosition.y, inPosition.z, 1.0));
    colour0 = vec4(1.0, 1.0, 1.0, inPosition.w);
    texcoord0 = inTexcoord;
}
)";

constexpr const char* SHADER_PS20_UNTEXTURED = R"(
void main()
{
    EmitColour(colour0);
}
)";

// After the lit generic vertex program colour0 has alpha 1, since d + 1 is clamped, and the
// texture's alpha passes unchanged; after the orthographic one the vertex's alpha scales it.
constexpr const char* SHADER_PS20_LIT_GENERIC = R"(
void main()
{
    EmitColour(texture(samplerStage0, texcoord0) * colour0);
}
)";

// Leaves colour0 out, so neither light nor vertex alpha has an effect.
constexpr const char* SHADER_PS20_TEX0_FULL_BRIGHT = R"(
void main()
{
    EmitColour(texture(samplerStage0, texcoord0));
}
)";

// The backdrop of pictures: a light checker whose squares are 1 / 512 of the texture
// coordinates, which the frame gives in units of 4096 view pixels (squares of 8 pixels).
constexpr const char* SHADER_PS20_CHECKER = R"(
void main()
{
    ivec2 square = ivec2(floor(texcoord0 * 512.0));
    float light = ((square.x + square.y) & 1) == 0 ? 1.0 : 0.8;
    EmitColour(vec4(light, light, light, 1.0));
}
)";

struct ShaderProgram {
    const char* name;
    const char* source;
};

constexpr std::array<ShaderProgram, 9> SHADER_PROGRAMS = {{
    {"vs20_Untextured", SHADER_VS20_UNTEXTURED},
    {"vs20_LitUntextured", SHADER_VS20_LIT_UNTEXTURED},
    {"vs20_LitGeneric", SHADER_VS20_LIT_GENERIC},
    {"vs20_SkinnedLitGeneric", SHADER_VS20_LIT_GENERIC},
    {"vs20_Orthographic", SHADER_VS20_ORTHOGRAPHIC},
    {"ps20_Untextured", SHADER_PS20_UNTEXTURED},
    {"ps20_LitGeneric", SHADER_PS20_LIT_GENERIC},
    {"ps20_Tex0FullBright", SHADER_PS20_TEX0_FULL_BRIGHT},
    {"ps20_Checker", SHADER_PS20_CHECKER},
}};

} // namespace

const char* ShaderProgramSource(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The match is exact, case included, unlike the lookup in ShaderRegistry.
    for (const ShaderProgram& program : SHADER_PROGRAMS) {
        if (std::strcmp(program.name, name) == 0)
            return program.source;
    }
    return nullptr;
}
