#pragma once

#include "image/texture_cache.h"
#include "render/gpu/device.h"
#include "render/shader_registry.h"
#include "scene/material_table.h"

#include <cstdint>

// Sets the scene's materials on the device, skipping every state that is already set.
// Indices out of range are ignored.
class MaterialStates {
public:
    MaterialStates(gpu::Device& device, ShaderRegistry& shaders, const MaterialTable& materials,
                   TextureCache& textures);

    // Sets the device to match a new material's record.
    void Init();
    void Apply(int32_t material);

private:
    void SetFlagRenderState(uint8_t flag, bool set);
    void SetFlagState(uint8_t flag, const Material& material);
    void SetSamplerCode(uint32_t stage, gpu::SamplerState state, uint8_t code, uint8_t& currentCode);

    gpu::Device& device;
    ShaderRegistry& shaders;
    const MaterialTable& materials;
    TextureCache& textures;
    Material current;
};
