#include "image/jpeg.h"
#include "image/png.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/independent_tools.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/jpeg_writer.h"
#include "tools/fixtures/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>

#include <cstdlib>
#include <string>

namespace {

class PngTest : public CacheTest {};
class JpegTest : public CacheTest {};

PngFixture Fixture(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                   std::vector<std::vector<uint8_t>> rows)
{
    PngFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.bitDepth = bitDepth;
    fixture.colourType = colourType;
    fixture.rows = std::move(rows);
    if (colourType == PNG_FIXTURE_PALETTE)
        fixture.palette.assign(size_t{1} << bitDepth, {10, 20, 30});
    return fixture;
}

// Decodes a JPEG with libjpeg itself into its raw components.
std::vector<uint8_t> RawJpegComponents(const std::vector<uint8_t>& file, uint32_t& components)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    components = static_cast<uint32_t>(info.output_components);
    std::vector<uint8_t> samples(size_t{info.output_width} * info.output_height * components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples.data() + size_t{info.output_scanline} * info.output_width * components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return samples;
}

// Where a marker's 0xFF lies, 0 when it is missing.
size_t FindMarker(const std::vector<uint8_t>& file, uint8_t marker)
{
    for (size_t i = 2; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == marker)
            return i;
    }
    return 0;
}

void ExpectClose(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_LE(std::abs(actual[i] - expected[i]), tolerance) << "byte " << i;
}

} // namespace

TEST_F(PngTest, PixelDepthsBecome32BitPixels)
{
    struct Case {
        const char* what;
        PngFixture fixture;
        std::vector<uint8_t> rgba;
    };
    const Case cases[] = {
        {"RGB gets alpha 255", Fixture(2, 1, 8, PNG_FIXTURE_RGB, {{1, 2, 3, 4, 5, 6}}), {1, 2, 3, 255, 4, 5, 6, 255}},
        {"RGBA keeps its alpha", Fixture(2, 1, 8, PNG_FIXTURE_RGBA, {{1, 2, 3, 4, 5, 6, 7, 8}}),
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"grey", Fixture(2, 2, 8, PNG_FIXTURE_GREY, {{9, 200}, {0, 255}}),
         {9, 9, 9, 255, 200, 200, 200, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        // The palette's colours are not looked up: an index is a grey level.
        {"8-bit palette indices as grey", Fixture(2, 1, 8, PNG_FIXTURE_PALETTE, {{7, 250}}),
         {7, 7, 7, 255, 250, 250, 250, 255}},
    };
    for (const Case& c : cases) {
        LoadedPicture loaded = LoadPicture(cache, LoadPng, "a.png", WritePng(c.fixture));
        ASSERT_NE(loaded.image, nullptr) << c.what;
        EXPECT_EQ(loaded.image->format, PF_ARGB8888) << c.what;
        EXPECT_EQ(loaded.decoded.rgba, c.rgba) << c.what;
        cache.Release(loaded.handle);
    }
}

TEST_F(PngTest, OtherDepthsAndDamagedFilesAreRefused)
{
    const std::vector<uint8_t> goodFile = WritePng(Fixture(2, 1, 8, PNG_FIXTURE_RGB, {{1, 2, 3, 4, 5, 6}}));
    std::vector<uint8_t> damagedData = goodFile;
    damagedData[damagedData.size() - 16] ^= 0x40; // inside the IDAT data
    std::vector<uint8_t> truncated =
        WritePng(Fixture(4, 4, 8, PNG_FIXTURE_RGB, std::vector(4, std::vector<uint8_t>(12))));
    truncated.resize(truncated.size() - 20);
    // A header claiming 3 GB of rows in a file of less than 100 bytes.
    std::vector<uint8_t> huge = WritePng(Fixture(40000, 20000, 8, PNG_FIXTURE_RGBA, {{0, 0, 0, 0}}));
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"4-bit palette", WritePng(Fixture(2, 1, 4, PNG_FIXTURE_PALETTE, {{0x12}}))},
        {"1-bit grey", WritePng(Fixture(8, 1, 1, PNG_FIXTURE_GREY, {{0xAA}}))},
        {"grey and alpha", WritePng(Fixture(1, 1, 8, PNG_FIXTURE_GREY_ALPHA, {{1, 2}}))},
        {"16-bit grey", WritePng(Fixture(1, 1, 16, PNG_FIXTURE_GREY, {{1, 2}}))},
        {"16-bit RGB", WritePng(Fixture(1, 1, 16, PNG_FIXTURE_RGB, {{1, 2, 3, 4, 5, 6}}))},
        {"broken CRC", damagedData},
        {"truncated", truncated},
        {"rows the file cannot hold", huge},
        {"signature alone", std::vector<uint8_t>(goodFile.begin(), goodFile.begin() + 8)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadPng("bad.png", c.file.data(), static_cast<uint32_t>(c.file.size())), -1) << c.what;
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
    EXPECT_FALSE(IsPng(reinterpret_cast<const uint8_t*>("\x89PNG\r\n\x1a"), 7));
}

TEST_F(PngTest, PicturesWrittenByImageMagickDecodeAsItDecodesThem)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    struct Case {
        const char* options;
        const char* output;
        bool withAlpha;
    };
    const Case cases[] = {
        {"", "PNG24:", false},
        {"", "PNG32:", true},
        {"-interlace PNG", "PNG32:", true},
        {"-colorspace Gray", "PNG:", false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.output);
        RawPicture picture = PatternPicture(17, 9, c.withAlpha);
        std::string path = folder / "magick.png";
        ASSERT_TRUE(MagickWrite(picture, c.options, c.output + path));
        RawPicture expected;
        ASSERT_TRUE(MagickRead(path, picture.width, picture.height, expected));
        LoadedPicture loaded = LoadPicture(cache, LoadPng, "magick.png", ReadBytes(path));
        ASSERT_NE(loaded.image, nullptr);
        EXPECT_EQ(loaded.decoded.rgba, expected.rgba);
        cache.Release(loaded.handle);
    }
}

