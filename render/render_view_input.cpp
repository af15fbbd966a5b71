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
    switch (dragMode) {
    case DRAG_PAN:
        eye.x -= static_cast<float>(dx) * PAN_PER_PIXEL;
        eye.y += static_cast<float>(dy) * PAN_PER_PIXEL;
        break;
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
}

void RenderView::ResetCamera()
{
    const Camera start;
    eye = start.eye;
    angles = start.angles;
}
