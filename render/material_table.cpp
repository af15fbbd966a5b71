/*
 * Keeps the scene's material records in a growing array, edits them by index, and sets them on the
 * device. Init readies the shaders and textures, creates material 0 and gives the device the
 * template's states; the setters then change records only, and nothing they write reaches the
 * device until Apply. Apply compares the record with current, the mirror of what was last sent,
 * and sends the differences. Indices outside the array are ignored by the setters and by Apply.
 * States mirrored in current must not be changed on the device elsewhere, or needed calls are
 * skipped.
 */
#include "render/material_table.h"

#include "render/shader_programs.h"

namespace {

uint32_t FilterValue(uint8_t code)
{
    // Codes above TEXF_ANISOTROPIC are read as point filtering, so an unknown byte in a record
    // never reaches the device.
    return code <= gpu::TEXF_ANISOTROPIC ? code : gpu::TEXF_POINT;
}

uint32_t AddressValue(uint8_t code)
{
    // Only mirror and clamp pass through; any other code means wrap.
    return code == gpu::TADDRESS_MIRROR || code == gpu::TADDRESS_CLAMP ? code : gpu::TADDRESS_WRAP;
}

uint32_t SamplerValue(gpu::SamplerState state, uint8_t code)
{
    return state == gpu::SAMP_ADDRESSU || state == gpu::SAMP_ADDRESSV ? AddressValue(code) : FilterValue(code);
}

// The sampler state each code of a stage sets, in the order they reach the device.
struct StageSamplerCode {
    gpu::SamplerState state;
    // A pointer to member lets Init and Apply walk the same table over different stages.
    uint8_t MaterialStage::*code;
};

constexpr StageSamplerCode MATERIAL_SAMPLER_CODES[] = {
    {gpu::SAMP_MINFILTER, &MaterialStage::minFilter},
    {gpu::SAMP_MAGFILTER, &MaterialStage::magFilter},
    {gpu::SAMP_MIPFILTER, &MaterialStage::mipFilter},
    {gpu::SAMP_ADDRESSU, &MaterialStage::addressU},
    {gpu::SAMP_ADDRESSV, &MaterialStage::addressV},
};

} // namespace

MaterialTable::MaterialTable(gpu::Device& device, ShaderRegistry& shaders, TextureCache& textures)
    : device(device), shaders(shaders), textures(textures)
{
}

bool MaterialTable::Init()
{
    // Emptied first, so that the Append below gives index 0 even when Init runs a second time.
    records.clear();
    shaders.RegisterPixelShader("ps20_Tex0FullBright", ShaderProgramSource("ps20_Tex0FullBright"), nullptr);
    // This handle is kept because material 0 is made with it; the one registered before it is not
    // needed here.
    uint8_t litGeneric = shaders.RegisterPixelShader("ps20_LitGeneric", ShaderProgramSource("ps20_LitGeneric"),
                                                     nullptr);
    // Must come before textures.Find(0) below, which looks for the checker in this cache.
    if (!textures.Init(TextureCache::TEXTURE_UNNAMED_COUNT, TextureCache::TEXTURE_NAMED_CAPACITY))
        return false;
    // Material 0 has to be the lit one, so a missing shader or any other index fails the whole
    // Init.
    if (litGeneric == SHADER_NONE || Append(litGeneric) != 0)
        return false;
    // From here on current must equal what the device holds. Each state is therefore sent without
    // a comparison, as the device's earlier values are unknown.
    current = templateRecord;
    SetFlagRenderState(MAT_TWO_SIDED, (current.flags & MAT_TWO_SIDED) != 0);
    SetFlagRenderState(MAT_ALPHA_TEST, (current.flags & MAT_ALPHA_TEST) != 0);
    // Set once: Apply moves the reference but leaves the comparison alone.
    device.SetRenderState(gpu::RS_ALPHAFUNC, gpu::CMP_GREATEREQUAL);
    device.SetRenderState(gpu::RS_ALPHAREF, current.alphaReference);
    SetFlagRenderState(MAT_ALPHA_BLEND, (current.flags & MAT_ALPHA_BLEND) != 0);
    device.SetRenderState(gpu::RS_SRCBLEND, current.sourceBlend);
    device.SetRenderState(gpu::RS_DESTBLEND, current.destinationBlend);
    Image* checker = textures.Find(0);
    for (uint32_t stage = 0; stage < Material::STAGE_COUNT; ++stage) {
        const MaterialStage& codes = current.stages[stage];
        if (checker != nullptr && checker->Use())
            device.SetTexture(stage, checker);
        for (const StageSamplerCode& sampler : MATERIAL_SAMPLER_CODES)
            device.SetSamplerState(stage, sampler.state, SamplerValue(sampler.state, codes.*sampler.code));
    }
    return true;
}

