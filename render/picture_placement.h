#pragma once

#include <cstdint>

// Where the flat preview of a picture lies in the view: fitted (its longer side filling the
// view, its proportions kept), or at a scale and position the wheel, a drag or "1" chose.
// Sizes and positions are in the view's pixels, the offset from the view's centre to the
// picture's centre.
struct PicturePlacement {
    static constexpr float ZOOM_PER_NOTCH = 1.25f;
    // The scale stays within an eighth of the fit (or of 1:1 when that is smaller) and 32 times
    // the fit (or 1:1 when that is larger).
    static constexpr float ZOOM_OUT_LIMIT = 8.0f;
    static constexpr float ZOOM_IN_LIMIT = 32.0f;
    // A pan keeps this many pixels of the picture (or all of a smaller one) in the view.
    static constexpr float KEPT_IN_VIEW = 32.0f;

    bool fitted = true;
    float scale = 1.0f; // view pixels a picture pixel, when not fitted
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// The part of the picture in the view: its corners as fractions of the view (origin top left,
// y down) and of the picture, both within 0..1. Empty (x0 == x1) when nothing of it is seen.
struct PictureRectangle {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float s0 = 0.0f;
    float t0 = 0.0f;
    float s1 = 0.0f;
    float t1 = 0.0f;
};

struct PictureView {
    uint32_t pictureWidth;
    uint32_t pictureHeight;
    float viewWidth;
    float viewHeight;
};

// View pixels a picture pixel when the picture fits the view.
float FittedScale(const PictureView& sizes);
float PlacementScale(const PicturePlacement& placement, const PictureView& sizes);
PictureRectangle PlacePicture(const PicturePlacement& placement, const PictureView& sizes);
// The scale times the factor (within the limits), the picture point under (x, y) staying
// there; (x, y) in view pixels from the view's top left.
void ZoomPictureAbout(PicturePlacement& placement, const PictureView& sizes, float factor, float x, float y);
// The picture follows the pointer by (dx, dy) view pixels.
void PanPicture(PicturePlacement& placement, const PictureView& sizes, float dx, float dy);
// The given scale (1:1 is one picture pixel a screen pixel), about the view's centre.
void ScalePicture(PicturePlacement& placement, const PictureView& sizes, float scale);
