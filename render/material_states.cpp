/*
 * Puts a material's shader, render states, textures and sampler states on the device, leaving out
 * states that did not change. The member current mirrors what was last sent: Init gives device and
 * mirror the same values, and Apply compares a record with the mirror, sends the differences and
 * updates it. Init must run before the first Apply, once the texture cache can answer for handle
 * 0. A state changed on the device by another route makes the mirror stale, and Apply may then
 * skip a call that is needed.
 */
#include "render/material_states.h"

namespace {

uint32_t FilterValue(uint8_t code)
{
    // A code past TEXF_ANISOTROPIC falls back to point filtering, so the device gets a known
    // filter whatever byte a record holds.
    return code <= gpu::TEXF_ANISOTROPIC ? code : gpu::TEXF_POINT;
}

uint32_t AddressValue(uint8_t code)
{
    return code == gpu::TADDRESS_MIRROR || code == gpu::TADDRESS_CLAMP ? code : gpu::TADDRESS_WRAP;
}

uint32_t SamplerValue(gpu::SamplerState state, uint8_t code)
{
    return state == gpu::SAMP_ADDRESSU || state == gpu::SAMP_ADDRESSV ? AddressValue(code) : FilterValue(code);
}

// The sampler state each code of a stage sets, in the order they reach the device.
struct StageSamplerCode {
    gpu::SamplerState state;
    // A pointer to member, so one table entry reaches the same code in the wanted stage and in the
    // mirrored one.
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

MaterialStates::MaterialStates(gpu::Device& device, ShaderRegistry& shaders, const MaterialTable& materials,
                               TextureCache& textures)
    : device(device), shaders(shaders), materials(materials), textures(textures)
{
}

void MaterialStates::Init()
{
    current = Material();
    SetFlagRenderState(MAT_TWO_SIDED, (current.flags & MAT_TWO_SIDED) != 0);
    SetFlagRenderState(MAT_ALPHA_TEST, (current.flags & MAT_ALPHA_TEST) != 0);
    // Apply changes the reference but not this comparison, so it is set once here and has no
    // mirrored value.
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
}

void MaterialStates::SetFlagRenderState(uint8_t flag, bool set)
{
    switch (flag) {
    case MAT_TWO_SIDED:
        device.SetRenderState(gpu::RS_CULLMODE, set ? gpu::CULL_NONE : gpu::CULL_CCW);
        break;
    case MAT_ALPHA_TEST:
        device.SetRenderState(gpu::RS_ALPHATESTENABLE, set ? 1 : 0);
        break;
    default:
        // Every flag without a case of its own lands here and switches blending, so a new flag
        // needs its own case.
        device.SetRenderState(gpu::RS_ALPHABLENDENABLE, set ? 1 : 0);
        break;
    }
}

void MaterialStates::SetFlagState(uint8_t flag, const Material& material)
{
    // XOR leaves the bits that differ and the mask picks one: wanted 0b101 against current 0b001
    // gives 0b100, so only the flag of that bit goes on.
    if (((material.flags ^ current.flags) & flag) == 0)
        return;
    SetFlagRenderState(flag, (material.flags & flag) != 0);
    current.flags = static_cast<uint8_t>((current.flags & ~flag) | (material.flags & flag));
}

void MaterialStates::SetSamplerCode(uint32_t stage, gpu::SamplerState state, uint8_t code, uint8_t& currentCode)
{
    // The raw codes are compared, not the values SamplerValue makes of them, so the mirror must
    // hold raw codes too.
    if (code == currentCode)
        return;
    device.SetSamplerState(stage, state, SamplerValue(state, code));
    currentCode = code;
}

void MaterialStates::Apply(int32_t material)
{
    const Material* record = materials.Get(material);
    if (record == nullptr)
        return;
    shaders.Bind(record->shader);
    SetFlagState(MAT_TWO_SIDED, *record);
    SetFlagState(MAT_ALPHA_TEST, *record);
    if (record->alphaReference != current.alphaReference) {
        device.SetRenderState(gpu::RS_ALPHAREF, record->alphaReference);
        current.alphaReference = record->alphaReference;
    }
    SetFlagState(MAT_ALPHA_BLEND, *record);
    // Blend factors are followed even while blending is off, so they are right when a later
    // material turns it on.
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
        // A stage of -1 keeps the texture and samplers of whichever material set it last.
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
            // Noted even when nothing was bound. If Use failed, the comparison with GetTexture
            // still differs at the next Apply, which tries again.
            set.texture = wanted.texture;
        }
        for (const StageSamplerCode& sampler : MATERIAL_SAMPLER_CODES)
            SetSamplerCode(stage, sampler.state, wanted.*sampler.code, set.*sampler.code);
    }
}
