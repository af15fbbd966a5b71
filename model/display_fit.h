#pragma once

#include "scene/bounding_sphere.h"
#include "scene/scene.h"

#include <cstdint>

// The side of the box the preview shows every model in, centred at the origin.
constexpr float DISPLAY_BOX_SIDE = 65.0f;

// Scales a freshly loaded model so that the longest side of its box is 65 units and its box
// is centred at the origin, moving the map's instances and the root bone of every animation
// frame of its skeleton with it. A model without extent is only centred. Gives the sphere
// around the fitted box, which the view frames; without a box, one of no radius.
Sphere FitModelForDisplay(Scene& stores, int32_t model);
