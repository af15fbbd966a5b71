/*
 * Builds the view, projection and model matrices for row vectors, with the translation in the last
 * row, and derives sizes and distances from the same field of view. SetProjection also stores the
 * view size, so it has to run before UnitsPerPixel and DistanceToFill can reflect a resized view.
 * The setters leave the eye and angles fields alone.
 */
#include "render/camera.h"

#include <algorithm>
#include <cmath>

void Camera::SetViewFromEye(const Vector3& e)
{
    const Vector3 up = {0.0f, 1.0f, 0.0f};
    // The target shares the eye's x and y, so the view runs straight along Z; e.z must not be 0,
    // or there is no direction to look in.
    Vector3 f = Normalize(Vector3{e.x, e.y, 0.0f} - e);
    Vector3 r = Normalize(Cross(up, f));
    Vector3 u = Cross(f, r);
    viewMatrix = Matrix44{{
        {r.x, u.x, f.x, 0.0f},
        {r.y, u.y, f.y, 0.0f},
        {r.z, u.z, f.z, 0.0f},
        {-Dot(r, e), -Dot(u, e), -Dot(f, e), 1.0f},
    }};
}

void Camera::SetProjection(uint32_t width, uint32_t height, float nearPlane, float farPlane)
{
    viewWidth = width;
    viewHeight = height;
    // A collapsed view counts as one pixel so that the matrix stays finite.
    float w = width > 0 ? static_cast<float>(width) : 1.0f;
    float h = height > 0 ? static_cast<float>(height) : 1.0f;
    aspectX = 1.0f;
    aspectY = 1.0f;
    if (w > h)
        aspectX = h / w;
    else if (w < h)
        aspectY = w / h;
    float yScale = 1.0f / std::tan(HALF_FIELD_OF_VIEW);
    float xScale = yScale / (w / h);
    float depth = farPlane / (farPlane - nearPlane);
    projection = Matrix44{{
        {xScale, 0.0f, 0.0f, 0.0f},
        {0.0f, yScale, 0.0f, 0.0f},
        {0.0f, 0.0f, depth, 1.0f},
        {0.0f, 0.0f, -nearPlane * depth, 0.0f},
    }};
}

void Camera::SetModelRotation(const Vector3& a)
{
    float cy = std::cos(a.x);
    float sy = std::sin(a.x);
    float cp = std::cos(a.y);
    float sp = std::sin(a.y);
    // A row vector is turned about X by a.y first, then about Y by a.x.
    modelRotation = Matrix44{{
        {cy, 0.0f, -sy, 0.0f},
        {sp * sy, cp, sp * cy, 0.0f},
        {cp * sy, -sp, cp * cy, 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    }};
}

float Camera::UnitsPerPixel(float depth) const
{
    float h = viewHeight > 0 ? static_cast<float>(viewHeight) : 1.0f;
    return 2.0f * depth * std::tan(HALF_FIELD_OF_VIEW) / h;
}

float Camera::DistanceToFill(float radius, float share) const
{
    // The view's half-angle across its shorter side; the sphere's outline is where the cone
    // from the eye touches it.
    float w = viewWidth > 0 ? static_cast<float>(viewWidth) : 1.0f;
    float h = viewHeight > 0 ? static_cast<float>(viewHeight) : 1.0f;
    float tangent = share * std::tan(HALF_FIELD_OF_VIEW) * std::min(1.0f, w / h);
    // The touching line meets the radius at a right angle, so the distance is radius / sin,
    // written through the tangent: a tangent of 0.75 gives radius * 5 / 3.
    return radius * std::sqrt(1.0f + 1.0f / (tangent * tangent));
}
