#include "image/texture_cache.h"
#include "image/tga.h"
#include "platform/real_file.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/independent_tools.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/tga_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class TgaTest : public CacheTest {
protected:
    int32_t Load(const std::vector<uint8_t>& file, const char* name = "picture.tga")
    {
        return LoadTga(name, file.data(), static_cast<uint32_t>(file.size()));
    }

    // The loaded picture as A8R8G8B8 words, top row first.
    std::vector<uint32_t> Words(int32_t handle, uint32_t& width, uint32_t& height)
    {
        width = 0;
        height = 0;
        Image* image = cache.Find(handle);
        return image != nullptr ? DecodeWords(*image, width, height) : std::vector<uint32_t>{};
    }

    TempFolder folder;
};

// Bytes R, G, B, A as the tools write them, turned into A8R8G8B8 words.
std::vector<uint32_t> WordsFromRgba(const std::vector<uint8_t>& rgba)
{
    std::vector<uint32_t> words(rgba.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(rgba[i * 4 + 3]) << 24 | rgba[i * 4] << 16 | rgba[i * 4 + 1] << 8 |
                   rgba[i * 4 + 2];
    return words;
}

std::vector<uint32_t> FlipRows(const std::vector<uint32_t>& words, uint32_t width, uint32_t height)
{
    std::vector<uint32_t> flipped(words.size());
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                    flipped.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width);
    return flipped;
}

// ImageMagick keeps a Targa's rows in stored order and records the origin as an orientation;
// -auto-orient applies it, so the rows come out top first as the file means them.
bool MagickReadOriented(const std::string& path, uint32_t width, uint32_t height, std::vector<uint32_t>& words)
{
    RawPicture picture;
    if (!MagickRead(path, width, height, picture, "-auto-orient"))
        return false;
    words = WordsFromRgba(picture.rgba);
    return true;
}

} // namespace

