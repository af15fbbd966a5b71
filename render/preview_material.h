#pragma once

#include "image/image_dispatch.h"

struct RendererStores;

// The browser's texture preview material: alpha-blended, with the checker texture until a
// picture is loaded, on the overlay's full-view quad.
PreviewMaterial MakePreviewMaterial(RendererStores& stores);