TEST_F(PngTest, PicturesWrittenByPillowDecodeAsPillowDecodesThem)
{
    if (!HavePillow())
        GTEST_SKIP() << "Python's Pillow is not installed";
    TempFolder folder;
    for (const char* mode : {"RGB", "RGBA", "L"}) {
        SCOPED_TRACE(mode);
        RawPicture picture = PatternPicture(10, 7, std::string(mode) == "RGBA");
        std::string path = folder / "pillow.png";
        ASSERT_TRUE(PillowWrite(picture, mode, "", path));
        RawPicture expected;
        ASSERT_TRUE(PillowRead(path, expected));
        LoadedPicture loaded = LoadPicture(cache, LoadPng, "pillow.png", ReadBytes(path));
        ASSERT_NE(loaded.image, nullptr);
        EXPECT_EQ(loaded.decoded.rgba, expected.rgba);
        cache.Release(loaded.handle);
    }

    // A palette picture shows the indices that Pillow reads from it as grey levels.
    RawPicture picture = PatternPicture(10, 7, false);
    std::string path = folder / "palette.png";
    ASSERT_TRUE(PillowWrite(picture, "P", "", path));
    RawPicture indices;
    ASSERT_TRUE(PillowRead(path, indices, true));
    LoadedPicture loaded = LoadPicture(cache, LoadPng, "palette.png", ReadBytes(path));
    ASSERT_NE(loaded.image, nullptr);
    for (size_t i = 0; i < indices.rgba.size(); ++i) {
        ASSERT_EQ(loaded.decoded.rgba[i * 4], indices.rgba[i]) << "pixel " << i;
        ASSERT_EQ(loaded.decoded.rgba[i * 4 + 3], 255) << "pixel " << i;
    }
}

TEST_F(PngTest, DamagedFilesAreRefusedOrReadWithinTheirBytes)
{
    std::vector<std::vector<uint8_t>> rows;
    for (uint8_t y = 0; y < 4; ++y)
        rows.push_back({y, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    ExpectMutationsAreSafe(cache, LoadPng, WritePng(Fixture(4, 4, 8, PNG_FIXTURE_RGBA, rows)), 3000, 5);
}

TEST_F(JpegTest, ColourJpegsBecomeXrgbWithAFourthByteOfZero)
{
    JpegFixture fixture;
    fixture.width = 16;
    fixture.height = 8;
    fixture.blockSamples = {200, 100, 50, 0, 255, 128};
    LoadedPicture loaded = LoadPicture(cache, LoadJpeg, "a.jpg", WriteJpeg(fixture));
    ASSERT_NE(loaded.image, nullptr);
    EXPECT_EQ(loaded.image->format, PF_XRGB8888);
    ASSERT_EQ(loaded.decoded.rgba.size(), 16u * 8 * 4);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const uint8_t* pixel = &loaded.decoded.rgba[(y * 16 + x) * 4];
            std::vector<uint8_t> expected = x < 8 ? std::vector<uint8_t>{200, 100, 50, 0}
                                                  : std::vector<uint8_t>{0, 255, 128, 0};
            ASSERT_EQ(std::vector<uint8_t>(pixel, pixel + 4), expected) << x << ", " << y;
        }
    }
}

