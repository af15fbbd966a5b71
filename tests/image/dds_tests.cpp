/*
 * Checks the DDS reader from the magic to the decoded pixels. Fixture files are built in memory
 * with WriteDds, given to LoadDds, and the returned handle is looked up in the test's cache to
 * compare format, storage and stored bytes. Pictures written by ImageMagick and Pillow are
 * compared after decoding, which measures the reader against outside tools as well as against the
 * project's own writer. A refused file has to return -1 and leave no named image behind.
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

// The 4-byte magic and the 124-byte header come first, so the largest surface starts at 4 + 124.
constexpr uint32_t DDS_PIXELS_OFFSET = 128;

// The pixel size is the caller's and is not checked against the dimensions, so a test can ask for
// too few bytes or for room for a second level.
DdsFixture FourCcFixture(const char* fourCc, uint32_t width, uint32_t height, size_t pixelBytes)
{
    DdsFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.fourCc = fourCc;
    fixture.pixels = Pattern(pixelBytes);
    return fixture;
}

class DdsTest : public CacheTest {};

} // namespace

TEST_F(DdsTest, FormatsComeFromTheFourCcOrTheBitCount)
{
    struct Case {
        DdsFixture fixture;
        PixelFormat format;
        ImageStorage storage;
        size_t bytesCopied;
    };
    // An 8 x 8 picture is four 4 x 4 blocks: 4 * 8 = 32 bytes for DXT1 and 4 * 16 = 64 for the
    // other block formats. Uncompressed, it is 64 pixels times the bytes per pixel, so 192 at 24
    // bits.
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
        // Bytes behind the first level must not disturb it, so each file carries 48 more than its
        // dimensions call for.
        std::vector<uint8_t> mips = Pattern(48, 99);
        withMips.pixels.insert(withMips.pixels.end(), mips.begin(), mips.end());
        std::vector<uint8_t> file = WriteDds(withMips);
        int32_t handle = LoadDds("wall.dds", file.data(), static_cast<uint32_t>(file.size()));
        ASSERT_GT(handle, 0);
        Image* image = cache.Find(handle);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->storage, c.storage);
        EXPECT_EQ(image->width, 8u);
        EXPECT_EQ(image->height, 8u);
        std::vector<uint8_t> level = LevelBytes(*image);
        // The stored level may be longer than the expected bytes, but with a shorter one
        // std::equal would read past its end.
        ASSERT_GE(level.size(), c.bytesCopied);
        EXPECT_TRUE(std::equal(c.fixture.pixels.begin(), c.fixture.pixels.end(), level.begin()));
        cache.Release(handle);
    }
}

TEST_F(DdsTest, LargeDxt5CopiesItsFirstSurfaceFromOffset128)
{
    // 512 x 256 is 128 * 64 blocks of 16 bytes, 131072 in all, and the next level is a quarter of
    // that, 32768. The exact size check below shows that the second level is not taken along.
    DdsFixture fixture = FourCcFixture("DXT5", 512, 256, 131072 + 32768);
    fixture.mipCount = 2;
    std::vector<uint8_t> file = WriteDds(fixture);
    int32_t handle = LoadDds("big.dds", file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_GT(handle, 0);
    std::vector<uint8_t> level = LevelBytes(*cache.Find(handle));
    ASSERT_EQ(level.size(), 131072u);
    EXPECT_TRUE(std::equal(level.begin(), level.end(), file.begin() + DDS_PIXELS_OFFSET));
}

TEST_F(DdsTest, ABitCountOfZeroMeansTheFourCcCountsEvenWithoutItsFlag)
{
    DdsFixture fixture = FourCcFixture("DXT1", 4, 4, 8);
    // With no flag set, only the code itself still tells the reader that the single 8-byte block
    // is DXT1.
    fixture.formatFlags = 0;
    std::vector<uint8_t> file = WriteDds(fixture);
    int32_t handle = LoadDds("a.dds", file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_GT(handle, 0);
    EXPECT_EQ(cache.Find(handle)->format, PF_DXT1);
}

TEST_F(DdsTest, RefusedFilesLeaveNoSlot)
{
    DdsFixture sixteenBits = UncompressedDdsFixture(4, 4, 16, Pattern(32));
    DdsFixture unknownFourCc = FourCcFixture("DXT7", 4, 4, 16);
    DdsFixture wrongHeaderSize = FourCcFixture("DXT1", 4, 4, 8);
    wrongHeaderSize.headerSize = 123;
    // Two by two DXT1 blocks need 32 bytes, so 31 is the longest length that must still fail.
    DdsFixture shortPixels = FourCcFixture("DXT1", 8, 8, 31);
    DdsFixture noWidth = FourCcFixture("DXT1", 0, 8, 32);
    // 65536 x 65536 at one byte per pixel is 2^32 bytes, which wraps to 0 in 32-bit arithmetic and
    // would then seem to fit into the 64 bytes present.
    DdsFixture huge = FourCcFixture("DXT5", 0x10000, 0x10000, 64);
    std::vector<uint8_t> wrongMagic = WriteDds(FourCcFixture("DXT1", 4, 4, 8));
    wrongMagic[3] = '_';
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"16-bit uncompressed", WriteDds(sixteenBits)},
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
        EXPECT_EQ(LoadDds("bad.dds", c.file.data(), static_cast<uint32_t>(c.file.size())), -1) << c.what;
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
    // The check has to look at the length before the bytes: a null pointer with length 0 is no DDS
    // file, and neither is the bare magic.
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
        ASSERT_TRUE(MagickWrite(picture, c.options + std::string(" -define dds:mipmaps=0"), path));
        // Block compression loses detail, so the reference is ImageMagick's own decoding of the
        // file and not the picture that went in.
        RawPicture expected;
        ASSERT_TRUE(MagickRead(path, picture.width, picture.height, expected));
        LoadedPicture loaded = LoadPicture(cache, LoadDds, "magick.dds", ReadBytes(path));
        ASSERT_NE(loaded.image, nullptr);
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
    RawPicture picture = PatternPicture(9, 7, true);
    std::string path = folder / "pillow.dds";
    ASSERT_TRUE(PillowWrite(picture, "RGBA", "", path));
    RawPicture expected;
    ASSERT_TRUE(PillowRead(path, expected));
    LoadedPicture loaded = LoadPicture(cache, LoadDds, "pillow.dds", ReadBytes(path));
    ASSERT_NE(loaded.image, nullptr);
    EXPECT_EQ(loaded.image->format, PF_ARGB8888);
    EXPECT_EQ(loaded.decoded.rgba, expected.rgba);
    // This file is uncompressed, so the source picture must come back exactly too. The odd 9 x 7
    // size would expose a reader that rounds rows up to whole blocks.
    EXPECT_EQ(loaded.decoded.rgba, picture.rgba);
}

TEST_F(DdsTest, DamagedFilesAreRefusedOrReadWithinTheirBytes)
{
    // Both starting files are valid, one in blocks and one in plain 24-bit pixels, because the two
    // kinds compute their sizes differently.
    ExpectMutationsAreSafe(cache, LoadDds, WriteDds(FourCcFixture("DXT1", 8, 8, 32)), 3000, 1);
    ExpectMutationsAreSafe(cache, LoadDds, WriteDds(UncompressedDdsFixture(4, 4, 24, Pattern(48))), 3000, 2);
}