TEST(IsTga, AcceptsUncompressedTrueColourAndGreyHeaders)
{
    struct Case {
        uint8_t imageType;
        uint8_t depth;
        uint16_t colourMapLength;
        bool accepted;
    };
    const Case cases[] = {
        {2, 32, 0, true}, {2, 24, 0, true}, {3, 8, 0, true}, {2, 15, 0, true},  {2, 33, 0, false},
        {10, 32, 0, false}, {1, 8, 0, false}, {2, 24, 256, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        TgaFixture tga;
        tga.imageType = c.imageType;
        tga.depth = c.depth;
        tga.colourMapLength = c.colourMapLength;
        std::vector<uint8_t> file = WriteTga(tga);
        EXPECT_EQ(IsTga(file.data(), static_cast<uint32_t>(file.size())), c.accepted)
            << int(c.imageType) << "/" << int(c.depth);
    }
    std::vector<uint8_t> header = WriteTga(TgaFixture{});
    EXPECT_FALSE(IsTga(header.data(), 17)) << "a header cut short is refused";
    EXPECT_FALSE(IsTga(nullptr, 100));
}

TEST_F(TgaTest, FormatsAndTheirPixels)
{
    struct Case {
        const char* what;
        uint8_t imageType;
        uint8_t depth;
        std::vector<uint8_t> pixel;
        PixelFormat format;
        uint32_t word;
    };
    const Case cases[] = {
        {"32-bit", 2, 32, {0x10, 0x20, 0x30, 0x40}, PF_ARGB8888, 0x40302010u},
        {"24-bit", 2, 24, {0x10, 0x20, 0x30}, PF_RGB888, 0xFF302010u},
        {"16-bit white", 2, 16, {0xFF, 0xFF}, PF_RGB565, 0xFFFFFFFFu},
        {"8-bit true colour as grey", 2, 8, {0x5A}, PF_ARGB8888, 0xFF5A5A5Au},
        {"8-bit grey", 3, 8, {0x5A}, PF_L8, 0xFF5A5A5Au},
    };
    for (const Case& c : cases) {
        TgaFixture tga;
        tga.imageType = c.imageType;
        tga.depth = c.depth;
        tga.pixels = c.pixel;
        int32_t handle = Load(WriteTga(tga));
        Image* image = cache.Find(handle);
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(image->format, c.format) << c.what;
        uint32_t width = 0;
        uint32_t height = 0;
        EXPECT_EQ(Words(handle, width, height), std::vector<uint32_t>{c.word}) << c.what;
        cache.Release(handle);
    }
}

TEST_F(TgaTest, SixteenBitPixelsBecome565)
{
    struct Case {
        uint16_t stored;
        uint16_t converted;
    };
    const Case cases[] = {
        {0xFFFF, 0xFFFF},
        {0x83E0, 0x07E0}, // full green only: the new low green bit repeats the top one
        {0x801F, 0x001F}, // blue stays, alpha goes
        {0x7C00, 0xF800},
        {0x0200, 0x0420},
        {0x0000, 0x0000},
    };
    for (const Case& c : cases) {
        TgaFixture tga;
        tga.depth = 16;
        tga.pixels = {static_cast<uint8_t>(c.stored), static_cast<uint8_t>(c.stored >> 8)};
        int32_t handle = Load(WriteTga(tga));
        Image* image = cache.Find(handle);
        ASSERT_NE(image, nullptr);
        std::span<const uint8_t> bytes = image->LevelBytes(0);
        EXPECT_EQ(bytes[0] | bytes[1] << 8, c.converted) << std::hex << c.stored;
        cache.Release(handle);
    }
}

TEST_F(TgaTest, RowsAreReadBottomUpWhateverTheDescriptorSays)
{
    for (uint8_t descriptor : {uint8_t{0x08}, uint8_t{0x28}}) {
        TgaFixture tga;
        tga.width = 2;
        tga.height = 2;
        tga.descriptor = descriptor;
        tga.pixels = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint32_t> words = Words(Load(WriteTga(tga)), width, height);
        EXPECT_EQ(words, (std::vector<uint32_t>{3, 4, 1, 2})) << int(descriptor);
    }
}

TEST_F(TgaTest, PixelsFollowTheImageId)
{
    TgaFixture tga;
    tga.id = Pattern(10, 0);
    tga.depth = 24;
    tga.pixels = {7, 8, 9};
    std::vector<uint8_t> file = WriteTga(tga);
    ASSERT_EQ(file.size(), 31u);
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_EQ(Words(Load(file), width, height), std::vector<uint32_t>{0xFF090807u});
}

TEST_F(TgaTest, RefusedFiles)
{
    struct Case {
        const char* what;
        TgaFixture tga;
        size_t cut;
    };
    TgaFixture good;
    good.width = 3;
    good.height = 2;
    good.pixels = Pattern(24, 1);
    std::vector<Case> cases;
    cases.push_back({"pixels cut short", good, 1});
    TgaFixture rle = good;
    rle.imageType = 10;
    cases.push_back({"run-length", rle, 0});
    TgaFixture mapped = good;
    mapped.colourMapLength = 2;
    cases.push_back({"colour map", mapped, 0});
    TgaFixture fifteen = good;
    fifteen.depth = 15;
    cases.push_back({"15 bits", fifteen, 0});
    TgaFixture grey16 = good;
    grey16.imageType = 3;
    grey16.depth = 16;
    cases.push_back({"16-bit grey", grey16, 0});
    TgaFixture wide = good;
    wide.width = 0xFFFF;
    wide.height = 0xFFFF;
    cases.push_back({"sides larger than the file", wide, 0});
    for (const Case& c : cases) {
        std::vector<uint8_t> file = WriteTga(c.tga);
        file.resize(file.size() - c.cut);
        EXPECT_EQ(Load(file), -1) << c.what;
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
}

TEST_F(TgaTest, SavedFilesAre32BitsBottomRowFirst)
{
    Image image("x");
    ASSERT_TRUE(image.Create(PF_XRGB8888, 2, 2));
    LockedLevel locked;
    ASSERT_TRUE(image.Lock(0, locked));
    std::vector<uint8_t> texels = {1, 2, 3, 0, 4, 5, 6, 0x11, 7, 8, 9, 0x22, 10, 11, 12, 0x33};
    std::copy(texels.begin(), texels.end(), locked.bits);
    image.Unlock(0);
    std::string path = folder / "saved.tga";
    ASSERT_TRUE(SaveTga(&image, path.c_str(), 0));
    std::vector<uint8_t> file = ReadBytes(path);
    std::vector<uint8_t> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
    ASSERT_EQ(file.size(), 18u + 16);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 18), header);
    // The fourth bytes of PF_XRGB8888 are written as alpha as they are.
    std::vector<uint8_t> rows = {7, 8, 9, 0x22, 10, 11, 12, 0x33, 1, 2, 3, 0, 4, 5, 6, 0x11};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18, file.end()), rows);
}

TEST_F(TgaTest, SavingRefusesWhatCannotBeWritten)
{
    std::string path = folder / "none.tga";
    EXPECT_FALSE(SaveTga(nullptr, path.c_str(), 0));
    Image empty("empty");
    EXPECT_FALSE(SaveTga(&empty, path.c_str(), 0));
    EXPECT_FALSE(SaveTgaByHandle(-1, path.c_str(), 0));
    EXPECT_FALSE(SaveTgaByHandle(cache.HashName("unknown"), path.c_str(), 0));
    EXPECT_FALSE(platform::IsFile(path));
    std::string missingFolder = folder / "missing/out.tga";
    EXPECT_FALSE(SaveTgaByHandle(0, missingFolder.c_str(), 0));
    // The header's 16-bit sides cannot describe a wider picture.
    Image wide("wide");
    ASSERT_TRUE(wide.Create(PF_RGB888, 70000, 1));
    EXPECT_FALSE(SaveTga(&wide, path.c_str(), 0));
    EXPECT_FALSE(platform::IsFile(path));
}

