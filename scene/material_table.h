#pragma once

#include "image/sampler_codes.h"
#include "image/texture_cache.h"
#include "image/texture_materials.h"
#include "scene/shader_table.h"

#include <cstdint>
#include <vector>

enum MaterialFlag : uint8_t {
    MAT_TWO_SIDED = 0x01,   // no culling; otherwise counter-clockwise triangles are culled
    MAT_ALPHA_TEST = 0x02,
    MAT_ALPHA_BLEND = 0x04, // also puts the material's subsets into the translucent pass
};

// Blend modes of MaterialTable::SetBlendMode.
enum : uint32_t {
    BLEND_MODE_OPAQUE = 0,
    BLEND_MODE_ALPHA_TEST = 1,
    BLEND_MODE_ALPHA_BLEND = 2,
    BLEND_MODE_ADDITIVE = 3,
    BLEND_MODE_SOLID = 4, // the same as opaque
};

// Blend factors: Direct3D's numbers, which the device takes as they are.
constexpr uint8_t MATERIAL_BLEND_ONE = 2;
constexpr uint8_t MATERIAL_BLEND_SRCALPHA = 5;
constexpr uint8_t MATERIAL_BLEND_INVSRCALPHA = 6;

// Filter codes: 0 none, 1 point, 2 linear, 3 anisotropic (others point); addressing codes:
// 2 mirror, 3 clamp (others wrap). They equal Direct3D's values.
struct MaterialStage {
    int32_t texture = 0; // texture handle: -1 none, 0 the checker texture
    uint8_t mipFilter = TEXF_POINT;
    uint8_t minFilter = TEXF_POINT;
    uint8_t magFilter = TEXF_POINT;
    uint8_t addressU = TADDRESS_WRAP;
    uint8_t addressV = TADDRESS_WRAP;
};

struct Material {
    static constexpr uint32_t STAGE_COUNT = 4;

    uint8_t shader = SHADER_NONE; // pixel shader index
    uint8_t flags = 0;
    uint8_t alphaReference = 128;
    uint8_t sourceBlend = MATERIAL_BLEND_SRCALPHA;
    uint8_t destinationBlend = MATERIAL_BLEND_INVSRCALPHA;
    MaterialStage stages[STAGE_COUNT];
};

// The materials that loaders append and fill; the renderer sets them on its device. Material 0
// is the default. Indices out of range are ignored.
class MaterialTable : public TextureMaterials {
public:
    static constexpr uint32_t GROWTH_STEP = 256;

    MaterialTable(ShaderTable& shaders, TextureCache& textures);

    // Adds the two textured pixel shaders to the table, starts the texture cache and appends
    // material 0.
    bool Init();
    int32_t Append(uint8_t pixelShader) override;
    void SetShader(int32_t material, uint8_t pixelShader) override;
    void SetBlendMode(int32_t material, uint32_t mode);
    // Sets or clears one of the MaterialFlag bits (MAT_TWO_SIDED for materials without culling).
    void SetFlag(int32_t material, uint8_t flag, bool on = true);
    void SetStageTexture(int32_t material, uint32_t stage, int32_t texture) override;
    int32_t StageTexture(int32_t material, uint32_t stage) const override;
    // The checker texture always filters point, point, none.
    void SetStageFilters(int32_t material, uint32_t stage, uint8_t minFilter, uint8_t magFilter,
                         uint8_t mipFilter) override;
    // The checker texture always wraps.
    void SetStageAddressing(int32_t material, uint32_t stage, uint8_t addressU, uint8_t addressV) override;
    void Shutdown();

    // The record of a material, null for an index out of range.
    const Material* Get(int32_t material) const;
    uint32_t Count() const { return static_cast<uint32_t>(records.size()); }

private:
    Material* Mutable(int32_t material);
    MaterialStage* MutableStage(int32_t material, uint32_t stage);

    ShaderTable& shaders;
    TextureCache& textures;
    std::vector<Material> records;
};
