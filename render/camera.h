#pragma once

#include "scene/matrix.h"

#include <cstdint>

// The preview camera: it stays on the negative Z side looking along +Z; the model turns.
struct Camera {
    // Half the vertical field of view: the 32-bit float nearest to pi / 8.
    static constexpr float HALF_FIELD_OF_VIEW = 0.3926991f;

    Vector3 eye = {0.0f, 5.0f, -90.0f};
    // x: turn of the model about Y; y: turn about X (stays 0); z: not used.
    Vector3 angles;
    Matrix44 viewMatrix = Matrix44::Identity();
    Matrix44 modelRotation = Matrix44::Identity();
    Matrix44 projection = Matrix44::Identity();
    uint32_t viewWidth = 640;
    uint32_t viewHeight = 480;
    float aspectX = 0.75f;
    float aspectY = 1.0f;

    // A left-handed look-at from e towards (e.x, e.y, 0) with Y up.
    void SetViewFromEye(const Vector3& e);
    // A 45-degree vertical field of view; also the fit factors of flat previews.
    void SetProjection(uint32_t width, uint32_t height, float nearPlane, float farPlane);
    void SetModelRotation(const Vector3& a);
    // The world units one pixel of the view spans at a depth in front of the eye.
    float UnitsPerPixel(float depth) const;
    // How far from the eye a sphere of that radius fills the share (0 to 1) of the view's
    // shorter side.
    float DistanceToFill(float radius, float share) const;
};
