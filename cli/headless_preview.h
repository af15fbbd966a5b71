#pragma once

#include "image/image_dispatch.h"
#include "render/gpu/headless_context.h"

struct RendererStores;

// The command line's one GL context, made on first use and kept until the process ends, and
// current on return; null when EGL gives none.
gpu::HeadlessContext* SharedContext();

// The browser's texture preview material: alpha-blended, on the overlay's full-view quad.
PreviewMaterial MakePreviewMaterial(RendererStores& stores);
