/*
 * Tests reading and writing Targa files, from the header check and each pixel layout to files that
 * must be refused. Most tests build a file in memory, load it through the fixture's cache and
 * compare the pixels as A8R8G8B8 words with the top row first, whatever order the file stores.
 * Others save an image and inspect the bytes or load them back. Where ImageMagick or Pillow is
 * installed, their results serve as a second opinion. Successful loads inside loops are released
 * before the next one, because the name often stays the same.
 */
#include "foundation/little_endian.h"
#include "image/texture_cache.h"
#include "image/tga.h"
#include "platform/file_writer.h"
#include "platform/real_file.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/independent_tools.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/tga_encoder.h"
#include "tools/fixtures/tga_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The writers write at any real path the test names.
platform::RealFileWriter realFiles;

class TgaTest : public CacheTest {
protected:
    // Returns the cache handle, or -1 when the decoder refuses the file. Equal names mean one
    // cache entry, so a caller that loads repeatedly under the default name has to release the
    // handle in between.
    int32_t Load(const std::vector<uint8_t>& file, const char* name = "picture.tga")
    {
        return LoadWith(DecodeTga, CacheContext(cache), name, file.data(), static_cast<uint32_t>(file.size()));
    }

    // The loaded picture as A8R8G8B8 words, top row first.
    std::vector<uint32_t> Words(int32_t handle, uint32_t& width, uint32_t& height)
    {
        // Both sides stay zero for an unknown handle, and the empty list returned with them
        // matches no expected picture, so a failed load shows up in the comparison.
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
    // The bytes 10 20 30 40 in hexadecimal become 0x40102030. Alpha is made unsigned before the
    // shift, because a byte is otherwise promoted to a signed int and would reach its sign bit.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(rgba[i * 4 + 3]) << 24 | rgba[i * 4] << 16 | rgba[i * 4 + 1] << 8 |
                   rgba[i * 4 + 2];
    return words;
}

// A Targa whose first stored row is the top one; pixels are the bytes after the header and ID.
TgaFixture TopDownTga(uint8_t imageType, uint8_t depth, uint16_t width, uint16_t height, std::vector<uint8_t> pixels)
{
    TgaFixture fixture;
    fixture.imageType = imageType;
    fixture.depth = depth;
    fixture.width = width;
    fixture.height = height;
    // Bit 0x20 puts the origin at the top, so the bytes can be written in the order in which the
    // expected words are listed.
    fixture.descriptor = 0x20;
    fixture.pixels = std::move(pixels);
    return fixture;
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

TEST(IsTga, AcceptsTrueColourGreyAndColourMappedHeaders)
{
    struct Case {
        uint8_t imageType;
        uint8_t depth;
        uint16_t colourMapLength;
        bool accepted;
    };
    // Adding 8 to a type marks run-length packing, so 9, 10 and 11 go with 1, 2 and 3.
    // Colour-mapped types need a map that is not empty, while a true-colour file may carry one. A
    // depth of 15 passes this check, although the decoder refuses it in RefusedFiles.
    const Case cases[] = {
        {2, 32, 0, true},   {2, 24, 0, true},   {3, 8, 0, true},   {2, 15, 0, true},   {2, 33, 0, false},
        {10, 32, 0, true},  {11, 16, 0, true},  {1, 8, 256, true}, {9, 8, 256, true},  {1, 8, 0, false},
        {9, 8, 0, false},   {2, 24, 256, true}, {0, 0, 0, false},  {4, 8, 0, false},   {12, 8, 0, false},
    };
    for (const Case& c : cases) {
        TgaFixture tga;
        tga.imageType = c.imageType;
        tga.depth = c.depth;
        tga.colourMapLength = c.colourMapLength;
        std::vector<uint8_t> file = WriteTga(tga);
        EXPECT_EQ(IsTga(file.data(), static_cast<uint32_t>(file.size())), c.accepted)
            << int(c.imageType) << "/" << int(c.depth) << "/" << c.colourMapLength;
    }
    std::vector<uint8_t> header = WriteTga(TgaFixture{});
    // A Targa header has 18 bytes, so 17 is the longest length that is too short.
    EXPECT_FALSE(IsTga(header.data(), 17)) << "a header cut short is refused";
    // Byte 1 tells whether a colour map is present, and only 0 and 1 are accepted.
    header[1] = 2;
    EXPECT_FALSE(IsTga(header.data(), static_cast<uint32_t>(header.size()))) << "colour-map type 2";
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
    // Colours are stored blue first, so the bytes 10 20 30 40 read as the word 0x40302010. Layouts
    // without alpha come out opaque. Grey with alpha has no format of its own here and is widened
    // to 32 bits: 5A 80 becomes 0x805A5A5A.
    const Case cases[] = {
        {"32-bit", 2, 32, {0x10, 0x20, 0x30, 0x40}, PF_ARGB8888, 0x40302010u},
        {"24-bit", 2, 24, {0x10, 0x20, 0x30}, PF_RGB888, 0xFF302010u},
        {"16-bit white", 2, 16, {0xFF, 0xFF}, PF_ARGB1555, 0xFFFFFFFFu},
        {"8-bit true colour as grey", 2, 8, {0x5A}, PF_ARGB8888, 0xFF5A5A5Au},
        {"8-bit grey", 3, 8, {0x5A}, PF_L8, 0xFF5A5A5Au},
        {"16-bit grey and alpha", 3, 16, {0x5A, 0x80}, PF_ARGB8888, 0x805A5A5Au},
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

TEST_F(TgaTest, SixteenBitPixelsWidenEachFiveBitChannelAndAreOpaque)
{
    // Each 5-bit channel x becomes (x << 3) | (x >> 2); the top bit is no alpha.
    struct Case {
        uint16_t stored;
        uint32_t word;
    };
    // In 0x0200 the green field holds 16, which widens to 128 | 4 = 132, or 0x84. In 0x0080 it
    // holds 4, giving 32 | 1 = 33, or 0x21. The values 0x7C00 and 0x0000 have a clear top bit and
    // are still opaque.
    const Case cases[] = {
        {0xFFFF, 0xFFFFFFFFu}, {0x83E0, 0xFF00FF00u}, {0x801F, 0xFF0000FFu}, {0x7C00, 0xFFFF0000u},
        {0x0200, 0xFF008400u}, {0x0080, 0xFF002100u}, {0x4210, 0xFF848484u}, {0x0000, 0xFF000000u},
    };
    for (const Case& c : cases) {
        TgaFixture tga;
        tga.depth = 16;
        // The 16-bit value is stored with its low byte first.
        tga.pixels = {static_cast<uint8_t>(c.stored), static_cast<uint8_t>(c.stored >> 8)};
        int32_t handle = Load(WriteTga(tga));
        Image* image = cache.Find(handle);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format, PF_ARGB1555);
        uint32_t width = 0;
        uint32_t height = 0;
        EXPECT_EQ(Words(handle, width, height), std::vector<uint32_t>{c.word}) << std::hex << c.stored;
        cache.Release(handle);
    }
}

TEST_F(TgaTest, TheOriginBitsPlaceTheRowsAndColumns)
{
    struct Case {
        const char* what;
        uint8_t descriptor;
        std::vector<uint32_t> words; // top row first
    };
    // In the descriptor 0x20 moves the origin to the top and 0x10 to the right; the low 0x08
    // counts eight alpha bits. With the origin at the bottom left the first stored row, 1 2 3, is
    // the lowest, so 4 5 6 comes out on top. With it at the bottom right both directions turn,
    // which reverses the whole list.
    const Case cases[] = {
        {"bottom left", 0x08, {4, 5, 6, 1, 2, 3}},
        {"top left", 0x28, {1, 2, 3, 4, 5, 6}},
        {"bottom right", 0x18, {6, 5, 4, 3, 2, 1}},
        {"top right", 0x38, {3, 2, 1, 6, 5, 4}},
    };
    for (const Case& c : cases) {
        TgaFixture tga;
        tga.width = 3;
        tga.height = 2;
        tga.descriptor = c.descriptor;
        // Pixel n is stored as the bytes n, 0, 0, 0, so its word is simply n.
        tga.pixels = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0};
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t handle = Load(WriteTga(tga));
        EXPECT_EQ(Words(handle, width, height), c.words) << c.what;
        cache.Release(handle);
    }
}

TEST_F(TgaTest, PixelsFollowTheImageId)
{
    TgaFixture tga;
    tga.id = Pattern(10, 0);
    tga.depth = 24;
    tga.pixels = {7, 8, 9};
    std::vector<uint8_t> file = WriteTga(tga);
    // That is 18 bytes of header, 10 of image ID and 3 of pixel. A decoder that did not skip the
    // ID would take its pixel from the pattern instead of 7, 8, 9.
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
        // The number of bytes taken off the end after the file is written, so the header still
        // promises the full picture.
        size_t cut;
    };
    TgaFixture good;
    good.width = 3;
    good.height = 2;
    // Six pixels of 4 bytes fill the picture exactly, and each case below departs from this one.
    good.pixels = Pattern(24, 1);
    std::vector<Case> cases;
    cases.push_back({"pixels cut short", good, 1});
    TgaFixture fifteen = good;
    fifteen.depth = 15;
    cases.push_back({"15 bits", fifteen, 0});
    TgaFixture wide = good;
    // Such a picture would need 17,179,344,900 bytes, a number that does not fit in 32 bits,
    // against the 24 that are there.
    wide.width = 0xFFFF;
    wide.height = 0xFFFF;
    cases.push_back({"sides larger than the file", wide, 0});
    TgaFixture runs = good;
    runs.imageType = 10;
    // The top bit of a packet byte marks a repeat and the low seven bits hold the count less one.
    // 0x84 thus repeats one pixel five times, one short of the six needed.
    runs.pixels = {0x84, 1, 2, 3, 4};
    cases.push_back({"run-length packets that end before the picture", runs, 0});
    TgaFixture cutRun = runs;
    // The counts 2 and 4 add up to the full six pixels, so what is wrong is the second packet's
    // pixel, which has two of its four bytes.
    cutRun.pixels = {0x81, 1, 2, 3, 4, 0x83, 1, 2};
    cases.push_back({"a repeat packet cut inside its pixel", cutRun, 0});
    TgaFixture wideRuns = runs;
    // A packet gives at most 128 pixels, so the five bytes of packets could never fill a picture
    // of more than four thousand million.
    wideRuns.width = 0xFFFF;
    wideRuns.height = 0xFFFF;
    cases.push_back({"more pixels than run-length packets of the file could give", wideRuns, 0});
    TgaFixture mapped = good;
    mapped.imageType = 1;
    mapped.depth = 8;
    mapped.colourMapLength = 4;
    // Four map entries of 3 bytes and six one-byte indices make 18 bytes; the cut takes away the
    // last index.
    mapped.pixels = Pattern(4 * 3 + 6, 2);
    cases.push_back({"colour map and indices cut short", mapped, 1});
    TgaFixture mappedSixteen = mapped;
    mappedSixteen.depth = 16;
    cases.push_back({"16-bit colour indices", mappedSixteen, 0});
    for (const Case& c : cases) {
        std::vector<uint8_t> file = WriteTga(c.tga);
        file.resize(file.size() - c.cut);
        EXPECT_EQ(Load(file), -1) << c.what;
        // A refused file must not leave an empty image in the cache under its name, or a later
        // Find would return it.
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
    TgaFixture eightBitMap = mapped;
    std::vector<uint8_t> file = WriteTga(eightBitMap);
    // Byte 7 of the header is the size of a map entry. Entries of one byte would need fewer bytes
    // than the file has, so the refusal comes from the entry size and not from missing data.
    file[7] = 8;
    EXPECT_EQ(Load(file), -1) << "colour-map entries of 8 bits";
    EXPECT_EQ(cache.NamedCount(), 0u);
}

TEST_F(TgaTest, RunLengthPacketsRunAcrossRowsAndStopAtThePicturesEnd)
{
    // A repeat of four, then a literal packet of five of which only two fit the picture.
    TgaFixture tga = TopDownTga(11, 8, 3, 2, {0x83, 7, 0x04, 1, 2, 3, 4, 5});
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t handle = Load(WriteTga(tga));
    EXPECT_EQ(cache.Find(handle)->format, PF_L8);
    // The repeated 7 fills the first row of three and the start of the second, so a run does not
    // end with its row. The literals 1 and 2 complete the picture, and the other three are left
    // unread.
    EXPECT_EQ(Words(handle, width, height),
              (std::vector<uint32_t>{0xFF070707, 0xFF070707, 0xFF070707, 0xFF070707, 0xFF010101, 0xFF020202}));
}

TEST_F(TgaTest, ColourMapsNameTheirFirstEntryAndLeaveOtherIndicesTransparent)
{
    // Two 24-bit entries (B, G, R) stored for the indices 0 and 1, then the indices.
    TgaFixture tga = TopDownTga(1, 8, 4, 1, {10, 20, 30, 40, 50, 60, 1, 0, 2, 255});
    tga.colourMapLength = 2;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t handle = Load(WriteTga(tga));
    // Index 1 takes the second entry, whose bytes 40, 50, 60 read as 0xFF3C3228, and index 0 the
    // first. The indices 2 and 255 lie past the map and give a word of zero, which is transparent
    // black.
    EXPECT_EQ(Words(handle, width, height), (std::vector<uint32_t>{0xFF3C3228, 0xFF1E140A, 0, 0}));
    cache.Release(handle);

    std::vector<uint8_t> shifted = WriteTga(tga);
    // Header byte 3 is the low byte of the first index. Each entry moves up by one, so index 0 now
    // lies before the map and is transparent, while index 2 has become valid.
    shifted[3] = 1; // the stored entries are indices 1 and 2
    handle = Load(shifted);
    EXPECT_EQ(Words(handle, width, height), (std::vector<uint32_t>{0xFF1E140A, 0, 0xFF3C3228, 0}));
}

namespace {

// A picture of few colours, runs and single pixels, with alpha varying from colour to colour.
RawPicture RunsPicture(uint32_t width, uint32_t height)
{
    // The colour values survive a trip through five bits: 132 is stored as 16 and widens back to
    // 132, 66 goes through 8 and 198 through 24. Only five colours occur, so a colour map can hold
    // them.
    static constexpr uint8_t COLOURS[][4] = {
        {0, 0, 0, 255}, {255, 255, 255, 0}, {132, 66, 198, 128}, {66, 198, 132, 255}, {198, 132, 66, 16},
    };
    RawPicture picture{width, height, {}};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Each row begins with four equal pixels for a repeat packet. From the fifth on the
            // colour index moves by 3 modulo 5, so neighbours differ and call for literal packets.
            const uint8_t* colour = COLOURS[x < 4 ? y % 5 : (x * 3 + y) % 5];
            picture.rgba.insert(picture.rgba.end(), colour, colour + 4);
        }
    }
    return picture;
}

// What a Targa of that encoding keeps of the picture: grey takes red, and only 32-bit pixels,
// 32-bit map entries and grey with alpha keep alpha.
RawPicture Kept(const RawPicture& picture, const TgaEncoding& encoding)
{
    // The low three bits give the kind without the run-length mark: 9 becomes 1, 10 becomes 2 and
    // 11 becomes 3. For a colour-mapped picture the depth of the map entries decides about alpha,
    // as the pixels are mere indices.
    uint8_t base = encoding.imageType & 7;
    bool alpha =
        base == 1 ? encoding.colourMapDepth == 32 : encoding.depth == 32 || (base == 3 && encoding.depth == 16);
    RawPicture kept = picture;
    for (size_t i = 0; i < kept.rgba.size(); i += 4) {
        if (base == 3)
            kept.rgba[i + 1] = kept.rgba[i + 2] = kept.rgba[i];
        if (!alpha)
            kept.rgba[i + 3] = 255;
    }
    return kept;
}

void ExpectClosePicture(const RawPicture& actual, const RawPicture& expected, int tolerance)
{
    // The sizes are checked first because the loop indexes both pictures by the expected length. A
    // failed assertion leaves this helper alone, and the calling test goes on.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.rgba.size(), expected.rgba.size());
    for (size_t i = 0; i < expected.rgba.size(); ++i)
        ASSERT_LE(std::abs(actual.rgba[i] - expected.rgba[i]), tolerance) << "byte " << i;
}

} // namespace

