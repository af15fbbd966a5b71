#pragma once

#include "render/gpu/device.h"
#include "render/gpu/headless_context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// One headless GL context for the whole test program (creating one takes up to half a second).
// Null only when EGL cannot give a context at all.
gpu::HeadlessContext* SharedGlContext();

// Tests that draw: skipped when there is no GL context, with the context current otherwise.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// The pixels of a target as A8R8G8B8 words, top row first.
std::vector<uint32_t> ReadPixels(gpu::RenderTarget& target);

// The pixel at (x, y) of pixels read from a target of the given width.
uint32_t PixelAt(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y,
                 uint32_t width = gpu::Device::BACK_BUFFER_SIDE);

// Compares red, green and blue within the tolerance of rounding.
::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance = 2);