int32_t MaterialTable::Append(uint8_t pixelShader)
{
    // Grows by a fixed step instead of the vector's own factor. Growing moves the records, so
    // pointers from Get or Mutable must not be held across an Append.
    if (records.size() == records.capacity())
        records.reserve(records.capacity() + GROWTH_STEP);
    records.push_back(templateRecord);
    records.back().shader = pixelShader;
    return static_cast<int32_t>(records.size() - 1);
}

// The pointer stays good until the records grow or are cleared; callers test for null instead of
// checking the index themselves.
const Material* MaterialTable::Get(int32_t material) const
{
    if (material < 0 || static_cast<size_t>(material) >= records.size())
        return nullptr;
    return &records[static_cast<size_t>(material)];
}

Material* MaterialTable::Mutable(int32_t material)
{
    // The cast is legal because this method is not const, so the records themselves are not const
    // either.
    return const_cast<Material*>(Get(material));
}

MaterialStage* MaterialTable::MutableStage(int32_t material, uint32_t stage)
{
    Material* record = Mutable(material);
    // The record is tested first, since an index out of range gives no stage to point at.
    if (record == nullptr || stage >= Material::STAGE_COUNT)
        return nullptr;
    return &record->stages[stage];
}

void MaterialTable::SetShader(int32_t material, uint8_t pixelShader)
{
    if (Material* record = Mutable(material))
        record->shader = pixelShader;
}

// Alpha test and alpha blend exclude each other here: each known mode sets at most one and clears
// the other. The alpha reference is not touched, and an unknown mode leaves the record as it was.
void MaterialTable::SetBlendMode(int32_t material, uint32_t mode)
{
    Material* record = Mutable(material);
    if (record == nullptr)
        return;
    switch (mode) {
    case BLEND_MODE_OPAQUE:
    case BLEND_MODE_SOLID:
        // The blend factors stay in the record; they have no effect while blending is off.
        record->flags &= static_cast<uint8_t>(~(MAT_ALPHA_TEST | MAT_ALPHA_BLEND));
        break;
    case BLEND_MODE_ALPHA_TEST:
        record->flags = static_cast<uint8_t>((record->flags | MAT_ALPHA_TEST) & ~MAT_ALPHA_BLEND);
        break;
    case BLEND_MODE_ALPHA_BLEND:
    case BLEND_MODE_ADDITIVE:
        record->flags = static_cast<uint8_t>((record->flags | MAT_ALPHA_BLEND) & ~MAT_ALPHA_TEST);
        record->sourceBlend = gpu::BLEND_SRCALPHA;
        // With a source alpha of 0.25, additive gives 0.25 of the source plus the whole
        // destination, while plain blending gives 0.25 of the source plus 0.75 of the destination.
        record->destinationBlend = mode == BLEND_MODE_ADDITIVE ? gpu::BLEND_ONE : gpu::BLEND_INVSRCALPHA;
        break;
    default:
        break;
    }
}

void MaterialTable::SetFlag(int32_t material, uint8_t flag, bool on)
{
    // The flag is used as a mask, so several flags joined with | can be set or cleared in one
    // call.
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
    // The -1 for a bad index or stage is the same value Apply reads as a stage to leave alone.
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
    // Texture 0, the checker, keeps hard texels and no mipmaps whatever the caller asks for. The
    // test reads the texture held now, so the stage's texture must be set before its filters.
    bool checker = codes->texture == 0;
    codes->minFilter = checker ? gpu::TEXF_POINT : minFilter;
    codes->magFilter = checker ? gpu::TEXF_POINT : magFilter;
    codes->mipFilter = checker ? gpu::TEXF_NONE : mipFilter;
}