TEST_F(JpegTest, FourComponentsAreScaledByTheFourth)
{
    JpegFixture fixture;
    fixture.components = 4;
    fixture.width = 24;
    fixture.blockSamples = {10, 20, 30, 255, 10, 20, 30, 0, 200, 100, 51, 128};
    LoadedPicture loaded = LoadPicture(cache, LoadJpeg, "cmyk.jpg", WriteJpeg(fixture));
    ASSERT_NE(loaded.image, nullptr);
    auto pixel = [&loaded](uint32_t x) {
        const uint8_t* at = &loaded.decoded.rgba[x * 4];
        return std::vector<uint8_t>(at, at + 4);
    };
    EXPECT_EQ(pixel(0), (std::vector<uint8_t>{10, 20, 30, 0})) << "k = 255 keeps the components";
    EXPECT_EQ(pixel(8), (std::vector<uint8_t>{0, 0, 0, 0})) << "k = 0 is black";
    EXPECT_EQ(pixel(16), (std::vector<uint8_t>{100, 50, 25, 0})) << "c x k / 255, truncated";
}

TEST_F(JpegTest, GreyTruncatedAndOversizedFilesAreRefused)
{
    JpegFixture grey;
    grey.components = 1;
    grey.adobeMarker = false;
    JpegFixture large;
    large.width = 64;
    large.height = 64;
    std::vector<uint8_t> good = WriteJpeg(large);
    std::vector<uint8_t> withoutEnd(good.begin(), good.end() - 2);
    std::vector<uint8_t> cutInScan(good.begin(), good.end() - 12);
    std::vector<uint8_t> cutInHeader(good.begin(), good.begin() + 40);
    // 65000 x 65000 pixels claimed by a file of a few hundred bytes.
    std::vector<uint8_t> huge = WriteJpeg(JpegFixture{});
    size_t frame = FindMarker(huge, 0xC0);
    ASSERT_NE(frame, 0u);
    for (size_t at : {frame + 5, frame + 7}) {
        huge[at] = 0xFD;
        huge[at + 1] = 0xE8;
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"greyscale", WriteJpeg(grey)},
        {"no end marker", withoutEnd},
        {"cut inside the scan", cutInScan},
        {"cut inside the header", cutInHeader},
        {"more pixels than the file can hold", huge},
        {"start marker alone", {0xFF, 0xD8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadJpeg("bad.jpg", c.file.data(), static_cast<uint32_t>(c.file.size())), -1) << c.what;
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
    EXPECT_GT(LoadJpeg("good.jpg", good.data(), static_cast<uint32_t>(good.size())), 0);
    EXPECT_FALSE(IsJpeg(good.data(), 1));
}

TEST_F(JpegTest, PicturesWrittenByImageMagickDecodeAsItDecodesThem)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempFolder folder;
    for (const char* options : {"-quality 92", "-quality 75 -sampling-factor 2x2", "-quality 85 -interlace JPEG"}) {
        SCOPED_TRACE(options);
        RawPicture picture = PatternPicture(21, 14, false);
        std::string path = folder / "magick.jpg";
        ASSERT_TRUE(MagickWrite(picture, options, path));
        RawPicture expected;
        ASSERT_TRUE(MagickRead(path, picture.width, picture.height, expected));
        for (size_t i = 3; i < expected.rgba.size(); i += 4)
            expected.rgba[i] = 0;
        LoadedPicture loaded = LoadPicture(cache, LoadJpeg, "magick.jpg", ReadBytes(path));
        ASSERT_NE(loaded.image, nullptr);
        ExpectClose(loaded.decoded.rgba, expected.rgba, 2);
        cache.Release(loaded.handle);
    }
}

