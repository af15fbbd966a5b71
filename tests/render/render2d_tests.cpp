/*
 * Checks the 2D overlay from two sides: the quads it queues and the glyph atlas it builds are
 * inspected directly, with no GL context, and one test draws quads and reads the back buffer.
 * MaterialStores supplies the overlay with its device, shaders, materials and textures. Init comes
 * first in each test, since it fixes the quad capacity and places the atlas in the texture cache,
 * where it is found by handle.
 */
#include "scene_stores.h"

#include "platform/message_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Joins two bytes, low byte first, into one 16-bit texel. Rows are stepped by the level's pitch,
// which need not equal width * 2.
uint16_t TexelAt(const Image& image, uint32_t x, uint32_t y)
{
    std::span<const uint8_t> bytes = image.LevelBytes(0);
    size_t at = size_t{y} * image.LevelPitch(0) + size_t{x} * 2;
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool IsPowerOfTwo(uint32_t value)
{
    // Subtracting 1 flips the lowest set bit and the zeros below it, so the AND is zero for a
    // single set bit: 256 & 255 = 0. Zero would pass as well and is ruled out first.
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

TEST(Render2d, QuadsTakeTheirCornersInSixteenBitUnits)
{
    struct Case {
        float x0, y0, x1, y1;
        int16_t ux0, uy0, ux1, uy1;
    };
    // A corner is multiplied by 32767 and cut towards zero, not rounded: 0.25 gives 8191.75 and is
    // kept as 8191. Values outside the 16-bit range are clamped, so -2 becomes -32768 and 2
    // becomes 32767. The third case shows that corners given in reverse order are not swapped.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f, 0, 0, 32767, 32767},
        {0.25f, 0.25f, 0.5f, 0.5f, 8191, 8191, 16383, 16383},
        {0.1f, 0.9f, 0.3f, 0.7f, 3276, 29490, 9830, 22936},
        {-2.0f, 0.0f, 2.0f, 1.0f, -32768, 0, 32767, 32767},
    };
    MaterialStores stores;
    ASSERT_TRUE(stores.overlay.Init(16, "Verdana", 32));
    EXPECT_EQ(stores.overlay.shader, stores.shaders.Find("vs20_Orthographic", SHADER_VERTEX_BASE));
    EXPECT_EQ(stores.overlay.capacity, 16u);
    EXPECT_EQ(stores.overlay.quadCount, 0u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        stores.overlay.AddQuad(static_cast<int32_t>(i), c.x0, c.y0, c.x1, c.y1);
        const OverlayQuad& quad = stores.overlay.quads[i];
        EXPECT_EQ(quad.material, static_cast<int32_t>(i));
        EXPECT_EQ(quad.x0, c.ux0) << i;
        EXPECT_EQ(quad.y0, c.uy0) << i;
        EXPECT_EQ(quad.x1, c.ux1) << i;
        EXPECT_EQ(quad.y1, c.uy1) << i;
        // A quad added without texture coordinates spans the whole texture.
        EXPECT_EQ(quad.s0, 0);
        EXPECT_EQ(quad.t0, 0);
        EXPECT_EQ(quad.s1, 32767);
        EXPECT_EQ(quad.t1, 32767);
        EXPECT_EQ(quad.z, 32767);
        EXPECT_EQ(quad.w, 32767);
    }
    // Four quads are queued already, so twelve of these twenty fit and the rest are dropped.
    for (int i = 0; i < 20; ++i)
        stores.overlay.AddQuad(0, 0, 0, 1, 1);
    EXPECT_EQ(stores.overlay.quadCount, 16u);
}

TEST(Render2d, GlyphAtlasIsASquareTextureOfCoverageInTheAlpha)
{
    MaterialStores stores;
    Render2d& overlay = stores.overlay;
    ASSERT_TRUE(overlay.Init(16, "Verdana", 32));
    // The atlas takes the first free unnamed slot after the checker texture.
    EXPECT_EQ(overlay.atlasHandle, 1);
    const Image* atlas = stores.textures.Find(overlay.atlasHandle);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->format, PF_ARGB4444);
    EXPECT_EQ(atlas->width, overlay.atlasWidth);
    EXPECT_EQ(atlas->width, atlas->height);
    EXPECT_GE(atlas->width, 256u);
    EXPECT_TRUE(IsPowerOfTwo(atlas->width));
    EXPECT_GT(overlay.spacing, 0);

    uint32_t opaque = 0;
    for (uint32_t y = 0; y < atlas->height; ++y) {
        for (uint32_t x = 0; x < atlas->width; ++x) {
            uint16_t texel = TexelAt(*atlas, x, y);
            // A texel is either wholly zero or white in its low twelve bits, with the glyph's
            // coverage in the top four.
            ASSERT_TRUE(texel == 0 || (texel & 0x0FFF) == 0x0FFF) << x << ", " << y;
            // The shift leaves the alpha nibble, and 15 is full coverage.
            opaque += texel >> 12 == 15 ? 1 : 0;
        }
    }
    // A lower bound, because the exact count depends on how the font is rasterised.
    EXPECT_GT(opaque, 1000u);

    // Every glyph has its own rectangle inside the atlas; the space is blank, 'M' is not.
    for (uint32_t i = 0; i < Render2d::GLYPH_COUNT; ++i) {
        const auto& glyph = overlay.glyphs[i];
        EXPECT_GE(glyph[0], 0.0f) << i;
        EXPECT_LT(glyph[0], glyph[2]) << i;
        EXPECT_LT(glyph[1], glyph[3]) << i;
        EXPECT_LE(glyph[2], 1.0f) << i;
        EXPECT_LE(glyph[3], 1.0f) << i;
    }
    // A glyph holds left, top, right and bottom as fractions of the atlas, turned back into texels
    // here. The character must not lie before GLYPH_FIRST, or the unsigned subtraction wraps and
    // indexes far outside the table.
    auto coverageIn = [&](char c) {
        const auto& glyph = overlay.glyphs[static_cast<uint32_t>(c) - Render2d::GLYPH_FIRST];
        uint32_t covered = 0;
        for (uint32_t y = uint32_t(glyph[1] * atlas->height); y < uint32_t(glyph[3] * atlas->height); ++y) {
            for (uint32_t x = uint32_t(glyph[0] * atlas->width); x < uint32_t(glyph[2] * atlas->width); ++x)
                covered += TexelAt(*atlas, x, y) != 0 ? 1 : 0;
        }
        return covered;
    };
    EXPECT_EQ(coverageIn(' '), 0u);
    EXPECT_GT(coverageIn('M'), 50u);
    EXPECT_GT(coverageIn('~'), 0u);
    // Rows follow each other: later glyphs never lie above earlier ones.
    for (uint32_t i = 1; i < Render2d::GLYPH_COUNT; ++i)
        EXPECT_GE(overlay.glyphs[i][1], overlay.glyphs[i - 1][1]) << i;
}

