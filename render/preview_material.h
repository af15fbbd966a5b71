#pragma once

#include "image/image_dispatch.h"

struct RendererStores;

// The flat preview of a picture: a new material with the pixel shader "ps20_LitGeneric", the
// checker texture in stage 0 and alpha blending, drawn on a full-view quad of the overlay.
// Its materialIndex is -1 when the table gives no material.
PreviewMaterial CreatePreviewMaterial(RendererStores& stores);
// Gives the preview back the checker texture it starts with, as a model shown over it wants.
void ShowPreviewBackdrop(const PreviewMaterial& preview);
// The material of the light checker drawn under a picture, so that its transparent parts are
// seen: opaque, with the pixel shader "ps20_Checker". -1 when the table gives none.
int32_t CreateAlphaChecker(RendererStores& stores);