namespace {

// The file with its second scan (header and entropy-coded data) repeated: libjpeg only
// warns about the repeats.
std::vector<uint8_t> WithRepeatedScan(const std::vector<uint8_t>& file, uint32_t repeats)
{
    std::vector<size_t> scans;
    for (size_t at = 2; at + 1 < file.size(); ++at) {
        if (file[at] == 0xFF && file[at + 1] == 0xDA)
            scans.push_back(at);
    }
    if (scans.size() < 2)
        return {};
    size_t begin = scans[1];
    size_t end = begin + 2 + (size_t{file[begin + 2]} << 8 | file[begin + 3]);
    while (end + 1 < file.size() &&
           !(file[end] == 0xFF && file[end + 1] != 0 && (file[end + 1] < 0xD0 || file[end + 1] > 0xD7)))
        ++end;
    auto at = [&file](size_t offset) { return file.begin() + static_cast<std::ptrdiff_t>(offset); };
    std::vector<uint8_t> result(file.begin(), at(end));
    for (uint32_t i = 0; i < repeats; ++i)
        result.insert(result.end(), at(begin), at(end));
    result.insert(result.end(), at(end), file.end());
    return result;
}

} // namespace

TEST_F(JpegTest, ProgressiveFilesOfEndlessScansAreRefused)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempFolder folder;
    std::string path = folder / "progressive.jpg";
    ASSERT_TRUE(MagickWrite(PatternPicture(16, 16, false), "-interlace JPEG", path));
    std::vector<uint8_t> file = ReadBytes(path);
    std::vector<uint8_t> few = WithRepeatedScan(file, 3);
    std::vector<uint8_t> many = WithRepeatedScan(file, 300);
    ASSERT_FALSE(few.empty());
    int32_t handle = LoadJpeg("few.jpg", few.data(), static_cast<uint32_t>(few.size()));
    EXPECT_GT(handle, 0) << "repeated scans are only warned about";
    cache.Release(handle);
    EXPECT_EQ(LoadJpeg("many.jpg", many.data(), static_cast<uint32_t>(many.size())), -1);
    EXPECT_EQ(cache.NamedCount(), 0u);
}

TEST_F(JpegTest, CmykPicturesFollowTheirDecodedComponents)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempFolder folder;
    std::string path = folder / "cmyk.jpg";
    ASSERT_TRUE(MagickWrite(PatternPicture(12, 10, false), "-colorspace CMYK -quality 90", path));
    std::vector<uint8_t> file = ReadBytes(path);
    uint32_t components = 0;
    std::vector<uint8_t> raw = RawJpegComponents(file, components);
    ASSERT_EQ(components, 4u);
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < raw.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c)
            expected.push_back(static_cast<uint8_t>(raw[i + c] * raw[i + 3] / 255));
        expected.push_back(0);
    }
    LoadedPicture loaded = LoadPicture(cache, LoadJpeg, "cmyk.jpg", file);
    ASSERT_NE(loaded.image, nullptr);
    EXPECT_EQ(loaded.decoded.rgba, expected);
}

TEST_F(JpegTest, PicturesWrittenByPillowDecodeAsPillowDecodesThem)
{
    if (!HavePillow())
        GTEST_SKIP() << "Python's Pillow is not installed";
    TempFolder folder;
    RawPicture picture = PatternPicture(19, 11, false);
    std::string path = folder / "pillow.jpg";
    ASSERT_TRUE(PillowWrite(picture, "RGB", "quality=90", path));
    RawPicture expected;
    ASSERT_TRUE(PillowRead(path, expected));
    for (size_t i = 3; i < expected.rgba.size(); i += 4)
        expected.rgba[i] = 0;
    LoadedPicture loaded = LoadPicture(cache, LoadJpeg, "pillow.jpg", ReadBytes(path));
    ASSERT_NE(loaded.image, nullptr);
    ExpectClose(loaded.decoded.rgba, expected.rgba, 2);
}

TEST_F(JpegTest, DamagedFilesAreRefusedOrReadWithinTheirBytes)
{
    std::vector<uint8_t> samples;
    for (uint32_t i = 0; i < 12; ++i)
        samples.push_back(static_cast<uint8_t>(i * 21));
    JpegFixture fixture;
    fixture.width = 16;
    fixture.height = 16;
    fixture.blockSamples = samples;
    ExpectMutationsAreSafe(cache, LoadJpeg, WriteJpeg(fixture), 3000, 6);
}
