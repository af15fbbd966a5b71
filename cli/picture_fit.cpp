/*
 * Shrinks a picture by averaging. FitPicture works out the smaller size and maps each target pixel
 * to a rectangle of source pixels, and CoveredMean reduces that rectangle to one pixel. Products
 * are taken in 64 bits before dividing, so that large sides do not overflow.
 */
#include "cli/picture_fit.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t CHANNEL_SHIFTS[] = {0, 8, 16}; // blue, green, red
constexpr uint32_t ALPHA_SHIFT = 24;

uint32_t Channel(uint32_t pixel, uint32_t shift)
{
    return pixel >> shift & 0xFF;
}

// The mean of the source pixels from (x0, y0) up to (x1, y1).
uint32_t CoveredMean(const ArgbPicture& picture, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    uint64_t alpha = 0;
    std::array<uint64_t, 3> colour{};
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x) {
            uint32_t pixel = picture.pixels[size_t{y} * picture.width + x];
            uint32_t weight = Channel(pixel, ALPHA_SHIFT);
            alpha += weight;
            for (size_t c = 0; c < colour.size(); ++c)
                colour[c] += uint64_t{Channel(pixel, CHANNEL_SHIFTS[c])} * weight;
        }
    }
    uint64_t count = uint64_t{x1 - x0} * (y1 - y0);
    // Alpha is averaged over the pixel count, colour over the alpha sum, both rounded to nearest:
    // an opaque red beside a clear blue gives 0x80FF0000. With no alpha at all the colour stays 0
    // and its division is skipped.
    uint32_t mean = static_cast<uint32_t>((alpha + count / 2) / count) << ALPHA_SHIFT;
    for (size_t c = 0; alpha > 0 && c < colour.size(); ++c)
        mean |= static_cast<uint32_t>((colour[c] + alpha / 2) / alpha) << CHANNEL_SHIFTS[c];
    return mean;
}

} // namespace

ArgbPicture FitPicture(const ArgbPicture& picture, uint32_t side)
{
    if (picture.width <= side && picture.height <= side)
        return picture;
    ArgbPicture fitted;
    uint32_t longer = std::max(picture.width, picture.height);
    // 400x200 at side 100 becomes 100x50; 1000x1 would get height 0 and is held at 1.
    fitted.width = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{picture.width} * side / longer));
    fitted.height = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{picture.height} * side / longer));
    fitted.pixels.resize(size_t{fitted.width} * fitted.height);
    for (uint32_t y = 0; y < fitted.height; ++y) {
        // Neighbouring spans share their bound, so no source row is missed or counted twice: 5
        // rows into 2 give 0 to 2 and 2 to 5, ends excluded.
        auto y0 = static_cast<uint32_t>(uint64_t{y} * picture.height / fitted.height);
        auto y1 = std::max(y0 + 1, static_cast<uint32_t>(uint64_t{y + 1} * picture.height / fitted.height));
        for (uint32_t x = 0; x < fitted.width; ++x) {
            auto x0 = static_cast<uint32_t>(uint64_t{x} * picture.width / fitted.width);
            auto x1 = std::max(x0 + 1, static_cast<uint32_t>(uint64_t{x + 1} * picture.width / fitted.width));
            fitted.pixels[size_t{y} * fitted.width + x] = CoveredMean(picture, x0, y0, x1, y1);
        }
    }
    return fitted;
}
