#pragma once

#include "foundation/short_string.h"
#include "scene/vertex_layout.h"

#include <array>
#include <cstdint>
#include <string>

// Shader indices: 64 + k is the k-th vertex shader, 128 + k the k-th pixel shader.
constexpr uint8_t SHADER_VERTEX_BASE = 64;
constexpr uint8_t SHADER_PIXEL_BASE = 128;
constexpr uint8_t SHADER_NONE = 255;

// The scene's named vertex and pixel shaders and the vertex layouts they imply, in the order
// they were added, which gives their indices. The renderer makes a program of each name.
class ShaderTable {
public:
    static constexpr uint32_t SHADER_CAPACITY = 64;
    static constexpr uint32_t LAYOUT_CAPACITY = 32;
    static constexpr uint32_t NAME_LIMIT = 63;

    // The index of a shader of the kind (SHADER_VERTEX_BASE or SHADER_PIXEL_BASE), or SHADER_NONE.
    uint8_t Find(const char* name, uint8_t kindBase) const;
    // The index of the name, added when new; SHADER_NONE when the table or its layouts are full
    // or the mask gives one usage twice.
    uint8_t AddVertexShader(const char* name, uint32_t elementMask);
    uint8_t AddPixelShader(const char* name);
    uint8_t FindOrCreateLayout(uint32_t elementMask);
    // The layout of a vertex shader; null for SHADER_NONE and for indices without an entry.
    const VertexLayout* LayoutOf(uint8_t vertexShader) const;
    // The layout's index of a vertex shader, SHADER_NONE for any other index.
    uint8_t LayoutIndexOf(uint8_t vertexShader) const;
    const VertexLayout& Layout(uint8_t layout) const { return layouts[layout]; }
    // The name of a shader in the table, empty for any other index.
    std::string NameOf(uint8_t shader) const;
    void Shutdown();

    uint32_t LayoutCount() const { return layoutCount; }
    uint8_t VertexShaderCount() const { return vertexCount; }
    uint8_t PixelShaderCount() const { return pixelCount; }

private:
    struct Entry {
        ShortString name;
        uint8_t layout = SHADER_NONE;
    };

    const Entry* EntryOf(uint8_t shader) const;

    uint32_t layoutCount = 0;
    std::array<VertexLayout, LAYOUT_CAPACITY> layouts;
    uint8_t vertexCount = 0;
    uint8_t pixelCount = 0;
    std::array<Entry, SHADER_CAPACITY> vertexEntries;
    std::array<Entry, SHADER_CAPACITY> pixelEntries;
};
