#include "render/render_view.h"

#include <algorithm>
#include <cmath>

namespace {

float ClampEyeZ(float z)
{
    return std::clamp(z, RenderView::FARTHEST_EYE_Z, RenderView::NEAREST_EYE_Z);
}

} // namespace

void RenderView::OnSize(uint32_t width, uint32_t height)
{
    SetProjection(width, height, VIEW_NEAR_PLANE, VIEW_FAR_PLANE);
    if (framed)
        eye = FramingEye();
}

bool RenderView::OnLeftButtonDown(bool shift, bool control)
{
    if (viewMode == VIEW_MODE_TEXTURE)
        return false;
    bool begins = dragMode == DRAG_NONE;
    // Each press chooses anew: a key pressed during a drag counts from the next press on.
    dragMode = shift ? DRAG_PAN : (control ? DRAG_ZOOM : DRAG_ROTATE);
    return begins;
}

void RenderView::OnDrag(int32_t dx, int32_t dy)
{
    if (dragMode != DRAG_NONE)
        framed = false;
    switch (dragMode) {
    case DRAG_PAN: {
        // The point under the pointer at the sphere's depth stays under it.
        float unit = UnitsPerPixel(std::max(framedSphere.centre.z - eye.z, VIEW_NEAR_PLANE));
        eye.x -= static_cast<float>(dx) * unit;
        eye.y += static_cast<float>(dy) * unit;
        break;
    }
    case DRAG_ROTATE:
        angles.x -= static_cast<float>(dx) * TURN_PER_PIXEL;
        break;
    case DRAG_ZOOM:
        eye.z = ClampEyeZ(eye.z + static_cast<float>(dy) * ZOOM_PER_PIXEL);
        break;
    default:
        break;
    }
}

void RenderView::OnLeftButtonUp()
{
    dragMode = DRAG_NONE;
}

void RenderView::OnWheel(float notches)
{
    if (viewMode == VIEW_MODE_TEXTURE)
        return;
    // A factor per notch keeps each notch the same share of the distance, near or far.
    eye.z = ClampEyeZ(eye.z * std::pow(WHEEL_ZOOM_PER_NOTCH, notches));
    framed = false;
}

void RenderView::FrameSphere(const Sphere& sphere)
{
    framedSphere = sphere;
    ResetCamera();
}

void RenderView::ResetCamera()
{
    angles = Camera().angles;
    eye = FramingEye();
    framed = true;
}

Vector3 RenderView::FramingEye() const
{
    if (framedSphere.radius <= 0.0f)
        return Camera().eye;
    // The camera looks along +Z: the eye stands in front of the sphere's centre.
    const Vector3& centre = framedSphere.centre;
    return {centre.x, centre.y, ClampEyeZ(centre.z - DistanceToFill(framedSphere.radius, FRAMED_SHARE))};
}
