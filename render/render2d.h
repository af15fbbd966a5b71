#pragma once

#include "image/texture_cache.h"
#include "render/gpu/device.h"
#include "render/material_states.h"
#include "render/shader_registry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A screen-aligned quad in 16-bit units: 0..32767 stands for 0..1 of the view (origin top left,
// y down) or of the texture; z and w are the depth and the alpha (32767: the far plane, opaque).
struct OverlayQuad {
    int32_t material = -1;
    int16_t x0 = 0;
    int16_t y0 = 0;
    int16_t x1 = 0;
    int16_t y1 = 0;
    int16_t s0 = 0;
    int16_t t0 = 0;
    int16_t s1 = 0;
    int16_t t1 = 0;
    int16_t z = 32767;
    int16_t w = 32767;
};

// Quads over the whole view, independent of the camera, and a glyph atlas of the printable
// ASCII characters rendered at start.
class Render2d {
public:
    static constexpr uint32_t GLYPH_FIRST = 32;
    static constexpr uint32_t GLYPH_COUNT = 95;
    static constexpr uint32_t VERTEX_STRIDE = 12;
    static constexpr int16_t UNIT = 32767;

    Render2d(gpu::Device& device, ShaderRegistry& shaders, MaterialStates& materials, TextureCache& textures);

    // Renders the atlas of the face at the point size (the default sans face when the face is
    // not installed), registers "vs20_Orthographic" and makes room for capacity quads. Shows
    // "Error Creating Render2d" and returns false on any failure.
    bool Init(uint32_t quadCapacity, const char* face, uint32_t pointSize);
    // Corners as fractions of the view; a full overlay ignores further quads.
    void AddQuad(int32_t material, float x0, float y0, float x1, float y1);
    // All quads with quad 0's material.
    void Draw();
    // One quad that the overlay does not keep, with its own material.
    void DrawQuad(const OverlayQuad& quad);
    // Releases the vertex buffer and the quads; the atlas belongs to the texture cache.
    void Shutdown();

    uint8_t shader = SHADER_NONE;
    std::unique_ptr<gpu::VertexBuffer> vertexBuffer;
    uint32_t capacity = 0;
    std::vector<OverlayQuad> quads;
    uint32_t quadCount = 0;
    int32_t spacing = 0;
    // s0, t0, s1, t1 in the atlas for characters 32..126.
    std::array<std::array<float, 4>, GLYPH_COUNT> glyphs = {};
    int32_t atlasHandle = -1;
    uint32_t atlasWidth = 0;
    uint32_t atlasHeight = 0;

private:
    bool BuildAtlas(const char* face, uint32_t pointSize);
    // Writes the quads into the vertex buffer, each a strip of four vertices, and draws them
    // with the material; false when there is no buffer.
    void DrawStrips(std::span<const OverlayQuad> list, int32_t material);

    gpu::Device& device;
    ShaderRegistry& shaders;
    MaterialStates& materials;
    TextureCache& textures;
};