TEST_F(TgaTest, EveryTypeDepthAndOriginDecodesToThePictureAndAsPillowDecodesIt)
{
    struct Case {
        const char* what;
        TgaEncoding encoding;
    };
    // After type and depth come two flags, top row first and right column first, then the depth of
    // the map entries and the index of the first one. A map that starts at 200 leaves 56 indices,
    // enough for the five colours.
    const Case cases[] = {
        {"32-bit top left", {2, 32, true, false}},
        {"32-bit bottom right", {2, 32, false, true}},
        {"24-bit top right", {2, 24, true, true}},
        {"16-bit top left", {2, 16, true, false}},
        {"8-bit grey top left", {3, 8, true, false}},
        {"16-bit grey and alpha", {3, 16, false, false}},
        {"16-bit grey and alpha top right", {3, 16, true, true}},
        {"run-length 32-bit", {10, 32, false, false}},
        {"run-length 32-bit top left", {10, 32, true, false}},
        {"run-length 24-bit bottom right", {10, 24, false, true}},
        {"run-length 16-bit", {10, 16, false, false}},
        {"run-length grey", {11, 8, false, false}},
        {"run-length grey and alpha top left", {11, 16, true, false}},
        {"colour-mapped, 24-bit entries", {1, 8, false, false, 24}},
        {"colour-mapped, 24-bit entries top right", {1, 8, true, true, 24}},
        {"colour-mapped, 32-bit entries", {1, 8, false, false, 32}},
        {"colour-mapped, 16-bit entries", {1, 8, true, false, 16}},
        {"colour-mapped from entry 200", {1, 8, false, false, 24, 200}},
        {"run-length colour-mapped", {9, 8, false, false, 24}},
        {"run-length colour-mapped, 32-bit entries bottom right", {9, 8, false, true, 32}},
    };
    RawPicture picture = RunsPicture(11, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = EncodeTga(c.encoding, 11, 5, picture.rgba);
        LoadedPicture loaded = LoadPicture(cache, DecodeTga, "variant.tga", file);
        ASSERT_NE(loaded.image, nullptr);
        // 16-bit pixels keep 5 bits a colour.
        bool sixteen = (c.encoding.imageType & 7) == 2 ? c.encoding.depth == 16 : c.encoding.colourMapDepth == 16;
        // A tolerance of 4 is half a step of a five-bit channel; deeper pixels must match exactly.
        // The source picture, reduced to what the encoding keeps, is the first reference and needs
        // no outside tool.
        ExpectClosePicture(loaded.decoded, Kept(picture, c.encoding), sixteen ? 4 : 0);
        RawPicture pillow;
        // Pillow's view is compared only when it is installed and can read the variant, so a
        // layout it does not support is still covered by the check above.
        if (HavePillow() && PillowRead(folder.Write("variant.tga", file), pillow))
            ExpectClosePicture(loaded.decoded, pillow, sixteen ? 4 : 0);
        cache.Release(loaded.handle);
    }
}