void MaterialTable::SetStageAddressing(int32_t material, uint32_t stage, uint8_t addressU, uint8_t addressV)
{
    MaterialStage* codes = MutableStage(material, stage);
    if (codes == nullptr)
        return;
    // As with the filters, the checker's own addressing wins, and the texture must be set first.
    bool checker = codes->texture == 0;
    codes->addressU = checker ? gpu::TADDRESS_WRAP : addressU;
    codes->addressV = checker ? gpu::TADDRESS_WRAP : addressV;
}

void MaterialTable::SetFlagRenderState(uint8_t flag, bool set)
{
    switch (flag) {
    case MAT_TWO_SIDED:
        device.SetRenderState(gpu::RS_CULLMODE, set ? gpu::CULL_NONE : gpu::CULL_CCW);
        break;
    case MAT_ALPHA_TEST:
        device.SetRenderState(gpu::RS_ALPHATESTENABLE, set ? 1 : 0);
        break;
    // Takes any flag but the two above as the blend flag.
    default:
        device.SetRenderState(gpu::RS_ALPHABLENDENABLE, set ? 1 : 0);
        break;
    }
}

void MaterialTable::SetFlagState(uint8_t flag, const Material& material)
{
    // Nothing is sent unless this one bit differs; differences in other flags wait for their own
    // call.
    if (((material.flags ^ current.flags) & flag) == 0)
        return;
    SetFlagRenderState(flag, (material.flags & flag) != 0);
    current.flags = static_cast<uint8_t>((current.flags & ~flag) | (material.flags & flag));
}

void MaterialTable::SetSamplerCode(uint32_t stage, gpu::SamplerState state, uint8_t code, uint8_t& currentCode)
{
    // Both sides are raw codes, so two unknown codes that end as the same device value still count
    // as a change.
    if (code == currentCode)
        return;
    device.SetSamplerState(stage, state, SamplerValue(state, code));
    currentCode = code;
}

void MaterialTable::Apply(int32_t material)
{
    const Material* record = Get(material);
    if (record == nullptr)
        return;
    // Bound on each call without a look at the mirror, which is not used for shaders here.
    shaders.Bind(record->shader);
    SetFlagState(MAT_TWO_SIDED, *record);
    SetFlagState(MAT_ALPHA_TEST, *record);
    if (record->alphaReference != current.alphaReference) {
        device.SetRenderState(gpu::RS_ALPHAREF, record->alphaReference);
        current.alphaReference = record->alphaReference;
    }
    SetFlagState(MAT_ALPHA_BLEND, *record);
    // The factors are compared whether or not the material blends, which keeps the mirror true for
    // the next one that does.
    if (record->sourceBlend != current.sourceBlend) {
        device.SetRenderState(gpu::RS_SRCBLEND, record->sourceBlend);
        current.sourceBlend = record->sourceBlend;
    }
    if (record->destinationBlend != current.destinationBlend) {
        device.SetRenderState(gpu::RS_DESTBLEND, record->destinationBlend);
        current.destinationBlend = record->destinationBlend;
    }
    for (uint32_t stage = 0; stage < Material::STAGE_COUNT; ++stage) {
        const MaterialStage& wanted = record->stages[stage];
        // The stage keeps its earlier texture and its sampler states as well.
        if (wanted.texture == -1)
            continue;
        MaterialStage& set = current.stages[stage];
        // A handle may name a new Image since it was bound (released or evicted and loaded
        // again, or made again in place), and the device lets go of a stage whose Image goes,
        // so the stage is compared with what the device holds. A handle that names no Image
        // any more leaves the stage as it was.
        Image* image = textures.Find(wanted.texture);
        if (wanted.texture != set.texture || device.GetTexture(stage) != image) {
            if (image != nullptr && image->Use())
                device.SetTexture(stage, image);
            // Stored even if Use failed; the device then still holds another Image, so the next
            // Apply tries again.
            set.texture = wanted.texture;
        }
        for (const StageSamplerCode& sampler : MATERIAL_SAMPLER_CODES)
            SetSamplerCode(stage, sampler.state, wanted.*sampler.code, set.*sampler.code);
    }
}

void MaterialTable::Shutdown()
{
    // clear alone keeps the memory, so shrink_to_fit asks for it back. Afterwards Get gives null
    // for every index and Apply does nothing.
    records.clear();
    records.shrink_to_fit();
    textures.Shutdown();
}
