#pragma once

#include "model/gltf_document.h"
#include "scene/scene.h"

#include <cstdint>
#include <map>
#include <tuple>

// The glTF materials of the renderer's materials, each made once: the stage 0 texture as an
// embedded PNG image with its sampler, two-sided as doubleSided, blending and alpha testing
// as the alpha modes BLEND and MASK.
class GltfMaterials {
public:
    GltfMaterials(GltfDocument& document, Scene& stores);

    // The glTF material of a renderer material.
    int MaterialOf(int32_t material);

private:
    using SamplerKey = std::tuple<uint8_t, uint8_t, uint8_t, uint8_t, uint8_t>;

    // The glTF texture of a stage, -1 when it has no picture to embed.
    int TextureOf(const MaterialStage& stage);
    int ImageOf(int32_t handle);
    int SamplerOf(const MaterialStage& stage);

    GltfDocument& document;
    Scene& stores;
    std::map<int32_t, int> materials;
    std::map<int32_t, int> images; // texture handle -> image, -1 when it cannot be encoded
    std::map<SamplerKey, int> samplers;
    std::map<std::pair<int, int>, int> textures; // (image, sampler) -> texture
};