TEST_F(TgaTest, SavingTheCheckerAndLoadingItBackGivesTheSamePixels)
{
    std::string path = folder / "checker.tga";
    ASSERT_TRUE(SaveTgaByHandle(0, path.c_str(), 0));
    std::vector<uint8_t> file = ReadBytes(path);
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> loaded = Words(Load(file), width, height);
    uint32_t checkerWidth = 0;
    uint32_t checkerHeight = 0;
    EXPECT_EQ(loaded, DecodeWords(*cache.Find(0), checkerWidth, checkerHeight));
    EXPECT_EQ(width, 16u);
}

TEST_F(TgaTest, ImageMagickPicturesDecodeAsImageMagickDecodesThem)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not available";
    struct Case {
        const char* what;
        const char* options;
        bool withAlpha;
    };
    const Case cases[] = {
        {"32-bit", "-compress None", true},
        {"24-bit", "-alpha off -compress None", false},
        {"grey", "-colorspace Gray -type Grayscale -compress None", false},
        {"top-left-origin", "-orient TopLeft -compress None", true},
    };
    for (const Case& c : cases) {
        std::string tga = folder / "magick.tga";
        ASSERT_TRUE(MagickWrite(PatternPicture(13, 7, c.withAlpha), c.options, tga)) << c.what;
        std::vector<uint8_t> file = ReadBytes(tga);
        ASSERT_TRUE(IsTga(file.data(), static_cast<uint32_t>(file.size()))) << c.what;
        std::vector<uint32_t> expected;
        ASSERT_TRUE(MagickReadOriented(tga, 13, 7, expected)) << c.what;
        // Files that say their rows run top down still load bottom row first.
        if ((file[17] & 0x20) != 0)
            expected = FlipRows(expected, 13, 7);
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t handle = Load(file, c.what);
        EXPECT_EQ(Words(handle, width, height), expected) << c.what;
        EXPECT_EQ(width, 13u);
        cache.Release(handle);
    }
}

TEST_F(TgaTest, PillowPicturesDecodeAsPillowDecodesThem)
{
    if (!HavePillow())
        GTEST_SKIP() << "Python with Pillow is not available";
    for (const char* mode : {"RGBA", "RGB", "L"}) {
        std::string tga = folder / "pillow.tga";
        ASSERT_TRUE(PillowWrite(PatternPicture(9, 6, true), mode, "", tga)) << mode;
        RawPicture decoded;
        ASSERT_TRUE(PillowRead(tga, decoded)) << mode;
        std::vector<uint32_t> expected = WordsFromRgba(decoded.rgba);
        std::vector<uint8_t> file = ReadBytes(tga);
        if ((file[17] & 0x20) != 0)
            expected = FlipRows(expected, 9, 6);
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t handle = Load(file, mode);
        EXPECT_EQ(Words(handle, width, height), expected) << mode;
        cache.Release(handle);
    }
}

TEST_F(TgaTest, SavedFilesDecodeInImageMagickAndPillowAsTheyWereSaved)
{
    Image image("saved");
    ASSERT_TRUE(image.Create(PF_ARGB8888, 11, 5));
    LockedLevel locked;
    ASSERT_TRUE(image.Lock(0, locked));
    std::vector<uint8_t> texels = Pattern(11 * 5 * 4, 3);
    std::copy(texels.begin(), texels.end(), locked.bits);
    image.Unlock(0);
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> words = DecodeWords(image, width, height);
    std::string path = folder / "saved.tga";
    ASSERT_TRUE(SaveTga(&image, path.c_str(), 0));
    if (HaveImageMagick()) {
        std::vector<uint32_t> decoded;
        ASSERT_TRUE(MagickReadOriented(path, 11, 5, decoded));
        EXPECT_EQ(decoded, words);
    }
    if (HavePillow()) {
        RawPicture decoded;
        ASSERT_TRUE(PillowRead(path, decoded));
        EXPECT_EQ(WordsFromRgba(decoded.rgba), words);
    }
}

TEST_F(TgaTest, MutatedFilesNeverReadOutside)
{
    uint32_t loaded = 0;
    for (uint8_t depth : {uint8_t{32}, uint8_t{24}, uint8_t{16}, uint8_t{8}}) {
        TgaFixture tga;
        tga.width = 7;
        tga.height = 5;
        tga.depth = depth;
        tga.id = Pattern(3, 9);
        tga.pixels = Pattern(size_t{7} * 5 * depth / 8, depth);
        ForEachMutation(WriteTga(tga), 1500, depth, [&](const std::vector<uint8_t>& damaged) {
            if (DecodeAndRelease(cache, Load(damaged, "mutant.tga")))
                ++loaded;
        });
    }
    EXPECT_GT(loaded, 0u);
}
