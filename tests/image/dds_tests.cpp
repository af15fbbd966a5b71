/*
 * Checks the DDS reader from file bytes to stored and decoded pixels. The helpers build fixtures,
 * WriteDds turns them into files, and the reader puts the picture into the test's cache.
 * DecodeCases is shared by two tests: one compares with pixels worked out by hand, the other with
 * Pillow's reading of the same bytes, so a mistake in the hand-made values would show as well.
 * Further tests cover the choice of format and storage, pictures written by other programs, files
 * that must be refused, and damaged files.
 */
#include "image/dds.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/independent_tools.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/dds_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The four bytes of the magic and the 124-byte header come before the first pixel.
constexpr uint32_t DDS_PIXELS_OFFSET = 128;

// Takes the blocks as they are, without comparing their number with the size, so a test can also
// build a file with too few bytes.
DdsFixture BlockFixture(const char* fourCc, uint32_t width, uint32_t height, std::vector<uint8_t> blocks)
{
    DdsFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.fourCc = fourCc;
    fixture.pixels = std::move(blocks);
    return fixture;
}

// The caller works out the byte count: a block covers 4 x 4 texels and takes 8 bytes for DXT1 and
// 16 for the other formats used here, so 8 x 8 texels need 32 or 64.
DdsFixture FourCcFixture(const char* fourCc, uint32_t width, uint32_t height, size_t pixelBytes)
{
    return BlockFixture(fourCc, width, height, Pattern(pixelBytes));
}

// A DXT colour block: two 5:6:5 end points and one index byte a row, texel x in bits 2x..2x+1.
std::vector<uint8_t> ColourBlock(uint16_t c0, uint16_t c1, uint8_t rowIndices)
{
    // Both end points are stored low byte first, and the one index byte serves all four rows.
    return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
            static_cast<uint8_t>(c1 >> 8), rowIndices, rowIndices, rowIndices, rowIndices};
}