TEST_F(TgaTest, SavedFilesAre32BitsBottomRowFirst)
{
    Image image("x");
    ASSERT_TRUE(image.Create(PF_XRGB8888, 2, 2));
    LockedLevel locked;
    ASSERT_TRUE(image.Lock(0, locked));
    std::vector<uint8_t> texels = {1, 2, 3, 0, 4, 5, 6, 0x11, 7, 8, 9, 0x22, 10, 11, 12, 0x33};
    // One copy fills both rows, which holds as long as the level's rows follow each other without
    // padding.
    std::copy(texels.begin(), texels.end(), locked.bits);
    image.Unlock(0);
    std::string path = folder / "saved.tga";
    ASSERT_TRUE(SaveTga(realFiles, &image, path.c_str(), 0));
    std::vector<uint8_t> file = ReadBytes(path);
    // The fields that are not zero are type 2, width 2, height 2, a depth of 32 and a descriptor
    // of 8: eight alpha bits with the origin at the bottom left.
    std::vector<uint8_t> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
    ASSERT_EQ(file.size(), 18u + 16);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 18), header);
    // The fourth bytes of PF_XRGB8888 are written as alpha as they are.
    std::vector<uint8_t> rows = {7, 8, 9, 0x22, 10, 11, 12, 0x33, 1, 2, 3, 0, 4, 5, 6, 0x11};
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18, file.end()), rows);
}

