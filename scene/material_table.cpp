/*
 * Keeps the materials in one growing array, addressed by index. Writes go through Mutable or
 * MutableStage, which share Get's range check, so a bad index changes nothing. Init must come
 * before loaders append, since it empties the array and claims index 0 for the default material.
 */
#include "scene/material_table.h"

MaterialTable::MaterialTable(ShaderTable& shaders, TextureCache& textures) : shaders(shaders), textures(textures)
{
}

bool MaterialTable::Init()
{
    records.clear();
    shaders.AddPixelShader("ps20_Tex0FullBright");
    uint8_t litGeneric = shaders.AddPixelShader("ps20_LitGeneric");
    if (!textures.Init(TextureCache::TEXTURE_UNNAMED_COUNT, TextureCache::TEXTURE_NAMED_CAPACITY))
        return false;
    // Without the lit shader no default material is appended and Init fails.
    return litGeneric != SHADER_NONE && Append(litGeneric) == 0;
}

int32_t MaterialTable::Append(uint8_t pixelShader)
{
    // Capacity grows in steps of 256 records. Growing moves the records, so a pointer from Get
    // must not be kept across an Append.
    if (records.size() == records.capacity())
        records.reserve(records.capacity() + GROWTH_STEP);
    records.emplace_back();
    records.back().shader = pixelShader;
    return static_cast<int32_t>(records.size() - 1);
}

const Material* MaterialTable::Get(int32_t material) const
{
    if (material < 0 || static_cast<size_t>(material) >= records.size())
        return nullptr;
    return &records[static_cast<size_t>(material)];
}

Material* MaterialTable::Mutable(int32_t material)
{
    // The cast is allowed because this method is not const, and neither are the records.
    return const_cast<Material*>(Get(material));
}

MaterialStage* MaterialTable::MutableStage(int32_t material, uint32_t stage)
{
    Material* record = Mutable(material);
    if (record == nullptr || stage >= Material::STAGE_COUNT)
        return nullptr;
    return &record->stages[stage];
}

void MaterialTable::SetShader(int32_t material, uint8_t pixelShader)
{
    if (Material* record = Mutable(material))
        record->shader = pixelShader;
}

// Alpha test and alpha blend exclude each other here, while other flags such as MAT_TWO_SIDED
// survive: flags 0x03 become 0x05 under alpha blending. Opaque and alpha-test modes leave the
// blend factors as they were, and an unknown mode changes nothing.
void MaterialTable::SetBlendMode(int32_t material, uint32_t mode)
{
    Material* record = Mutable(material);
    if (record == nullptr)
        return;
    switch (mode) {
    case BLEND_MODE_OPAQUE:
    case BLEND_MODE_SOLID:
        record->flags &= static_cast<uint8_t>(~(MAT_ALPHA_TEST | MAT_ALPHA_BLEND));
        break;
    case BLEND_MODE_ALPHA_TEST:
        record->flags = static_cast<uint8_t>((record->flags | MAT_ALPHA_TEST) & ~MAT_ALPHA_BLEND);
        break;
    case BLEND_MODE_ALPHA_BLEND:
    case BLEND_MODE_ADDITIVE:
        record->flags = static_cast<uint8_t>((record->flags | MAT_ALPHA_BLEND) & ~MAT_ALPHA_TEST);
        record->sourceBlend = MATERIAL_BLEND_SRCALPHA;
        record->destinationBlend = mode == BLEND_MODE_ADDITIVE ? MATERIAL_BLEND_ONE : MATERIAL_BLEND_INVSRCALPHA;
        break;
    default:
        break;
    }
}

void MaterialTable::SetFlag(int32_t material, uint8_t flag, bool on)
{
    if (Material* record = Mutable(material))
        record->flags = static_cast<uint8_t>(on ? record->flags | flag : record->flags & ~flag);
}

void MaterialTable::SetStageTexture(int32_t material, uint32_t stage, int32_t texture)
{
    if (MaterialStage* codes = MutableStage(material, stage))
        codes->texture = texture;
}

int32_t MaterialTable::StageTexture(int32_t material, uint32_t stage) const
{
    const Material* record = Get(material);
    // A bad index gives -1, the same answer as a stage without a texture.
    if (record == nullptr || stage >= Material::STAGE_COUNT)
        return -1;
    return record->stages[stage].texture;
}

void MaterialTable::SetStageFilters(int32_t material, uint32_t stage, uint8_t minFilter, uint8_t magFilter,
                                    uint8_t mipFilter)
{
    MaterialStage* codes = MutableStage(material, stage);
    if (codes == nullptr)
        return;
    // The handle is read now, so the texture must be set before the filters; setting it later does
    // not revise them.
    bool checker = codes->texture == 0;
    codes->minFilter = checker ? TEXF_POINT : minFilter;
    codes->magFilter = checker ? TEXF_POINT : magFilter;
    codes->mipFilter = checker ? TEXF_NONE : mipFilter;
}

void MaterialTable::SetStageAddressing(int32_t material, uint32_t stage, uint8_t addressU, uint8_t addressV)
{
    MaterialStage* codes = MutableStage(material, stage);
    if (codes == nullptr)
        return;
    // As with the filters, the stage's texture must already be set.
    bool checker = codes->texture == 0;
    codes->addressU = checker ? TADDRESS_WRAP : addressU;
    codes->addressV = checker ? TADDRESS_WRAP : addressV;
}

// Also shuts the texture cache, though the table only refers to it; the shader table is left
// alone.
void MaterialTable::Shutdown()
{
    records.clear();
    records.shrink_to_fit();
    textures.Shutdown();
}
