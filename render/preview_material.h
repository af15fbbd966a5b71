#pragma once

#include "image/image_dispatch.h"

struct RendererStores;

// The flat preview of a picture: a new material with the pixel shader "ps20_LitGeneric", the
// checker texture in stage 0 and alpha blending, drawn on a full-view quad of the overlay.
// Its materialIndex is -1 when the table gives no material.
PreviewMaterial CreatePreviewMaterial(RendererStores& stores);
// Gives the preview back the checker texture it starts with, as a model shown over it wants.
void ShowPreviewBackdrop(const PreviewMaterial& preview);