TEST(Render2d, SmallerFontsGiveSmallerAtlasesAndFaceNamesFallBack)
{
    MaterialStores small;
    ASSERT_TRUE(small.overlay.Init(1, "Verdana", 6));
    EXPECT_EQ(small.overlay.atlasWidth, 128u);
    MaterialStores large;
    ASSERT_TRUE(large.overlay.Init(1, "Verdana", 64));
    EXPECT_GE(large.overlay.atlasWidth, 512u);
    MaterialStores missing;
    // An unknown face name is not an error: Init still succeeds and gives an atlas of the usual
    // size.
    ASSERT_TRUE(missing.overlay.Init(1, "No Such Face Anywhere", 32));
    EXPECT_GE(missing.overlay.atlasWidth, 256u);
}

TEST(Render2d, FailuresShowTheirMessage)
{
    std::vector<std::string> messages;
    // The sink captures a local vector by reference, so it has to be removed before the test
    // returns. The calls in between use EXPECT, which does not leave the function early, and the
    // first ASSERT comes after the removal.
    platform::SetMessageSink([&messages](const char* caption, const char* text) {
        messages.push_back(std::string(caption) + ": " + text);
    });
    MaterialStores stores;
    EXPECT_FALSE(stores.overlay.Init(0, "Verdana", 32));
    EXPECT_FALSE(stores.overlay.Init(16, "Verdana", 0));
    EXPECT_FALSE(stores.overlay.Init(16, nullptr, 32));
    platform::SetMessageSink(nullptr);
    ASSERT_EQ(messages.size(), 3u);
    for (const std::string& message : messages)
        EXPECT_EQ(message, "Error!: Error Creating Render2d");
    // The failed atlas keeps no pixels.
    const Image* atlas = stores.textures.Find(stores.overlay.atlasHandle);
    EXPECT_TRUE(atlas == nullptr || atlas->format == PF_NONE);
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the drawing test gets a suite of its
// own on top of GlTest.
class Render2dDrawing : public GlTest {};

TEST_F(Render2dDrawing, QuadsCoverTheirPartOfTheViewWithTheFirstQuadsMaterial)
{
    MaterialStores stores(true);
    // Red and green in the upper row, blue and white in the lower: four different corners, so a
    // flipped or mirrored quad would show.
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    int32_t handle = FilledTexture(stores.textures, "overlay/red", 2, 2, texels);
    ASSERT_NE(handle, -1);
    int32_t material = stores.materials.Append(stores.FullBright());
    stores.materials.SetStageTexture(material, 0, handle);
    ASSERT_TRUE(stores.overlay.Init(4, "Verdana", 12));
    // Covers the upper left quarter of the view. The next quad covers the lower right, leaving two
    // quarters in the clear colour.
    stores.overlay.AddQuad(material, 0.0f, 0.0f, 0.5f, 0.5f);
    stores.overlay.AddQuad(-1, 0.5f, 0.5f, 1.0f, 1.0f);

    std::vector<uint32_t> pixels = stores.DrawOverlay(0xFF000000);
    // The texture's rows run top to bottom, as the view's do.
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 100, 100), 0xFFFF0000));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 400, 100), 0xFF00FF00));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 100, 400), 0xFF0000FF));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 400, 400), 0xFFFFFFFF));
    // The second quad shares the first quad's material; nothing joins the two.
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 600, 600), 0xFFFF0000));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 900, 900), 0xFFFFFFFF));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 700, 300), 0xFF000000));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 300, 700), 0xFF000000));
    EXPECT_EQ(stores.device.Counts().draws, 2u);
}
