/*
 * Sets up the materials of the flat picture preview and of the checker under it. The preview's
 * material and full-view quad are made once; the render view then places that quad for each frame
 * and finds the picture through stage 0 of the material, so the texture set there is what the
 * preview shows. Failures come back as an index of -1.
 */
#include "render/preview_material.h"

#include "render/render_view.h"
#include "render/shader_programs.h"

namespace {

constexpr char PREVIEW_PIXEL_SHADER[] = "ps20_LitGeneric";
constexpr char ALPHA_CHECKER_PIXEL_SHADER[] = "ps20_Checker";

} // namespace

PreviewMaterial CreatePreviewMaterial(RendererStores& stores)
{
    PreviewMaterial preview;
    preview.shader = stores.shaders.Find(PREVIEW_PIXEL_SHADER, SHADER_PIXEL_BASE);
    preview.materialIndex = stores.materials.Append(preview.shader);
    preview.materials = &stores.materials;
    if (preview.materialIndex == -1)
        return preview;
    stores.materials.SetStageTexture(preview.materialIndex, 0, 0);
    stores.materials.SetBlendMode(preview.materialIndex, BLEND_MODE_ALPHA_BLEND);
    // The render view takes quad 0 of the overlay as the preview, so this quad has to be the first
    // one added.
    stores.overlay.AddQuad(preview.materialIndex, 0.0f, 0.0f, 1.0f, 1.0f);
    return preview;
}

void ShowPreviewBackdrop(const PreviewMaterial& preview)
{
    if (preview.materials == nullptr || preview.materialIndex == -1)
        return;
    // A default stage holds the starting texture, filters and addressing, so a picture's own
    // settings do not linger on the backdrop.
    const MaterialStage start;
    preview.materials->SetStageTexture(preview.materialIndex, 0, start.texture);
    preview.materials->SetStageFilters(preview.materialIndex, 0, start.minFilter, start.magFilter, start.mipFilter);
    preview.materials->SetStageAddressing(preview.materialIndex, 0, start.addressU, start.addressV);
}

int32_t CreateAlphaChecker(RendererStores& stores)
{
    uint8_t shader = stores.programs.RegisterPixelShader(ALPHA_CHECKER_PIXEL_SHADER,
                                                         ShaderProgramSource(ALPHA_CHECKER_PIXEL_SHADER), nullptr);
    if (shader == SHADER_NONE)
        return -1;
    int32_t material = stores.materials.Append(shader);
    stores.materials.SetBlendMode(material, BLEND_MODE_OPAQUE);
    return material;
}
