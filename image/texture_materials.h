#pragma once

#include "image/sampler_codes.h"

#include <cstdint>

// What the image dispatch asks of the renderer's material table. The renderer implements it;
// the images subsystem only sets a material's pixel shader and its stage textures and codes.
class TextureMaterials {
public:
    virtual ~TextureMaterials() = default;
    // A new material with the pixel shader; its index, or -1.
    virtual int32_t Append(uint8_t pixelShader) = 0;
    virtual void SetShader(int32_t material, uint8_t pixelShader) = 0;
    virtual void SetStageTexture(int32_t material, uint32_t stage, int32_t handle) = 0;
    // The texture handle of a stage, -1 for a material that does not exist.
    virtual int32_t StageTexture(int32_t material, uint32_t stage) const = 0;
    virtual void SetStageFilters(int32_t material, uint32_t stage, uint8_t minification, uint8_t magnification,
                                 uint8_t mip) = 0;
    virtual void SetStageAddressing(int32_t material, uint32_t stage, uint8_t u, uint8_t v) = 0;
};
