/*
 * Works out where a picture appears in a view, and changes that placement by zooming, panning or
 * setting a scale. A placement is either fitted, when its scale and offsets are ignored, or free,
 * with a scale in view units per picture pixel and an offset between the two centres. Each change
 * first turns a fitted placement into the free one that looks the same, then clamps the result.
 */
#include "render/picture_placement.h"

#include <algorithm>

namespace {

bool HasArea(const PictureView& sizes)
{
    // Guards the divisions by these sizes in the functions below.
    return sizes.pictureWidth > 0 && sizes.pictureHeight > 0 && sizes.viewWidth > 0.0f && sizes.viewHeight > 0.0f;
}

float ClampScale(float scale, const PictureView& sizes)
{
    float fit = FittedScale(sizes);
    // The limits start from the fitted scale and from 1, whichever is further out: a fit of 0.5
    // sets the lower limit from 0.5 and the upper one from 1.
    return std::clamp(scale, std::min(fit, 1.0f) / PicturePlacement::ZOOM_OUT_LIMIT,
                      std::max(fit, 1.0f) * PicturePlacement::ZOOM_IN_LIMIT);
}

// The picture's centre may go so far from the view's centre that the kept pixels stay seen.
float ClampOffset(float offset, float scaledSide, float viewSide)
{
    // With 32 kept, a side of 400 in a view of 800 may move 568, which puts its left edge at 768.
    // A side shorter than the kept length stays wholly in view.
    float limit = (scaledSide + viewSide) / 2.0f - std::min(PicturePlacement::KEPT_IN_VIEW, scaledSide);
    // In a tiny view the limit can fall below 0, and std::clamp needs its bounds in order.
    return std::clamp(offset, -std::max(limit, 0.0f), std::max(limit, 0.0f));
}

void ClampPlacement(PicturePlacement& placement, const PictureView& sizes)
{
    // The scale comes first because the offset limits depend on it.
    placement.scale = ClampScale(placement.scale, sizes);
    placement.offsetX = ClampOffset(placement.offsetX, placement.scale * static_cast<float>(sizes.pictureWidth),
                                    sizes.viewWidth);
    placement.offsetY = ClampOffset(placement.offsetY, placement.scale * static_cast<float>(sizes.pictureHeight),
                                    sizes.viewHeight);
}

// A fitted placement becomes one of its own scale, so that a change starts from what is seen.
void Unfit(PicturePlacement& placement, const PictureView& sizes)
{
    if (!placement.fitted)
        return;
    placement = PicturePlacement{false, FittedScale(sizes), 0.0f, 0.0f};
}

} // namespace

float FittedScale(const PictureView& sizes)
{
    if (!HasArea(sizes))
        return 1.0f;
    // The smaller ratio lets both sides fit: 200 by 100 in 800 by 600 gives min(4, 6) = 4, shown
    // as 800 by 400.
    return std::min(sizes.viewWidth / static_cast<float>(sizes.pictureWidth),
                    sizes.viewHeight / static_cast<float>(sizes.pictureHeight));
}

float PlacementScale(const PicturePlacement& placement, const PictureView& sizes)
{
    return placement.fitted ? FittedScale(sizes) : placement.scale;
}

PictureRectangle PlacePicture(const PicturePlacement& placement, const PictureView& sizes)
{
    PictureRectangle shown;
    if (!HasArea(sizes))
        return shown;
    float scale = PlacementScale(placement, sizes);
    float width = scale * static_cast<float>(sizes.pictureWidth);
    float height = scale * static_cast<float>(sizes.pictureHeight);
    float left = (sizes.viewWidth - width) / 2.0f + (placement.fitted ? 0.0f : placement.offsetX);
    float top = (sizes.viewHeight - height) / 2.0f + (placement.fitted ? 0.0f : placement.offsetY);
    // Only the part inside the view is drawn, so that the corners stay within the overlay's
    // 16-bit range however far the picture is zoomed.
    float x0 = std::max(left, 0.0f);
    float y0 = std::max(top, 0.0f);
    float x1 = std::min(left + width, sizes.viewWidth);
    float y1 = std::min(top + height, sizes.viewHeight);
    if (x1 <= x0 || y1 <= y0)
        return shown;
    shown.x0 = x0 / sizes.viewWidth;
    shown.y0 = y0 / sizes.viewHeight;
    shown.x1 = x1 / sizes.viewWidth;
    shown.y1 = y1 / sizes.viewHeight;
    // Texture coordinates of the visible part: a width of 1600 centred in a view of 800 has left
    // at -400, so s runs from 0.25 to 0.75.
    shown.s0 = (x0 - left) / width;
    shown.t0 = (y0 - top) / height;
    shown.s1 = (x1 - left) / width;
    shown.t1 = (y1 - top) / height;
    return shown;
}

void ZoomPictureAbout(PicturePlacement& placement, const PictureView& sizes, float factor, float x, float y)
{
    if (!HasArea(sizes))
        return;
    Unfit(placement, sizes);
    float before = placement.scale;
    float after = ClampScale(before * factor, sizes);
    // The pointer's distance from the picture's centre grows with the scale.
    float pointerX = x - sizes.viewWidth / 2.0f;
    float pointerY = y - sizes.viewHeight / 2.0f;
    // Keeps the point under the pointer in place. With the pointer 200 right of centre, offset 0
    // and scale 1 to 2, the offset becomes -200. The clamped scale is used, not factor, so a zoom
    // stopped at its limit does not slide the picture.
    placement.offsetX = pointerX - (pointerX - placement.offsetX) * after / before;
    placement.offsetY = pointerY - (pointerY - placement.offsetY) * after / before;
    placement.scale = after;
    ClampPlacement(placement, sizes);
}

void PanPicture(PicturePlacement& placement, const PictureView& sizes, float dx, float dy)
{
    if (!HasArea(sizes))
        return;
    Unfit(placement, sizes);
    placement.offsetX += dx;
    placement.offsetY += dy;
    // What goes past the limit is dropped, so panning back moves the picture at once.
    ClampPlacement(placement, sizes);
}

void ScalePicture(PicturePlacement& placement, const PictureView& sizes, float scale)
{
    if (!HasArea(sizes))
        return;
    Unfit(placement, sizes);
    // Unfit has made placement.scale the seen scale, so the factor leads to the wanted one. About
    // the view's centre, offsets simply grow with the scale: 50 becomes 100 when it doubles.
    ZoomPictureAbout(placement, sizes, scale / placement.scale, sizes.viewWidth / 2.0f, sizes.viewHeight / 2.0f);
}
