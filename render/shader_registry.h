#pragma once

#include "render/gpu/device.h"
#include "scene/shader_table.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// Writes float4 registers into the scratch and returns how many; the registry uploads them as
// vertex shader constants from register 0 on every bind.
using ConstantsCallback = std::function<uint32_t(float* scratch)>;

// The device's programs of the scene's shader table, the declarations of its layouts and the
// shaders' constant uploads. A shader's index is the table's.
class ShaderRegistry {
public:
    static constexpr uint32_t SCRATCH_REGISTERS = 256;

    ShaderRegistry(gpu::Device& device, ShaderTable& table);

    uint8_t Find(const char* name, uint8_t kindBase) const { return table.Find(name, kindBase); }
    // source: the program's GLSL 330 text (see render/shader_programs.h). A name the table has
    // keeps its index, and gets its program when it has none yet.
    uint8_t RegisterVertexShader(const char* name, const char* source, uint32_t elementMask,
                                 ConstantsCallback callback);
    uint8_t RegisterPixelShader(const char* name, const char* source, ConstantsCallback callback);
    // Makes the program of every shader of the table that has none, from the renderer's source
    // of its name; false when one cannot be made.
    bool CreatePrograms();
    // Sets the constants a shader uploads on every bind.
    void SetConstants(uint8_t shader, ConstantsCallback callback);
    uint8_t FindOrCreateLayout(uint32_t elementMask);
    const VertexLayout* LayoutOf(uint8_t vertexShader) const { return table.LayoutOf(vertexShader); }
    // The declaration of a vertex shader's layout; null for indices without an entry.
    const gpu::VertexDeclaration* DeclarationOf(uint8_t vertexShader) const;
    void Bind(uint8_t shader);
    void Shutdown();

    uint32_t LayoutCount() const { return table.LayoutCount(); }
    uint8_t VertexShaderCount() const { return table.VertexShaderCount(); }
    uint8_t PixelShaderCount() const { return table.PixelShaderCount(); }

private:
    struct Program {
        ConstantsCallback callback;
        std::unique_ptr<gpu::Shader> shader;
    };

    Program* ProgramOf(uint8_t shader);
    std::unique_ptr<gpu::Shader> CreateShader(uint8_t kindBase, const char* source);
    uint8_t Register(uint8_t kindBase, const char* name, const char* source, uint32_t elementMask,
                     ConstantsCallback callback);
    bool CreateDeclaration(uint8_t layout);

    gpu::Device& device;
    ShaderTable& table;
    uint8_t currentLayout = SHADER_NONE;
    uint8_t currentVertexShader = SHADER_NONE;
    uint8_t currentPixelShader = SHADER_NONE;
    std::array<Program, ShaderTable::SHADER_CAPACITY> vertexPrograms;
    std::array<Program, ShaderTable::SHADER_CAPACITY> pixelPrograms;
    std::array<std::unique_ptr<gpu::VertexDeclaration>, ShaderTable::LAYOUT_CAPACITY> declarations;
    std::array<float, SCRATCH_REGISTERS * 4> scratch = {};
};