// Puts a DXT5 block together from its 8 alpha bytes and 8 colour bytes, or sets whole blocks one
// after the other.
std::vector<uint8_t> Joined(std::vector<uint8_t> first, const std::vector<uint8_t>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Blue is the smaller number. As c0 with red as c1 it makes DXT1 use three colours and transparent
// black; the other way round the block has four colours.
constexpr uint16_t BLUE_565 = 0x001F;
constexpr uint16_t RED_565 = 0xF800;
// Texels 0 to 3 of each row take palette indices 0, 1, 2 and 3.
constexpr uint8_t EVERY_INDEX = 0xE4;
constexpr uint32_t BLUE = 0xFF0000FFu;
constexpr uint32_t RED = 0xFFFF0000u;

// One DDS file, the format its reader gives, the pixels by the format's rules (A8R8G8B8, top row
// first) and whether Pillow reads such a file too.
struct DecodeCase {
    const char* what;
    DdsFixture fixture;
    PixelFormat format;
    // Holds only the picture's own texels, so a picture smaller than its blocks has fewer words
    // than the blocks have texels.
    std::vector<uint32_t> words;
    // Where this is false the case is checked against the hand-made words alone.
    bool pillowReads;
};

std::vector<DecodeCase> DecodeCases()
{
    const std::vector<uint8_t> threeColours = ColourBlock(BLUE_565, RED_565, EVERY_INDEX);
    // The first alpha end point is 255 and all index bits are 0, so each texel takes that end
    // point and is opaque.
    const std::vector<uint8_t> opaqueAlpha = {255, 0, 0, 0, 0, 0, 0, 0};
    const uint32_t rgbAlpha = DDS_FIXTURE_RGB | DDS_FIXTURE_ALPHA_PIXELS;
    // Index 2 is the mean of blue and red: 255 / 2 gives 0x7F in both channels. Index 3 is 0, with
    // an alpha of 0 too.
    std::vector<uint32_t> threeColourRow = {BLUE, RED, 0xFF7F007Fu, 0};
    std::vector<uint32_t> threeColourBlock;
    for (int row = 0; row < 4; ++row)
        threeColourBlock.insert(threeColourBlock.end(), threeColourRow.begin(), threeColourRow.end());
    std::vector<uint32_t> fourColourBlock;
    // With four colours, index 2 is two thirds blue and one third red, 0xAA and 0x55, and index 3
    // is the reverse.
    for (int row = 0; row < 4; ++row)
        fourColourBlock.insert(fourColourBlock.end(), {BLUE, RED, 0xFF5500AAu, 0xFFAA0055u});
    // Pixels are stored low byte first: the bytes 1, 2, 3, 4 are the word 0x04030201, and with red
    // in the low byte they decode to 0x04010203. For 5:6:5 the bytes 0x44, 0x08 are 0x0844, so red
    // 1, green 2 and blue 4, which widen to 8, 8 and 33 (0x21). In the 10-bit case the word is
    // 0x800803FF: red is full, green is 512 of 1023 and gives 0x80, blue is 0, and the alpha bits
    // 10 repeat to 0xAA.
    return {
        {"DXT1 with c0 <= c1: index 3 is transparent black", BlockFixture("DXT1", 4, 4, threeColours), PF_DXT1,
         threeColourBlock, true},
        {"DXT1 of 2 x 2 texels", BlockFixture("DXT1", 2, 2, threeColours), PF_DXT1, {BLUE, RED, BLUE, RED}, true},
        {"DXT1 of 1 x 8 texels in two blocks",
         BlockFixture("DXT1", 1, 8, Joined(ColourBlock(RED_565, BLUE_565, 0), ColourBlock(RED_565, BLUE_565, 0x55))),
         PF_DXT1, {RED, RED, RED, RED, BLUE, BLUE, BLUE, BLUE}, true},
        {"DXT5 with c0 <= c1 still takes four colours", BlockFixture("DXT5", 4, 4, Joined(opaqueAlpha, threeColours)),
         PF_DXT5, fourColourBlock, true},
        {"32 bits with red in the low byte", MaskedDdsFixture(2, 1, rgbAlpha, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                                                              {1, 2, 3, 4, 5, 6, 7, 8}),
         PF_ARGB8888, {0x04010203u, 0x08050607u}, true},
        {"32 bits without the alpha flag are opaque",
         MaskedDdsFixture(1, 1, DDS_FIXTURE_RGB, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2, 3, 4}), PF_ARGB8888,
         {0xFF030201u}, true},
        {"24 bits with red in the low byte", MaskedDdsFixture(1, 1, DDS_FIXTURE_RGB, 24, {0xFF, 0xFF00, 0xFF0000, 0},
                                                              {1, 2, 3}),
         PF_ARGB8888, {0xFF010203u}, true},
        {"24 bits B, G, R as stored", UncompressedDdsFixture(1, 1, 24, {1, 2, 3}), PF_RGB888, {0xFF030201u}, true},
        // 5 bits x become (x << 3) | (x >> 2), 6 bits (x << 2) | (x >> 4).
        {"16 bits 5:6:5", MaskedDdsFixture(1, 1, DDS_FIXTURE_RGB, 16, {0xF800, 0x07E0, 0x001F, 0}, {0x44, 0x08}),
         PF_ARGB8888, {0xFF080821u}, false},
        {"16 bits 1:5:5:5", MaskedDdsFixture(2, 1, rgbAlpha, 16, {0x7C00, 0x03E0, 0x001F, 0x8000},
                                             {0xFF, 0x7F, 0x00, 0x80}),
         PF_ARGB8888, {0x00FFFFFFu, 0xFF000000u}, false},
        {"16 bits 4:4:4:4", MaskedDdsFixture(1, 1, rgbAlpha, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x21, 0x43}),
         PF_ARGB8888, {0x44332211u}, false},
        {"32 bits of 10-bit colours and 2-bit alpha",
         MaskedDdsFixture(1, 1, rgbAlpha, 32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, {0xFF, 0x03, 0x08, 0x80}),
         PF_ARGB8888, {0xAAFF8000u}, false},
        {"8-bit alpha only: black with its alpha",
         MaskedDdsFixture(2, 1, DDS_FIXTURE_ALPHA, 8, {0, 0, 0, 0xFF}, {0x00, 0x80}), PF_ARGB8888,
         {0x00000000u, 0x80000000u}, false},
        {"16-bit luminance and alpha",
         MaskedDdsFixture(1, 1, DDS_FIXTURE_LUMINANCE | DDS_FIXTURE_ALPHA_PIXELS, 16, {0xFF, 0, 0, 0xFF00},
                          {0x40, 0x80}),
         PF_ARGB8888, {0x80404040u}, true},
        {"8-bit luminance as stored", UncompressedDdsFixture(1, 1, 8, {0x5A}), PF_L8, {0xFF5A5A5Au}, true},
    };
}

