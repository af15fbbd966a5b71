/*
 * Checks the size and the exact pixels FitPicture returns, for a picture that fits its square
 * already and for larger ones.
 */
#include "cli/picture_fit.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t OPAQUE_BLUE = 0xFF0000FF;
constexpr uint32_t CLEAR_RED = 0x00FF0000;
constexpr uint32_t HALF_GREEN = 0x8000FF00;

struct FitCase {
    const char* what;
    ArgbPicture picture;
    uint32_t side;
    ArgbPicture fitted;
};

TEST(PictureFitTest, PicturesShrinkInProportionAndClearPixelsLendNoColour)
{
    // In the wide case each fitted pixel covers a block of 2 by 2. The left block holds two opaque
    // blue and two clear red pixels: alpha is 2 * 255 / 4 = 127.5, expected as 0x80, and blue
    // stays at 0xFF because pixels of alpha 0 add no colour.
    const FitCase cases[] = {
        {"fits already", {2, 1, {OPAQUE_BLUE, CLEAR_RED}}, 2, {2, 1, {OPAQUE_BLUE, CLEAR_RED}}},
        {"wide, halved", {4, 2, {OPAQUE_BLUE, CLEAR_RED, HALF_GREEN, HALF_GREEN, OPAQUE_BLUE, CLEAR_RED, HALF_GREEN, HALF_GREEN}},
         2, {2, 1, {0x800000FF, HALF_GREEN}}},
        {"tall, to one pixel across", {1, 4, {OPAQUE_BLUE, OPAQUE_BLUE, CLEAR_RED, CLEAR_RED}}, 2, {1, 2, {OPAQUE_BLUE, 0}}},
        {"a line keeps one pixel", {8, 1, std::vector<uint32_t>(8, OPAQUE_BLUE)}, 2, {2, 1, {OPAQUE_BLUE, OPAQUE_BLUE}}},
    };
    for (const FitCase& fit : cases) {
        SCOPED_TRACE(fit.what);
        ArgbPicture fitted = FitPicture(fit.picture, fit.side);
        EXPECT_EQ(fitted.width, fit.fitted.width);
        EXPECT_EQ(fitted.height, fit.fitted.height);
        EXPECT_EQ(fitted.pixels, fit.fitted.pixels);
    }
}

} // namespace