TEST_F(TgaTest, SavedPicturesOfManyBandsKeepEveryRowInPlace)
{
    struct Case {
        PixelFormat format;
        uint32_t width;
        uint32_t height;
    };
    // Taller than a band of rows, blocks cut at the right and bottom edges, a band cut short.
    const Case cases[] = {{PF_DXT1, 6, 130}, {PF_RGB888, 3, 131}, {PF_ARGB8888, 2, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(PixelFormatName(c.format));
        Image image("bands");
        ASSERT_TRUE(image.Create(c.format, c.width, c.height));
        // The fill covers the whole pixel store, padding of cut blocks included, so a row taken
        // from the wrong place is likely to differ.
        std::vector<uint8_t> pattern = Pattern(image.pixelBytes, 5);
        std::copy(pattern.begin(), pattern.end(), image.pixels.get());
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint32_t> words = DecodeWords(image, width, height);
        std::string path = folder / "bands.tga";
        ASSERT_TRUE(SaveTga(realFiles, &image, path.c_str(), 0));
        std::vector<uint8_t> file = ReadBytes(path);
        ASSERT_EQ(file.size(), 18 + words.size() * 4);
        for (uint32_t y = 0; y < height; ++y) {
            // Rows are stored from the bottom up: with a height of 130, row 0 of the image is the
            // file's row 129, right before the end.
            const uint8_t* row = file.data() + 18 + size_t{height - 1 - y} * width * 4;
            for (uint32_t x = 0; x < width; ++x)
                ASSERT_EQ(ReadU32(row + x * 4), words[size_t{y} * width + x]) << x << "," << y;
        }
    }
}

TEST_F(TgaTest, SavingRefusesWhatCannotBeWritten)
{
    std::string path = folder / "none.tga";
    EXPECT_FALSE(SaveTga(realFiles, nullptr, path.c_str(), 0));
    Image empty("empty");
    EXPECT_FALSE(SaveTga(realFiles, &empty, path.c_str(), 0));
    EXPECT_FALSE(SaveTgaByHandle(realFiles, cache, -1, path.c_str(), 0));
    EXPECT_FALSE(SaveTgaByHandle(realFiles, cache, cache.HashName("unknown"), path.c_str(), 0));
    // None of the four refusals above may leave a file, not even an empty one.
    EXPECT_FALSE(platform::IsFile(path));
    std::string missingFolder = folder / "missing/out.tga";
    // Handle 0 is the checker texture and can be saved, so this failure comes from the folder that
    // does not exist.
    EXPECT_FALSE(SaveTgaByHandle(realFiles, cache, 0, missingFolder.c_str(), 0));
    // The header's 16-bit sides cannot describe a wider picture.
    Image wide("wide");
    // Cut to 16 bits, a width of 70000 would be written as 4464 and the file would describe a
    // different picture.
    ASSERT_TRUE(wide.Create(PF_RGB888, 70000, 1));
    EXPECT_FALSE(SaveTga(realFiles, &wide, path.c_str(), 0));
    EXPECT_FALSE(platform::IsFile(path));
}

TEST_F(TgaTest, SavingTheCheckerAndLoadingItBackGivesTheSamePixels)
{
    std::string path = folder / "checker.tga";
    ASSERT_TRUE(SaveTgaByHandle(realFiles, cache, 0, path.c_str(), 0));
    std::vector<uint8_t> file = ReadBytes(path);
    uint32_t width = 0;
    uint32_t height = 0;
    // The loaded copy gets a named entry of its own, so slot 0 is still the original when it is
    // decoded for the comparison. The checker's half-transparent alpha has to survive the round
    // trip as well.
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
        {"run-length", "-compress RLE", true},
        {"run-length 24-bit", "-alpha off -compress RLE", false},
        {"colour-mapped", "-alpha off -type Palette -compress None", false},
    };
    for (const Case& c : cases) {
        std::string tga = folder / "magick.tga";
        ASSERT_TRUE(MagickWrite(PatternPicture(13, 7, c.withAlpha), c.options, tga)) << c.what;
        std::vector<uint8_t> file = ReadBytes(tga);
        ASSERT_TRUE(IsTga(file.data(), static_cast<uint32_t>(file.size()))) << c.what;
        std::vector<uint32_t> expected;
        // The expected pixels are read back from the written file instead of taken from the
        // pattern, because options such as grey or a palette change the colours before they are
        // stored.
        ASSERT_TRUE(MagickReadOriented(tga, 13, 7, expected)) << c.what;
        uint32_t width = 0;
        uint32_t height = 0;
        // Each case is loaded under its own description as the name.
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
    struct Case {
        const char* mode;
        const char* arguments;
    };
    const Case cases[] = {
        {"RGBA", ""}, {"RGB", ""}, {"L", ""}, {"LA", ""}, {"P", ""},
        {"RGBA", "compression='tga_rle'"}, {"L", "compression='tga_rle'"}, {"P", "compression='tga_rle'"},
        {"RGB", "compression='tga_rle', orientation=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.arguments);
        std::string tga = folder / "pillow.tga";
        // The mode decides which layout Pillow writes: L is grey, LA grey with alpha and P
        // colour-mapped. The picture may lose colours in that conversion, so Pillow's own reading
        // of the file is the reference.
        ASSERT_TRUE(PillowWrite(PatternPicture(9, 6, true), c.mode, c.arguments, tga));
        RawPicture decoded;
        ASSERT_TRUE(PillowRead(tga, decoded));
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t handle = Load(ReadBytes(tga), "pillow.tga");
        EXPECT_EQ(Words(handle, width, height), WordsFromRgba(decoded.rgba));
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
    // The words are taken from the image before saving and do not pass through the Targa code, so
    // they can expose a mistake that the writer and the reader share.
    std::vector<uint32_t> words = DecodeWords(image, width, height);
    std::string path = folder / "saved.tga";
    ASSERT_TRUE(SaveTga(realFiles, &image, path.c_str(), 0));
    // Each tool is asked only if it is present, and one missing tool does not skip the check with
    // the other.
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
        // The payload fits the 7 x 5 picture exactly, 140 bytes at 32 bits down to 35 at 8, so the
        // undamaged file is valid and a small change can reach past its end.
        tga.pixels = Pattern(size_t{7} * 5 * depth / 8, depth);
        ForEachMutation(WriteTga(tga), 1500, depth, [&](const std::vector<uint8_t>& damaged) {
            // Releasing a loaded mutant frees the shared name, so each damaged file starts with no
            // entry from the one before.
            if (DecodeAndRelease(cache, Load(damaged, "mutant.tga")))
                ++loaded;
        });
    }
    RawPicture picture = RunsPicture(9, 6);
    // These add what the plain files above lack: run-length packets, grey with alpha and colour
    // maps, one of them starting at entry 3 with 32-bit entries.
    const TgaEncoding encodings[] = {
        {10, 32, true, true}, {11, 16}, {9, 8, false, true, 32, 3}, {1, 8, true, false, 16},
    };
    for (const TgaEncoding& encoding : encodings) {
        ForEachMutation(EncodeTga(encoding, 9, 6, picture.rgba), 1500, encoding.imageType,
                        [&](const std::vector<uint8_t>& damaged) {
                            if (DecodeAndRelease(cache, Load(damaged, "mutant.tga")))
                                ++loaded;
                        });
    }
    // The count covers both loops and shows that some damaged files got as far as decoded pixels
    // instead of being refused at the header.
    EXPECT_GT(loaded, 0u);
}
