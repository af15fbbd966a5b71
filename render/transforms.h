#pragma once

#include "scene/matrix.h"

// The matrices the shader constants upload; set before each model or instance is drawn.
struct RenderTransforms {
    Matrix44 currentWorld = Matrix44::Identity();
    Matrix44 currentWorldViewProjection = Matrix44::Identity();

    // The world matrix's fourth column counts as (0, 0, 0, 1) in the product.
    void SetTransforms(const Matrix44& world, const Matrix44& view, const Matrix44& projection);
};
