#pragma once

#include "foundation/short_string.h"
#include "render/gpu/device.h"
#include "render/vertex_layout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// Shader indices: 64 + k is the k-th vertex shader, 128 + k the k-th pixel shader.
constexpr uint8_t SHADER_VERTEX_BASE = 64;
constexpr uint8_t SHADER_PIXEL_BASE = 128;
constexpr uint8_t SHADER_NONE = 255;

// Writes float4 registers into the scratch and returns how many; the registry uploads them as
// vertex shader constants from register 0 on every bind.
using ConstantsCallback = std::function<uint32_t(float* scratch)>;

// Named vertex and pixel shaders, the vertex layouts they imply, and their constant uploads.
class ShaderRegistry {
public:
    static constexpr uint32_t SHADER_CAPACITY = 64;
    static constexpr uint32_t LAYOUT_CAPACITY = 32;
    static constexpr uint32_t NAME_LIMIT = 63;
    static constexpr uint32_t SCRATCH_REGISTERS = 256;

    explicit ShaderRegistry(gpu::Device& device);

    // The index of a shader of the kind (SHADER_VERTEX_BASE or SHADER_PIXEL_BASE), or SHADER_NONE.
    uint8_t Find(const char* name, uint8_t kindBase) const;
    // source: the program's GLSL 330 text (see render/shader_programs.h).
    uint8_t RegisterVertexShader(const char* name, const char* source, uint32_t elementMask,
                                 ConstantsCallback callback);
    uint8_t RegisterPixelShader(const char* name, const char* source, ConstantsCallback callback);
    uint8_t FindOrCreateLayout(uint32_t elementMask);
    // The layout of a vertex shader; null for SHADER_NONE and for indices without an entry.
    const VertexLayout* LayoutOf(uint8_t vertexShader) const;
    void Bind(uint8_t shader);
    void Shutdown();

    uint32_t LayoutCount() const { return layoutCount; }
    uint8_t VertexShaderCount() const { return vertexCount; }
    uint8_t PixelShaderCount() const { return pixelCount; }

private:
    struct Entry {
        ShortString name;
        uint8_t layout = SHADER_NONE;
        ConstantsCallback callback;
        std::unique_ptr<gpu::Shader> shader;
    };

    const Entry* EntryOf(uint8_t shader) const;
    uint8_t Register(Entry* entries, uint8_t& count, uint8_t kindBase, const char* name,
                     std::unique_ptr<gpu::Shader> shader, uint8_t layout, ConstantsCallback callback);

    gpu::Device& device;
    uint32_t layoutCount = 0;
    std::array<VertexLayout, LAYOUT_CAPACITY> layouts;
    uint8_t vertexCount = 0;
    uint8_t pixelCount = 0;
    uint8_t currentLayout = SHADER_NONE;
    uint8_t currentVertexShader = SHADER_NONE;
    uint8_t currentPixelShader = SHADER_NONE;
    std::array<Entry, SHADER_CAPACITY> vertexEntries;
    std::array<Entry, SHADER_CAPACITY> pixelEntries;
    std::array<float, SCRATCH_REGISTERS * 4> scratch = {};
};
