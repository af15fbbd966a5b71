/*
 * Checks where a picture lands in a view and which part of its texture is seen. Both tests use a
 * 100 x 50 picture in a 400 x 200 view, so the fitted scale is 4. PlacePicture turns a placement
 * into view and texture corners as fractions from 0 to 1, while the zoom functions change the
 * placement that is passed on to it.
 */
#include "render/picture_placement.h"

#include <gtest/gtest.h>

namespace {

void ExpectRectangle(const PictureRectangle& actual, const PictureRectangle& expected)
{
    EXPECT_NEAR(actual.x0, expected.x0, 1e-5f);
    EXPECT_NEAR(actual.y0, expected.y0, 1e-5f);
    EXPECT_NEAR(actual.x1, expected.x1, 1e-5f);
    EXPECT_NEAR(actual.y1, expected.y1, 1e-5f);
    EXPECT_NEAR(actual.s0, expected.s0, 1e-5f);
    EXPECT_NEAR(actual.t0, expected.t0, 1e-5f);
    EXPECT_NEAR(actual.s1, expected.s1, 1e-5f);
    EXPECT_NEAR(actual.t1, expected.t1, 1e-5f);
}

} // namespace

TEST(PicturePlacement, OnlyThePartInsideTheViewIsPlacedWithItsTextureCorners)
{
    const PictureView sizes = {100, 50, 400.0f, 200.0f};
    struct Case {
        const char* what;
        PicturePlacement placement;
        PictureRectangle shown;
    };
    // At 1:1 the picture covers 100 of 400 pixels and starts at (400 - 100) / 2 = 150, so x0 is
    // 0.375. Moved right by 200 it starts at 350 (0.875) and is cut at 400, which leaves s1 at
    // 0.5. Moved by 300 it starts at 450, past the edge, and the rectangle is all zeros.
    const Case cases[] = {
        {"fitted", {}, {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f}},
        {"1:1, centred", {false, 1.0f, 0.0f, 0.0f}, {0.375f, 0.375f, 0.625f, 0.625f, 0.0f, 0.0f, 1.0f, 1.0f}},
        // 16 times: 1600 x 800 pixels, of which the middle 400 x 200 are seen.
        {"zoomed in", {false, 16.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 1.0f, 0.375f, 0.375f, 0.625f, 0.625f}},
        // Its right half beyond the view's right edge.
        {"moved right", {false, 1.0f, 200.0f, 0.0f}, {0.875f, 0.375f, 1.0f, 0.625f, 0.0f, 0.0f, 0.5f, 1.0f}},
        {"out of the view", {false, 1.0f, 300.0f, 0.0f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRectangle(PlacePicture(c.placement, sizes), c.shown);
    }
    EXPECT_FLOAT_EQ(FittedScale(sizes), 4.0f);
    // A picture without width gives the empty rectangle instead of a division by zero.
    ExpectRectangle(PlacePicture({}, {0, 50, 400.0f, 200.0f}), {});
}

TEST(PicturePlacement, ZoomKeepsThePointUnderThePointerWithinItsLimits)
{
    const PictureView sizes = {100, 50, 400.0f, 200.0f};
    PicturePlacement placement;
    // The pointer at the picture's left quarter: (100, 100) of the view shows picture x 25.
    ZoomPictureAbout(placement, sizes, 2.0f, 100.0f, 100.0f);
    EXPECT_FALSE(placement.fitted);
    EXPECT_FLOAT_EQ(placement.scale, 8.0f);
    // At scale 8 the picture is 800 wide with its centre at 200 + 100, so its left edge is at -100
    // and the pointer at 100 still shows (100 + 100) / 8 = 25.
    EXPECT_FLOAT_EQ(placement.offsetX, 100.0f);
    EXPECT_FLOAT_EQ(placement.offsetY, 0.0f);
    PictureRectangle shown = PlacePicture(placement, sizes);
    EXPECT_NEAR(shown.s0 + (shown.s1 - shown.s0) * 0.25f, 0.25f, 1e-5f);
    // In to 32 times the fit, out to an eighth of 1:1 (the fit is larger than 1:1 here).
    ZoomPictureAbout(placement, sizes, 1000.0f, 200.0f, 100.0f);
    EXPECT_FLOAT_EQ(placement.scale, 4.0f * PicturePlacement::ZOOM_IN_LIMIT);
    ZoomPictureAbout(placement, sizes, 1e-6f, 200.0f, 100.0f);
    EXPECT_FLOAT_EQ(placement.scale, 1.0f / PicturePlacement::ZOOM_OUT_LIMIT);
    ScalePicture(placement, sizes, 1.0f);
    EXPECT_FLOAT_EQ(placement.scale, 1.0f);
}
