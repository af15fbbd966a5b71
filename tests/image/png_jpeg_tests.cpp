/*
 * Checks the PNG and JPEG decoders by loading whole files through the texture cache and comparing
 * the decoded RGBA bytes. Good files come from the fixture writers, with expected bytes written
 * out by hand, or from libpng, ImageMagick and Pillow, where an outside decoder reads the same
 * file to give the expected bytes. Damaged files must give -1 and leave no named slot in the
 * cache, and the mutation tests push thousands of altered copies through the same path. Tests that
 * need an outside program skip themselves when it is not installed. Loops release each handle
 * before the next case loads under the same name.
 */
#include "image/jpeg.h"
#include "image/png.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/independent_tools.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/jpeg_writer.h"
#include "tools/fixtures/libpng_writer.h"
#include "tools/fixtures/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>

#include <array>
#include <cstdlib>
#include <string>

namespace {

// Neither suite adds anything to CacheTest; they exist so that the PNG and JPEG tests run and
// filter under separate names. Googletest builds a new fixture object for each test.
class PngTest : public CacheTest {};
class JpegTest : public CacheTest {};

// Rows are the stored bytes of the file, so depths below 8 arrive already packed and 16-bit
// samples as two bytes.
PngFixture Fixture(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType,
                   std::vector<std::vector<uint8_t>> rows)
{
    PngFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.bitDepth = bitDepth;
    fixture.colourType = colourType;
    fixture.rows = std::move(rows);
    // A palette picture gets a full palette of one repeated colour, 4 entries at 2 bits and 256 at
    // 8. Tests that look at the colours must replace it, and the test for a missing palette must
    // clear it.
    if (colourType == PNG_FIXTURE_PALETTE)
        fixture.palette.assign(size_t{1} << bitDepth, {10, 20, 30});
    return fixture;
}

// Decodes a JPEG with libjpeg itself into its raw components.
std::vector<uint8_t> RawJpegComponents(const std::vector<uint8_t>& file, uint32_t& components)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the whole process on a fatal libjpeg error, so this helper may
    // only be given files known to be good.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // No output colour space is chosen between reading the header and starting, so libjpeg's
    // default applies and a four-component file comes out as four components. The output sizes
    // read below are set by this call.
    jpeg_start_decompress(&info);
    components = static_cast<uint32_t>(info.output_components);
    std::vector<uint8_t> samples(size_t{info.output_width} * info.output_height * components);
    while (info.output_scanline < info.output_height) {
        // libjpeg advances output_scanline by the rows it delivered, so the target row is worked
        // out afresh each time round.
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
    // The search starts behind the two-byte start marker, which is why 0 is free to mean missing.
    // It compares raw byte pairs without walking the segments, so the first matching pair wins.
    for (size_t i = 2; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == marker)
            return i;
    }
    return 0;
}

// Allows each byte to differ by the tolerance in either direction; the subtraction is done in int,
// so a negative difference does not wrap. A failed ASSERT leaves only this helper, and the calling
// test carries on to its next statement.
void ExpectClose(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_LE(std::abs(actual[i] - expected[i]), tolerance) << "byte " << i;
}

} // namespace