class DdsTest : public CacheTest {};

} // namespace

TEST_F(DdsTest, PicturesDecodeByTheirFormatsRules)
{
    for (const DecodeCase& c : DecodeCases()) {
        std::vector<uint8_t> file = WriteDds(c.fixture);
        int32_t handle = LoadWith(DecodeDds, CacheContext(cache), "case.dds", file.data(), static_cast<uint32_t>(file.size()));
        Image* image = cache.Find(handle);
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_EQ(image->format, c.format) << c.what;
        uint32_t width = 0;
        uint32_t height = 0;
        // DecodeWords also sets width and height, so it has to run before they are checked.
        EXPECT_EQ(DecodeWords(*image, width, height), c.words) << c.what;
        EXPECT_EQ(width, c.fixture.width) << c.what;
        EXPECT_EQ(height, c.fixture.height) << c.what;
        cache.Release(handle);
    }
}

TEST_F(DdsTest, PicturesBuiltByteByByteDecodeAsPillowDecodesThem)
{
    if (!HavePillow())
        GTEST_SKIP() << "Python's Pillow is not installed";
    TempFolder folder;
    for (const DecodeCase& c : DecodeCases()) {
        if (!c.pillowReads)
            continue;
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = WriteDds(c.fixture);
        RawPicture expected;
        // Pillow reads a copy on disk with the same bytes that the reader gets from memory.
        ASSERT_TRUE(PillowRead(folder.Write("case.dds", file), expected));
        LoadedPicture loaded = LoadPicture(cache, DecodeDds, "case.dds", file);
        ASSERT_NE(loaded.image, nullptr);
        EXPECT_EQ(loaded.decoded.rgba, expected.rgba);
        cache.Release(loaded.handle);
    }
}

TEST_F(DdsTest, FormatsComeFromTheFourCcOrTheBitCount)
{
    struct Case {
        DdsFixture fixture;
        PixelFormat format;
        ImageStorage storage;
        size_t bytesCopied;
    };
    // DXT2 shares its block layout with DXT3, and DXT4 and RXGB share theirs with DXT5, so each
    // pair gives one pixel format. The last number is the size of the first surface: 8 x 8 texels
    // are 4 blocks, or 64 pixels of 1, 3 or 4 bytes.
    const Case cases[] = {
        {FourCcFixture("DXT1", 8, 8, 32), PF_DXT1, STORAGE_TEXTURE, 32},
        {FourCcFixture("DXT2", 8, 8, 64), PF_DXT3, STORAGE_TEXTURE, 64},
        {FourCcFixture("DXT3", 8, 8, 64), PF_DXT3, STORAGE_TEXTURE, 64},
        {FourCcFixture("DXT4", 8, 8, 64), PF_DXT5, STORAGE_TEXTURE, 64},
        {FourCcFixture("DXT5", 8, 8, 64), PF_DXT5, STORAGE_TEXTURE, 64},
        {FourCcFixture("RXGB", 8, 8, 64), PF_DXT5, STORAGE_TEXTURE, 64},
        // ATI2 never becomes a device texture in its own layout.
        {FourCcFixture("ATI2", 8, 8, 64), PF_ATI2, STORAGE_MEMORY, 64},
        {UncompressedDdsFixture(8, 8, 8, Pattern(64)), PF_L8, STORAGE_TEXTURE, 64},
        {UncompressedDdsFixture(8, 8, 24, Pattern(192)), PF_RGB888, STORAGE_MEMORY, 192},
        {UncompressedDdsFixture(8, 8, 32, Pattern(256)), PF_ARGB8888, STORAGE_TEXTURE, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture.fourCc + " / " + std::to_string(c.fixture.rgbBitCount));
        DdsFixture withMips = c.fixture;
        // These 48 bytes stand behind the first surface, as smaller mip levels would. The format
        // and the start of level 0 must come out the same with them there.
        std::vector<uint8_t> mips = Pattern(48, 99);
        withMips.pixels.insert(withMips.pixels.end(), mips.begin(), mips.end());
        std::vector<uint8_t> file = WriteDds(withMips);
        int32_t handle = LoadWith(DecodeDds, CacheContext(cache), "wall.dds", file.data(), static_cast<uint32_t>(file.size()));
        ASSERT_GT(handle, 0);
        Image* image = cache.Find(handle);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->storage, c.storage);
        EXPECT_EQ(image->width, 8u);
        EXPECT_EQ(image->height, 8u);
        std::vector<uint8_t> level = LevelBytes(*image);
        // std::equal is given no end for the level, so a shorter level has to stop the test here
        // before it is read past its end.
        ASSERT_GE(level.size(), c.bytesCopied);
        EXPECT_TRUE(std::equal(c.fixture.pixels.begin(), c.fixture.pixels.end(), level.begin()));
        cache.Release(handle);
    }
}

