#pragma once

#include <cstdint>
#include <vector>

// A8R8G8B8 pixels, rows top first without gaps.
struct ArgbPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
};

// The picture shrunk, its sides in proportion, until neither exceeds side; each pixel the
// mean of the pixels it covers, weighted by their alpha so that clear ones lend no colour.
// A picture that fits already comes back as it is.
ArgbPicture FitPicture(const ArgbPicture& picture, uint32_t side);
