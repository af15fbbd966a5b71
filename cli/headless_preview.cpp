#include "cli/headless_preview.h"

#include "render/render_view.h"

namespace {

// The preview material of a texture draws with this pixel shader.
constexpr char PREVIEW_SHADER[] = "ps20_LitGeneric";

} // namespace

// Destroying a context unloads Mesa's driver, which keeps a block from its first draw.
gpu::HeadlessContext* SharedContext()
{
    static gpu::HeadlessContext* context = [] {
        auto* created = new gpu::HeadlessContext();
        created->Create();
        return created;
    }();
    return context->Valid() && context->MakeCurrent() ? context : nullptr;
}

PreviewMaterial MakePreviewMaterial(RendererStores& stores)
{
    PreviewMaterial preview;
    preview.shader = stores.shaders.Find(PREVIEW_SHADER, SHADER_PIXEL_BASE);
    preview.materialIndex = stores.materials.Append(preview.shader);
    preview.materials = &stores.materials;
    stores.materials.SetStageTexture(preview.materialIndex, 0, 0);
    stores.materials.SetBlendMode(preview.materialIndex, BLEND_MODE_ALPHA_BLEND);
    stores.overlay.AddQuad(preview.materialIndex, 0.0f, 0.0f, 1.0f, 1.0f);
    return preview;
}