TEST_F(PngTest, EveryColourTypeAndDepthBecomesItsTrueColours)
{
    std::vector<std::array<uint8_t, 3>> palette = {{10, 20, 30}, {200, 100, 50}, {0, 255, 128}, {7, 8, 9}};
    // Index 3 comes before index 1, so a decoder that ignored the indices and walked the palette
    // in order would fail: the result must be 7, 8, 9 and then 200, 100, 50.
    PngFixture palette8 = Fixture(2, 1, 8, PNG_FIXTURE_PALETTE, {{3, 1}});
    palette8.palette = palette;
    // Pixels are packed from the high bits down: 00, 01 and 10 pick entries 0, 1 and 2, and the
    // last two bits are padding that must not become a fourth pixel.
    PngFixture palette2 = Fixture(3, 1, 2, PNG_FIXTURE_PALETTE, {{0b00'01'10'00}});
    palette2.palette = palette;
    struct Case {
        const char* what;
        PngFixture fixture;
        std::vector<uint8_t> rgba;
    };
    // Narrow grey samples must spread over the full range: the nibbles 3 and C of 0x3C become 0x33
    // and 0xCC. 16-bit samples are cut and not rounded, so 0x12FF gives 0x12 and not 0x13, and the
    // RGB bytes 1 to 6 give 1, 3, 5.
    const Case cases[] = {
        {"RGB gets alpha 255", Fixture(2, 1, 8, PNG_FIXTURE_RGB, {{1, 2, 3, 4, 5, 6}}), {1, 2, 3, 255, 4, 5, 6, 255}},
        {"RGBA keeps its alpha", Fixture(2, 1, 8, PNG_FIXTURE_RGBA, {{1, 2, 3, 4, 5, 6, 7, 8}}),
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"grey", Fixture(2, 2, 8, PNG_FIXTURE_GREY, {{9, 200}, {0, 255}}),
         {9, 9, 9, 255, 200, 200, 200, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"8-bit palette shows its colours", palette8, {7, 8, 9, 255, 200, 100, 50, 255}},
        {"2-bit palette", palette2, {10, 20, 30, 255, 200, 100, 50, 255, 0, 255, 128, 255}},
        {"1-bit grey widens to 0 and 255", Fixture(3, 1, 1, PNG_FIXTURE_GREY, {{0b101'00000}}),
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"4-bit grey repeats its bits", Fixture(2, 1, 4, PNG_FIXTURE_GREY, {{0x3C}}),
         {0x33, 0x33, 0x33, 255, 0xCC, 0xCC, 0xCC, 255}},
        {"grey and alpha", Fixture(1, 1, 8, PNG_FIXTURE_GREY_ALPHA, {{90, 40}}), {90, 90, 90, 40}},
        {"16-bit grey keeps its high byte", Fixture(1, 1, 16, PNG_FIXTURE_GREY, {{0x12, 0xFF}}),
         {0x12, 0x12, 0x12, 255}},
        {"16-bit grey and alpha", Fixture(1, 1, 16, PNG_FIXTURE_GREY_ALPHA, {{0x80, 0x01, 0x40, 0xFE}}),
         {0x80, 0x80, 0x80, 0x40}},
        {"16-bit RGB", Fixture(1, 1, 16, PNG_FIXTURE_RGB, {{1, 2, 3, 4, 5, 6}}), {1, 3, 5, 255}},
        {"16-bit RGBA", Fixture(1, 1, 16, PNG_FIXTURE_RGBA, {{1, 2, 3, 4, 5, 6, 7, 8}}), {1, 3, 5, 7}},
    };
    for (const Case& c : cases) {
        LoadedPicture loaded = LoadPicture(cache, DecodePng, "a.png", WritePng(c.fixture));
        ASSERT_NE(loaded.image, nullptr) << c.what;
        EXPECT_EQ(loaded.image->format, PF_ARGB8888) << c.what;
        EXPECT_EQ(loaded.decoded.rgba, c.rgba) << c.what;
        // Every case uses the name a.png, so the slot is given back before the next file is loaded
        // under it.
        cache.Release(loaded.handle);
    }
}

TEST_F(PngTest, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> goodFile = WritePng(Fixture(2, 1, 8, PNG_FIXTURE_RGB, {{1, 2, 3, 4, 5, 6}}));
    std::vector<uint8_t> damagedData = goodFile;
    damagedData[damagedData.size() - 16] ^= 0x40; // inside the IDAT data
    std::vector<uint8_t> truncated =
        WritePng(Fixture(4, 4, 8, PNG_FIXTURE_RGB, std::vector(4, std::vector<uint8_t>(12))));
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes bytes that lie before it.
    truncated.resize(truncated.size() - 20);
    // A header claiming 3 GB of rows in a file of less than 100 bytes.
    std::vector<uint8_t> huge = WritePng(Fixture(40000, 20000, 8, PNG_FIXTURE_RGBA, {{0, 0, 0, 0}}));
    PngFixture withoutPalette = Fixture(1, 1, 8, PNG_FIXTURE_PALETTE, {{0}});
    withoutPalette.palette.clear();
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // Each file is meant to fail for one reason. The depth 3 row, for example, has the 3 bytes
    // that 8 pixels of 3 bits need, so its length gives no other cause to refuse it.
    const Case cases[] = {
        {"broken CRC", damagedData},
        {"truncated", truncated},
        {"rows the file cannot hold", huge},
        {"bit depth 3", WritePng(Fixture(8, 1, 3, PNG_FIXTURE_GREY, {{0, 0, 0}}))},
        {"palette without PLTE", WritePng(withoutPalette)},
        {"signature alone", std::vector<uint8_t>(goodFile.begin(), goodFile.begin() + 8)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadWith(DecodePng, CacheContext(cache), "bad.png", c.file.data(), static_cast<uint32_t>(c.file.size())), -1) << c.what;
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
    // Seven bytes match the signature as far as they go, but it is eight long, so the length has
    // to be checked too.
    EXPECT_FALSE(IsPng(reinterpret_cast<const uint8_t*>("\x89PNG\r\n\x1a"), 7));
}

namespace {

// Samples that differ from pixel to pixel and use every value a depth has.
std::vector<std::vector<uint8_t>> SampleRows(uint32_t width, uint32_t height, uint32_t samplesPerPixel,
                                             uint8_t bitDepth)
{
    // At 16 bits the formula below makes only the high byte, hence 256 values for every depth from
    // 8 up.
    uint32_t values = bitDepth >= 8 ? 256 : 1u << bitDepth;
    std::vector<std::vector<uint8_t>> rows(height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t i = 0; i < width * samplesPerPixel; ++i) {
            // Below 8 bits each sample still takes a byte of its own, unpacked. For one sample per
            // pixel at 4 bits, i = 1 and y = 1 give (37 + 11 + 5) % 16 = 5.
            uint8_t sample = static_cast<uint8_t>((i * 37 + y * 11 + i / samplesPerPixel * 5) % values);
            rows[y].push_back(sample);
            // The low byte always differs from the high one, 0x00 being followed by 0x5A, so a
            // decoder that kept the wrong half of a 16-bit sample would be caught.
            if (bitDepth == 16)
                rows[y].push_back(static_cast<uint8_t>(sample ^ 0x5A));
        }
    }
    return rows;
}

// Reads back one sample of a SampleRows row. The index counts samples and not pixels or bytes, and
// 16-bit samples are stored high byte first: 0x12, 0x48 gives 0x1248.
uint16_t Sample(const std::vector<uint8_t>& row, uint32_t index, uint8_t bitDepth)
{
    return bitDepth == 16 ? static_cast<uint16_t>(row[2 * index] << 8 | row[2 * index + 1]) : row[index];
}

// The two flags come last and default to false, so a table row names them only when it needs them.
struct LibpngCase {
    const char* what;
    uint8_t colourType;
    uint8_t bitDepth;
    bool interlaced = false;
    bool transparency = false; // a tRNS chunk: palette alphas, or a colour the picture holds
};

LibpngFixture LibpngPicture(const LibpngCase& c)
{
    // Samples per pixel, indexed by the PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with
    // alpha, 6 RGBA. The zeros stand at 1 and 5, which PNG does not define.
    constexpr uint32_t SAMPLES[] = {1, 0, 3, 1, 2, 0, 4};
    LibpngFixture fixture;
    // Thirteen pixels do not fill whole bytes at 1, 2 or 4 bits (13, 26 and 52 bits), so rows end
    // in padding. Both sides also exceed 8, the size of the interlacing pattern.
    fixture.width = 13;
    fixture.height = 9;
    fixture.bitDepth = c.bitDepth;
    fixture.colourType = c.colourType;
    fixture.interlaced = c.interlaced;
    fixture.rows = SampleRows(fixture.width, fixture.height, SAMPLES[c.colourType], c.bitDepth);
    if (c.colourType == PNG_FIXTURE_PALETTE) {
        // The values wrap at 256, so entry 5 has red 265 - 256 = 9. As 53 is odd, the reds of up
        // to 256 entries all differ and a wrong index shows up.
        for (uint32_t i = 0; i < (1u << c.bitDepth); ++i)
            fixture.palette.push_back({static_cast<uint8_t>(i * 53), static_cast<uint8_t>(255 - i * 7),
                                       static_cast<uint8_t>(i * i)});
        // Only the first four entries get an alpha; by the PNG format the entries behind a shorter
        // tRNS chunk are opaque, and the larger palettes test that.
        if (c.transparency)
            fixture.paletteAlpha = {0, 128, 255, 17};
    } else if (c.transparency) {
        // The first pixel's colour becomes transparent wherever it appears.
        std::array<uint16_t, 3> colour = {};
        // Grey fills only the first of the three values and RGB all of them. There is no room for
        // a fourth, so a case with transparency must be grey, RGB or palette.
        for (uint32_t i = 0; i < SAMPLES[c.colourType]; ++i)
            colour[i] = Sample(fixture.rows[0], i, c.bitDepth);
        fixture.transparentColour = colour;
    }
    return fixture;
}

// Pillow compares a 16-bit transparent colour with pixels cut to 8 bits and never finds it;
// libpng compares the stored samples, as the format means.
void ApplySixteenBitTransparency(const LibpngFixture& fixture, RawPicture& expected)
{
    // Other depths and files without a transparent colour keep Pillow's answer as it is.
    if (fixture.bitDepth != 16 || !fixture.transparentColour)
        return;
    uint32_t samples = fixture.colourType == PNG_FIXTURE_GREY ? 1 : 3;
    for (uint32_t y = 0; y < fixture.height; ++y) {
        for (uint32_t x = 0; x < fixture.width; ++x) {
            bool transparent = true;
            for (uint32_t i = 0; i < samples; ++i) {
                // All 16 bits are compared. Two samples that share a high byte but differ in the
                // low one decode to the same 8-bit value, yet only the exact match is transparent.
                uint16_t sample = Sample(fixture.rows[y], x * samples + i, 16);
                transparent = transparent && sample == (*fixture.transparentColour)[i];
            }
            // Only the alpha byte changes; the colour stays. At width 13, the pixel x = 2, y = 1
            // has its alpha at (13 + 2) * 4 + 3 = 63.
            if (transparent)
                expected.rgba[(size_t{y} * fixture.width + x) * 4 + 3] = 0;
        }
    }
}

} // namespace

TEST_F(PngTest, LibpngFilesOfEveryColourTypeAndDepthDecodeAsPillowDecodesThem)
{
    if (!HavePillow())
        GTEST_SKIP() << "Python's Pillow is not installed";
    // The plain rows cover the 15 pairs of colour type and bit depth that PNG permits.
    // Transparency and interlacing are added to a selection of them.
    const LibpngCase cases[] = {
        {"1-bit grey", PNG_FIXTURE_GREY, 1},
        {"2-bit grey", PNG_FIXTURE_GREY, 2},
        {"4-bit grey", PNG_FIXTURE_GREY, 4},
        {"8-bit grey", PNG_FIXTURE_GREY, 8},
        {"16-bit grey", PNG_FIXTURE_GREY, 16},
        {"8-bit grey with a transparent grey", PNG_FIXTURE_GREY, 8, false, true},
        {"16-bit grey with a transparent grey", PNG_FIXTURE_GREY, 16, false, true},
        {"8-bit RGB", PNG_FIXTURE_RGB, 8},
        {"16-bit RGB", PNG_FIXTURE_RGB, 16},
        {"8-bit RGB with a transparent colour", PNG_FIXTURE_RGB, 8, false, true},
        {"16-bit RGB with a transparent colour", PNG_FIXTURE_RGB, 16, false, true},
        {"1-bit palette", PNG_FIXTURE_PALETTE, 1},
        {"2-bit palette", PNG_FIXTURE_PALETTE, 2},
        {"4-bit palette", PNG_FIXTURE_PALETTE, 4},
        {"8-bit palette", PNG_FIXTURE_PALETTE, 8},
        {"4-bit palette with alphas", PNG_FIXTURE_PALETTE, 4, false, true},
        {"8-bit palette with alphas", PNG_FIXTURE_PALETTE, 8, false, true},
        {"8-bit grey and alpha", PNG_FIXTURE_GREY_ALPHA, 8},
        {"16-bit grey and alpha", PNG_FIXTURE_GREY_ALPHA, 16},
        {"8-bit RGBA", PNG_FIXTURE_RGBA, 8},
        {"16-bit RGBA", PNG_FIXTURE_RGBA, 16},
        {"interlaced 2-bit palette", PNG_FIXTURE_PALETTE, 2, true},
        {"interlaced 16-bit grey and alpha", PNG_FIXTURE_GREY_ALPHA, 16, true},
        {"interlaced 8-bit RGB with a transparent colour", PNG_FIXTURE_RGB, 8, true, true},
    };
    TempFolder folder;
    for (const LibpngCase& c : cases) {
        SCOPED_TRACE(c.what);
        LibpngFixture fixture = LibpngPicture(c);
        std::vector<uint8_t> file = WritePngWithLibpng(fixture);
        ASSERT_FALSE(file.empty());
        std::string path = folder.Write("libpng.png", file);
        RawPicture expected;
        ASSERT_TRUE(PillowRead(path, expected));
        // Must run after PillowRead has filled the picture and before the comparison, since it
        // patches alphas in place.
        ApplySixteenBitTransparency(fixture, expected);
        LoadedPicture loaded = LoadPicture(cache, DecodePng, "libpng.png", file);
        ASSERT_NE(loaded.image, nullptr);
        EXPECT_EQ(loaded.image->format, PF_ARGB8888);
        // The height needs no check of its own: with equal widths, RGBA data of equal length means
        // equal heights.
        EXPECT_EQ(loaded.decoded.width, expected.width);
        EXPECT_EQ(loaded.decoded.rgba, expected.rgba);
        cache.Release(loaded.handle);
    }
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
    // The output prefix tells ImageMagick which kind of PNG to write, PNG24 for RGB and PNG32 for
    // RGBA. It is put directly before the path in the call below.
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
        // The expected pixels are read back from the written file and not taken from the pattern,
        // because an option such as -colorspace Gray changes the colours while writing.
        ASSERT_TRUE(MagickRead(path, picture.width, picture.height, expected));
        LoadedPicture loaded = LoadPicture(cache, DecodePng, "magick.png", ReadBytes(path));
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
    // Pillow's modes: L is grey, LA grey with alpha, P a palette and 1 a single bit per pixel.
    // Several of them lose colours when the pattern is converted, so the written file is again the
    // reference.
    for (const char* mode : {"RGB", "RGBA", "L", "LA", "P", "1"}) {
        SCOPED_TRACE(mode);
        RawPicture picture = PatternPicture(10, 7, std::string(mode) == "RGBA" || std::string(mode) == "LA");
        std::string path = folder / "pillow.png";
        ASSERT_TRUE(PillowWrite(picture, mode, "", path));
        RawPicture expected;
        ASSERT_TRUE(PillowRead(path, expected));
        LoadedPicture loaded = LoadPicture(cache, DecodePng, "pillow.png", ReadBytes(path));
        ASSERT_NE(loaded.image, nullptr);
        EXPECT_EQ(loaded.decoded.rgba, expected.rgba);
        cache.Release(loaded.handle);
    }
}

TEST_F(PngTest, DamagedFilesAreRefusedOrReadWithinTheirBytes)
{
    std::vector<std::vector<uint8_t>> rows;
    // Each row is 16 bytes, four RGBA pixels, and starts with its own number so that no two rows
    // are equal.
    for (uint8_t y = 0; y < 4; ++y)
        rows.push_back({y, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    // Runs 3000 altered copies with a fixed seed, so a failure can be repeated. At least one copy
    // has to load, or the check fails for testing refusals alone.
    ExpectMutationsAreSafe(cache, DecodePng, WritePng(Fixture(4, 4, 8, PNG_FIXTURE_RGBA, rows)), 3000, 5);
}

TEST_F(JpegTest, ColourJpegsBecomeOpaqueXrgb)
{
    JpegFixture fixture;
    fixture.width = 16;
    fixture.height = 8;
    // Three samples for each 8 x 8 block: the left block is 200, 100, 50 and the right one 0, 255,
    // 128. Blocks of a single colour allow the exact comparison below, without the tolerance that
    // photographic patterns need.
    fixture.blockSamples = {200, 100, 50, 0, 255, 128};
    LoadedPicture loaded = LoadPicture(cache, DecodeJpeg, "a.jpg", WriteJpeg(fixture));
    ASSERT_NE(loaded.image, nullptr);
    EXPECT_EQ(loaded.image->format, PF_XRGB8888);
    ASSERT_EQ(loaded.decoded.rgba.size(), 16u * 8 * 4);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const uint8_t* pixel = &loaded.decoded.rgba[(y * 16 + x) * 4];
            std::vector<uint8_t> expected = x < 8 ? std::vector<uint8_t>{200, 100, 50, 255}
                                                  : std::vector<uint8_t>{0, 255, 128, 255};
            ASSERT_EQ(std::vector<uint8_t>(pixel, pixel + 4), expected) << x << ", " << y;
        }
    }
}

TEST_F(JpegTest, FourComponentsAreScaledByTheFourth)
{
    JpegFixture fixture;
    fixture.components = 4;
    fixture.width = 24;
    // Four samples for each of the three blocks across 24 pixels. In the last, 51 * 128 / 255 is
    // 25.6 and must give 25, so this block tells truncating from rounding.
    fixture.blockSamples = {10, 20, 30, 255, 10, 20, 30, 0, 200, 100, 51, 128};
    LoadedPicture loaded = LoadPicture(cache, DecodeJpeg, "cmyk.jpg", WriteJpeg(fixture));
    ASSERT_NE(loaded.image, nullptr);
    // Reads from the top row only; x = 0, 8 and 16 are the first pixels of the three blocks.
    auto pixel = [&loaded](uint32_t x) {
        const uint8_t* at = &loaded.decoded.rgba[x * 4];
        return std::vector<uint8_t>(at, at + 4);
    };
    EXPECT_EQ(pixel(0), (std::vector<uint8_t>{10, 20, 30, 255})) << "k = 255 keeps the components";
    EXPECT_EQ(pixel(8), (std::vector<uint8_t>{0, 0, 0, 255})) << "k = 0 is black";
    EXPECT_EQ(pixel(16), (std::vector<uint8_t>{100, 50, 25, 255})) << "c x k / 255, truncated";
}

TEST_F(JpegTest, GreyJpegsBecomeOpaqueGrey)
{
    JpegFixture grey;
    grey.components = 1;
    grey.adobeMarker = false;
    grey.width = 16;
    grey.blockSamples = {30, 220};
    LoadedPicture loaded = LoadPicture(cache, DecodeJpeg, "grey.jpg", WriteJpeg(grey));
    ASSERT_NE(loaded.image, nullptr);
    EXPECT_EQ(loaded.image->format, PF_XRGB8888);
    ASSERT_EQ(loaded.decoded.rgba.size(), 16u * 8 * 4);
    // i % 16 is the column, so the left half of every row must hold the first block's grey and the
    // right half the second's.
    for (uint32_t i = 0; i < 16 * 8; ++i) {
        uint8_t value = i % 16 < 8 ? 30 : 220;
        ASSERT_EQ(std::vector<uint8_t>(&loaded.decoded.rgba[i * 4], &loaded.decoded.rgba[i * 4 + 4]),
                  (std::vector<uint8_t>{value, value, value, 255}))
            << "pixel " << i;
    }
}

TEST_F(JpegTest, TruncatedAndOversizedFilesAreRefused)
{
    JpegFixture large;
    large.width = 64;
    large.height = 64;
    std::vector<uint8_t> good = WriteJpeg(large);
    // The last two bytes are the end marker, so here the picture data itself is complete and only
    // the marker is gone.
    std::vector<uint8_t> withoutEnd(good.begin(), good.end() - 2);
    std::vector<uint8_t> cutInScan(good.begin(), good.end() - 12);
    std::vector<uint8_t> cutInHeader(good.begin(), good.begin() + 40);
    // 65000 x 65000 pixels claimed by a file of a few hundred bytes.
    std::vector<uint8_t> huge = WriteJpeg(JpegFixture{});
    // 0xC0 marks a baseline frame header. Behind the marker come two bytes of length and one of
    // precision, so the height lies at +5 and the width at +7, each high byte first; 0xFDE8 is
    // 65000.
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
        {"no end marker", withoutEnd},
        {"cut inside the scan", cutInScan},
        {"cut inside the header", cutInHeader},
        {"more pixels than the file can hold", huge},
        {"start marker alone", {0xFF, 0xD8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadWith(DecodeJpeg, CacheContext(cache), "bad.jpg", c.file.data(), static_cast<uint32_t>(c.file.size())), -1) << c.what;
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
    // The undamaged file loads into the same cache after all the refusals, which shows that the
    // cuts caused them and that the cache still works.
    EXPECT_GT(LoadWith(DecodeJpeg, CacheContext(cache), "good.jpg", good.data(), static_cast<uint32_t>(good.size())), 0);
    EXPECT_FALSE(IsJpeg(good.data(), 1));
}

TEST_F(JpegTest, PicturesWrittenByImageMagickDecodeAsItDecodesThem)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempFolder folder;
    // Covers plain, colour-subsampled, progressive and grey files. The 21 x 14 picture is no
    // multiple of 8 either way, so blocks at the right and bottom edges are only partly used.
    for (const char* options : {"-quality 92", "-quality 75 -sampling-factor 2x2", "-quality 85 -interlace JPEG",
                                "-colorspace Gray -quality 90"}) {
        SCOPED_TRACE(options);
        RawPicture picture = PatternPicture(21, 14, false);
        std::string path = folder / "magick.jpg";
        ASSERT_TRUE(MagickWrite(picture, options, path));
        RawPicture expected;
        ASSERT_TRUE(MagickRead(path, picture.width, picture.height, expected));
        LoadedPicture loaded = LoadPicture(cache, DecodeJpeg, "magick.jpg", ReadBytes(path));
        ASSERT_NE(loaded.image, nullptr);
        // JPEG decoders may round differently when they rebuild and convert samples, so a
        // difference of 2 per byte is accepted.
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
    // A file with fewer than two scans has nothing to repeat; the caller recognises that by the
    // empty result.
    if (scans.size() < 2)
        return {};
    size_t begin = scans[1];
    // The length behind the marker is stored high byte first and counts its own two bytes. With a
    // length of 8 the entropy-coded data starts at begin + 10.
    size_t end = begin + 2 + (size_t{file[begin + 2]} << 8 | file[begin + 3]);
    // Inside the coded data, 0xFF followed by 0 is an escaped data byte and 0xD0 to 0xD7 are
    // restart markers. Any other pair starting with 0xFF ends the scan.
    while (end + 1 < file.size() &&
           !(file[end] == 0xFF && file[end + 1] != 0 && (file[end + 1] < 0xD0 || file[end + 1] > 0xD7)))
        ++end;
    auto at = [&file](size_t offset) { return file.begin() + static_cast<std::ptrdiff_t>(offset); };
    // The original scan is already part of this copy, so 3 repeats leave it in the file four
    // times. They go directly behind it, before any later segment could change the tables it is
    // decoded with.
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
    // Three repeats must load and 300 must be refused, so the number of scans the decoder puts up
    // with has to lie between the two files.
    std::vector<uint8_t> few = WithRepeatedScan(file, 3);
    std::vector<uint8_t> many = WithRepeatedScan(file, 300);
    ASSERT_FALSE(few.empty());
    int32_t handle = LoadWith(DecodeJpeg, CacheContext(cache), "few.jpg", few.data(), static_cast<uint32_t>(few.size()));
    EXPECT_GT(handle, 0) << "repeated scans are only warned about";
    // The small file's slot has to be free again, or the count at the end would not show what the
    // refused file left.
    cache.Release(handle);
    EXPECT_EQ(LoadWith(DecodeJpeg, CacheContext(cache), "many.jpg", many.data(), static_cast<uint32_t>(many.size())), -1);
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
    // The loop below steps by four samples, so any other count must stop the test here.
    ASSERT_EQ(components, 4u);
    std::vector<uint8_t> expected;
    // Applies the rule of the hand-made four-component test to libjpeg's raw output: each colour
    // times the fourth component, divided by 255 and truncated, with alpha 255.
    for (size_t i = 0; i < raw.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c)
            expected.push_back(static_cast<uint8_t>(raw[i + c] * raw[i + 3] / 255));
        expected.push_back(255);
    }
    LoadedPicture loaded = LoadPicture(cache, DecodeJpeg, "cmyk.jpg", file);
    ASSERT_NE(loaded.image, nullptr);
    EXPECT_EQ(loaded.decoded.rgba, expected);
}

TEST_F(JpegTest, PicturesWrittenByPillowDecodeAsPillowDecodesThem)
{
    if (!HavePillow())
        GTEST_SKIP() << "Python's Pillow is not installed";
    TempFolder folder;
    // Only a colour and a grey mode, as JPEG holds neither alpha nor a palette.
    for (const char* mode : {"RGB", "L"}) {
        SCOPED_TRACE(mode);
        RawPicture picture = PatternPicture(19, 11, false);
        std::string path = folder / "pillow.jpg";
        ASSERT_TRUE(PillowWrite(picture, mode, "quality=90", path));
        RawPicture expected;
        ASSERT_TRUE(PillowRead(path, expected));
        LoadedPicture loaded = LoadPicture(cache, DecodeJpeg, "pillow.jpg", ReadBytes(path));
        ASSERT_NE(loaded.image, nullptr);
        ExpectClose(loaded.decoded.rgba, expected.rgba, 2);
        cache.Release(loaded.handle);
    }
}

TEST_F(JpegTest, DamagedFilesAreRefusedOrReadWithinTheirBytes)
{
    std::vector<uint8_t> samples;
    // Twelve samples are three components for each of the four blocks of a 16 x 16 picture. The
    // largest, 11 * 21 = 231, still fits a byte.
    for (uint32_t i = 0; i < 12; ++i)
        samples.push_back(static_cast<uint8_t>(i * 21));
    JpegFixture fixture;
    fixture.width = 16;
    fixture.height = 16;
    fixture.blockSamples = samples;
    ExpectMutationsAreSafe(cache, DecodeJpeg, WriteJpeg(fixture), 3000, 6);
}