TEST_F(DdsTest, LargeDxt5CopiesItsFirstSurfaceFromOffset128)
{
    // The first surface has 128 x 64 blocks of 16 bytes, 131072 in all; the second, of 256 x 128
    // texels, has 32768. Level 0 must hold the first one only.
    DdsFixture fixture = FourCcFixture("DXT5", 512, 256, 131072 + 32768);
    fixture.mipCount = 2;
    std::vector<uint8_t> file = WriteDds(fixture);
    int32_t handle = LoadWith(DecodeDds, CacheContext(cache), "big.dds", file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_GT(handle, 0);
    std::vector<uint8_t> level = LevelBytes(*cache.Find(handle));
    ASSERT_EQ(level.size(), 131072u);
    EXPECT_TRUE(std::equal(level.begin(), level.end(), file.begin() + DDS_PIXELS_OFFSET));
}

TEST_F(DdsTest, ABitCountOfZeroMeansTheFourCcCountsEvenWithoutItsFlag)
{
    DdsFixture fixture = FourCcFixture("DXT1", 4, 4, 8);
    // Without flags nothing says that the FourCC is valid, and the reader must still go by it
    // because the bit count is 0.
    fixture.formatFlags = 0;
    std::vector<uint8_t> file = WriteDds(fixture);
    int32_t handle = LoadWith(DecodeDds, CacheContext(cache), "a.dds", file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_GT(handle, 0);
    EXPECT_EQ(cache.Find(handle)->format, PF_DXT1);
}

TEST_F(DdsTest, RefusedFilesLeaveNoSlot)
{
    // 16 pixels of 12 bits take 24 bytes, so the data is long enough and only the bit count is a
    // reason to refuse.
    DdsFixture twelveBits = UncompressedDdsFixture(4, 4, 12, Pattern(24));
    DdsFixture palette = UncompressedDdsFixture(4, 4, 8, Pattern(16));
    // The length and the bit count fit a readable 8-bit picture; the flag alone marks the bytes as
    // palette indices.
    palette.formatFlags = 0x20;
    DdsFixture unknownFourCc = FourCcFixture("DXT7", 4, 4, 16);
    DdsFixture wrongHeaderSize = FourCcFixture("DXT1", 4, 4, 8);
    wrongHeaderSize.headerSize = 123;
    // Four DXT1 blocks need 32 bytes.
    DdsFixture shortPixels = FourCcFixture("DXT1", 8, 8, 31);
    DdsFixture noWidth = FourCcFixture("DXT1", 0, 8, 32);
    // 16384 x 16384 blocks of 16 bytes are exactly 2^32 bytes. In 32 bits that wraps to 0, and the
    // 64 bytes that are there would seem to be enough.
    DdsFixture huge = FourCcFixture("DXT5", 0x10000, 0x10000, 64);
    std::vector<uint8_t> wrongMagic = WriteDds(FourCcFixture("DXT1", 4, 4, 8));
    wrongMagic[3] = '_';
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"12-bit uncompressed", WriteDds(twelveBits)},
        {"8-bit palette indices", WriteDds(palette)},
        {"unknown FourCC", WriteDds(unknownFourCc)},
        {"header size 123", WriteDds(wrongHeaderSize)},
        {"pixels one byte short", WriteDds(shortPixels)},
        {"no width", WriteDds(noWidth)},
        {"4 GB claimed by a small file", WriteDds(huge)},
        {"wrong magic", wrongMagic},
        {"magic alone", Bytes("DDS ")},
        {"header cut short", Bytes("DDS |\0\0\0")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadWith(DecodeDds, CacheContext(cache), "bad.dds", c.file.data(), static_cast<uint32_t>(c.file.size())), -1) << c.what;
        // A refused file must not keep its name in the cache.
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
    // With a length of 0 the pointer must not be read, and the magic without a header is not
    // enough to be a DDS file.
    EXPECT_FALSE(IsDds(nullptr, 0));
    EXPECT_FALSE(IsDds(reinterpret_cast<const uint8_t*>("DDS "), 4));
}

TEST_F(DdsTest, PicturesWrittenByImageMagickDecodeAsItDecodesThem)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    struct Case {
        const char* options;
        bool withAlpha;
        int tolerance; // block decoders may round the interpolated colours differently
    };
    // Uncompressed pixels must match exactly. DXT colours and alphas between the end points may
    // differ by 1 in a channel.
    const Case cases[] = {
        {"-define dds:compression=none", true, 0},
        {"-define dds:compression=dxt1 -alpha off", false, 1},
        {"-define dds:compression=dxt5", true, 1},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        RawPicture picture = PatternPicture(16, 12, c.withAlpha);
        std::string path = folder / "magick.dds";
        // Asks ImageMagick to write no smaller mip levels.
        ASSERT_TRUE(MagickWrite(picture, c.options + std::string(" -define dds:mipmaps=0"), path));
        RawPicture expected;
        ASSERT_TRUE(MagickRead(path, picture.width, picture.height, expected));
        LoadedPicture loaded = LoadPicture(cache, DecodeDds, "magick.dds", ReadBytes(path));
        ASSERT_NE(loaded.image, nullptr);
        // Equal sizes are needed before the loop below, which uses one index for both buffers.
        ASSERT_EQ(loaded.decoded.rgba.size(), expected.rgba.size());
        for (size_t i = 0; i < expected.rgba.size(); ++i)
            ASSERT_LE(std::abs(loaded.decoded.rgba[i] - expected.rgba[i]), c.tolerance) << "byte " << i;
        cache.Release(loaded.handle);
    }
}

