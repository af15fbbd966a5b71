/*
 * Checks that DecodeThumbnailPicture keeps no more of a picture than a thumbnail needs, and that
 * PictureDecoders returns results in the order of submission. Generated gradients are decoded once
 * for the drawn side and once with side 0 for the whole picture, which is then halved to the same
 * size and compared. The same Decode helper supplies the jobs for the queue.
 */
#include "image/image.h"
#include "image/picture_decoders.h"
#include "image/thumbnail_picture.h"
#include "tools/fixtures/gradient_pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct SizeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t width; // of the picture kept for a 256-pixel drawing
    uint32_t height;
};

ThumbnailPicture Decode(const std::string& name, const std::vector<uint8_t>& bytes, uint32_t side,
                        const std::vector<uint8_t>* companion = nullptr)
{
    // Answers from memory, whatever name is asked for; a null companion means none was found. The
    // bytes are copied because the result owns its array.
    auto readCompanion = [companion](const char*) {
        TthCompanion read;
        read.found = companion != nullptr;
        if (read.found) {
            read.size = static_cast<uint32_t>(companion->size());
            read.bytes.reset(new uint8_t[read.size]);
            std::copy(companion->begin(), companion->end(), read.bytes.get());
        }
        return read;
    };
    return DecodeThumbnailPicture(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), readCompanion,
                                  side);
}

// The largest difference of a channel between the picture and the whole one halved to its size.
int LargestDifference(Image& kept, Image& whole)
{
    uint32_t keptWidth = 0;
    uint32_t keptHeight = 0;
    uint32_t wholeWidth = 0;
    uint32_t wholeHeight = 0;
    std::unique_ptr<uint8_t[]> small = kept.DecodeToArgb(0, keptWidth, keptHeight);
    std::unique_ptr<uint8_t[]> large = whole.DecodeToArgb(0, wholeWidth, wholeHeight);
    // The widths alone give the number of halvings: 1024 against 256 gives a shift of 2, equal
    // widths give 0.
    uint32_t shift = 0;
    while ((wholeWidth >> shift) > keptWidth)
        ++shift;
    std::vector<uint8_t> halved(size_t{keptWidth} * keptHeight * 4);
    BoxDownsample(halved.data(), keptWidth * 4, large.get(), wholeWidth * 4, wholeWidth, wholeHeight, shift);
    int largest = 0;
    for (size_t i = 0; i < halved.size(); ++i)
        largest = std::max(largest, std::abs(int{halved[i]} - int{small[i]}));
    return largest;
}

TEST(ThumbnailPictureTest, KeepsTheSmallestLevelOrScaleWhoseLongerSideIsAtLeastTheDrawnSide)
{
    // The longer side is halved while it stays at 256 or more: 1100 goes to 550 and then 275, as
    // 137 would be too small, while 1000 stops at 500. A picture of 128 is kept as it is, not
    // enlarged.
    const SizeCase cases[] = {
        {"mips.vtf", GradientVtf(1024, 512), 256, 128},
        {"mips.dds", GradientDds(512, 1024), 128, 256},
        {"eighth.jpg", GradientJpeg(2048, 1024), 256, 128},
        {"quarter.jpg", GradientJpeg(1200, 800), 300, 200},
        {"halved.png", GradientPng(1000, 600), 500, 300},
        {"halved.tga", GradientTga(600, 1100), 150, 275},
        {"small.png", GradientPng(300, 200), 300, 200},
        {"small.vtf", GradientVtf(128, 128), 128, 128},
    };
    for (const SizeCase& c : cases) {
        ThumbnailPicture kept = Decode(c.name, c.bytes, THUMBNAIL_DRAWN_SIDE);
        ASSERT_EQ(kept.decoded, Decoded::Picture) << c.name << ": " << kept.error.text;
        EXPECT_EQ(kept.image.width, c.width) << c.name;
        EXPECT_EQ(kept.image.height, c.height) << c.name;
        // The same picture as the whole one made that small.
        ThumbnailPicture whole = Decode(c.name, c.bytes, 0);
        ASSERT_EQ(whole.decoded, Decoded::Picture) << c.name;
        EXPECT_LE(LargestDifference(kept.image, whole.image), 2) << c.name;
    }
}

TEST(ThumbnailPictureTest, ATthContainerTakesItsLevelFromItsCompanion)
{
    TthFiles files = GradientTth(1024, 1024);
    ThumbnailPicture kept = Decode("wall.tth", files.tth, THUMBNAIL_DRAWN_SIDE, &files.ttz);
    ASSERT_EQ(kept.decoded, Decoded::Picture) << kept.error.text;
    EXPECT_EQ(kept.image.width, 256u);
    ThumbnailPicture missing = Decode("wall.tth", files.tth, THUMBNAIL_DRAWN_SIDE);
    EXPECT_EQ(missing.decoded, Decoded::Checker);
    EXPECT_EQ(missing.error.text, "no .ttz companion beside wall.tth");
}

TEST(ThumbnailPictureTest, DecodesComeBackInTheOrderTheyWereHandedOut)
{
    for (unsigned threads : {0u, 4u}) {
        // Some decodes pass the budget alone.
        PictureDecoders decoders(threads, 64);
        for (uint16_t side = 1; side <= 40; ++side) {
            // The cost is four bytes per pixel of a strip one pixel high, so from side 17 on (68)
            // a single job exceeds the budget of 64. All 40 are submitted before one is taken, so
            // a full budget must not make Submit wait for a take.
            decoders.Submit(
                [side] {
                    std::vector<uint8_t> bytes = GradientTga(side, 1);
                    return Decode("strip.tga", bytes, 0);
                },
                side * 4u);
        }
        EXPECT_EQ(decoders.Pending(), 40u);
        // The width tells which job a picture came from, so a result out of turn shows up at once.
        for (uint32_t side = 1; side <= 40; ++side)
            EXPECT_EQ(decoders.TakeOldest().image.width, side) << threads << " threads";
        EXPECT_EQ(decoders.Pending(), 0u);
    }
}

} // namespace
