/*
 * Provides the fixture and pixel helpers of the rendering tests. SetUp skips a test when there is
 * no context and otherwise makes the shared one current before the body runs. The test then draws,
 * copies the target out with ReadPixels, picks words with PixelAt and compares them with
 * ColourNear.
 */
#include "gl_test_context.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

gpu::HeadlessContext* SharedGlContext()
{
    // The context stays until the process ends: destroying it unloads Mesa's driver, which
    // keeps a block from its first draw that LeakSanitizer would then report as lost.
    static gpu::HeadlessContext* context = [] {
        auto* created = new gpu::HeadlessContext();
        created->Create();
        return created;
    }();
    // A failed creation is kept and not tried again, so later tests skip as well.
    return context->Valid() ? context : nullptr;
}

void GlTest::SetUp()
{
    gpu::HeadlessContext* context = SharedGlContext();
    if (context == nullptr)
        GTEST_SKIP() << "EGL gives no OpenGL 3.3 core context on the surfaceless platform";
    ASSERT_TRUE(context->MakeCurrent());
}

std::vector<uint32_t> ReadPixels(gpu::RenderTarget& target)
{
    // Stays empty when the lock fails, and PixelAt then throws through at().
    std::vector<uint32_t> pixels;
    LockedLevel locked;
    if (!target.LockRect(locked))
        return pixels;
    pixels.resize(size_t{locked.width} * locked.height);
    // Rows go one at a time because the pitch may exceed width * 4, while the result is packed.
    for (uint32_t y = 0; y < locked.height; ++y)
        std::memcpy(pixels.data() + size_t{y} * locked.width, locked.bits + size_t{y} * locked.pitch, locked.width * 4);
    target.UnlockRect();
    return pixels;
}

uint32_t PixelAt(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y, uint32_t width)
{
    return pixels.at(size_t{y} * width + x);
}

::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance)
{
    // Stops before bits 24 to 31, so a difference in alpha passes.
    for (int shift = 0; shift < 24; shift += 8) {
        int a = static_cast<int>((actual >> shift) & 0xFF);
        int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof(text), "0x%08X is not near 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}