TEST_F(DdsTest, PicturesWrittenByPillowDecodeAsPillowDecodesThem)
{
    if (!HavePillow())
        GTEST_SKIP() << "Python's Pillow is not installed";
    TempFolder folder;
    // 9 x 7 is no multiple of 4 either way, so a reader that rounded uncompressed pictures up to
    // whole blocks would fail.
    RawPicture picture = PatternPicture(9, 7, true);
    std::string path = folder / "pillow.dds";
    ASSERT_TRUE(PillowWrite(picture, "RGBA", "", path));
    RawPicture expected;
    ASSERT_TRUE(PillowRead(path, expected));
    LoadedPicture loaded = LoadPicture(cache, DecodeDds, "pillow.dds", ReadBytes(path));
    ASSERT_NE(loaded.image, nullptr);
    EXPECT_EQ(loaded.image->format, PF_ARGB8888);
    EXPECT_EQ(loaded.decoded.rgba, expected.rgba);
    // Nothing is lost in an uncompressed file, so the result must equal the picture itself and not
    // only Pillow's reading of it.
    EXPECT_EQ(loaded.decoded.rgba, picture.rgba);
}

TEST_F(DdsTest, DamagedFilesAreRefusedOrReadWithinTheirBytes)
{
    // The four files take different paths through the reader: DXT1 blocks, 24-bit pixels as
    // stored, 16-bit pixels taken apart by masks, and DXT5.
    ExpectMutationsAreSafe(cache, DecodeDds, WriteDds(FourCcFixture("DXT1", 8, 8, 32)), 3000, 1);
    ExpectMutationsAreSafe(cache, DecodeDds, WriteDds(UncompressedDdsFixture(4, 4, 24, Pattern(48))), 3000, 2);
    DdsFixture masked = MaskedDdsFixture(3, 5, DDS_FIXTURE_RGB | DDS_FIXTURE_ALPHA_PIXELS, 16,
                                         {0x7C00, 0x03E0, 0x001F, 0x8000}, Pattern(30));
    ExpectMutationsAreSafe(cache, DecodeDds, WriteDds(masked), 3000, 3);
    // 6 x 2 texels fill neither of their two blocks, yet both are stored whole: 2 * 16 = 32 bytes.
    ExpectMutationsAreSafe(cache, DecodeDds, WriteDds(FourCcFixture("DXT5", 6, 2, 32)), 3000, 4);
}
