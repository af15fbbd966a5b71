/*
 * Checks the decoder of .ximg files against files from the fixture writer. The largest level comes
 * after the smaller ones and ahead of a nine-byte tail, so its place is counted back from the end
 * of the file. Accepted files give a handle whose format and level bytes are compared, while
 * refused ones give -1 and must leave no name in the cache.
 */
#include "image/g3_image.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/g3_image_writer.h"

#include <gtest/gtest.h>

namespace {

G3ImageFixture Fixture(const char* fourCc, uint32_t width, uint32_t height, size_t levelBytes)
{
    G3ImageFixture fixture;
    fixture.fourCc = fourCc;
    fixture.width = width;
    fixture.height = height;
    // The two patterns differ, so bytes taken from the smaller levels would not match. levelBytes
    // is the caller's to work out: 256 x 256 in DXT1 takes half a byte per pixel, 32768.
    fixture.smallerLevels = Pattern(levelBytes / 4, 77);
    fixture.largestLevel = Pattern(levelBytes, 1);
    return fixture;
}

class G3ImageTest : public CacheTest {};

} // namespace

TEST_F(G3ImageTest, TheLargestLevelEndsNineBytesBeforeTheEnd)
{
    G3ImageFixture fixture = Fixture("DXT1", 256, 256, 32768);
    std::vector<uint8_t> file = WriteG3Image(fixture);
    int32_t handle = LoadWith(DecodeG3Image, CacheContext(cache), "a.ximg", file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_GT(handle, 0);
    Image* image = cache.Find(handle);
    EXPECT_EQ(image->format, PF_DXT1);
    EXPECT_EQ(image->width, 256u);
    std::vector<uint8_t> level = LevelBytes(*image);
    EXPECT_EQ(level, std::vector<uint8_t>(file.end() - 9 - 32768, file.end() - 9));
}

TEST_F(G3ImageTest, FourCcsMapToBlockFormatsWithoutChangingTheData)
{
    struct Case {
        const char* fourCc;
        PixelFormat format;
        size_t levelBytes;
    };
    const Case cases[] = {
        {"DXT1", PF_DXT1, 32}, {"DXT2", PF_DXT3, 64}, {"DXT3", PF_DXT3, 64},
        {"DXT4", PF_DXT5, 64}, {"DXT5", PF_DXT5, 64},
    };
    for (const Case& c : cases) {
        G3ImageFixture fixture = Fixture(c.fourCc, 8, 8, c.levelBytes);
        fixture.tag = "G3IMG";
        std::vector<uint8_t> file = WriteG3Image(fixture);
        int32_t handle = LoadWith(DecodeG3Image, CacheContext(cache), "a.ximg", file.data(), static_cast<uint32_t>(file.size()));
        ASSERT_GT(handle, 0) << c.fourCc;
        EXPECT_EQ(cache.Find(handle)->format, c.format) << c.fourCc;
        EXPECT_EQ(LevelBytes(*cache.Find(handle)), fixture.largestLevel) << c.fourCc;
        // The next pass uses the same name, so the slot is freed first.
        cache.Release(handle);
    }
}

TEST_F(G3ImageTest, RefusedFilesLeaveNoSlot)
{
    G3ImageFixture noSmallerLevels = Fixture("DXT1", 8, 8, 32);
    noSmallerLevels.smallerLevels.clear();
    std::vector<uint8_t> levelIntoHeader = WriteG3Image(noSmallerLevels);
    // With no smaller levels the largest one follows the header directly. This removes its last
    // byte, just ahead of the tail, so the level counted from the end would start one byte inside
    // the header.
    levelIntoHeader.erase(levelIntoHeader.end() - 10);
    std::vector<uint8_t> cutHeader = WriteG3Image(Fixture("DXT1", 8, 8, 32));
    cutHeader.resize(60);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // 0x10000 squared is 2 to the power of 32, which a 32-bit product would turn into 0.
    const Case cases[] = {
        {"ATI2", WriteG3Image(Fixture("ATI2", 8, 8, 64))},
        {"unknown FourCC", WriteG3Image(Fixture("DXT7", 8, 8, 64))},
        {"wrong tag", [] { G3ImageFixture f = Fixture("DXT1", 8, 8, 32); f.tag = "g4img"; return WriteG3Image(f); }()},
        {"no width", WriteG3Image(Fixture("DXT1", 0, 8, 32))},
        {"level reaching into the header", levelIntoHeader},
        {"4 G pixels", WriteG3Image(Fixture("DXT5", 0x10000, 0x10000, 64))},
        {"cut inside the header", cutHeader},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadWith(DecodeG3Image, CacheContext(cache), "bad.ximg", c.file.data(), static_cast<uint32_t>(c.file.size())), -1) << c.what;
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
    // Recognising the type takes 43 bytes and promises no picture: the same data cut at 60 was
    // refused above.
    EXPECT_TRUE(IsG3Image(cutHeader.data(), 43));
    EXPECT_FALSE(IsG3Image(cutHeader.data(), 42));
}

TEST_F(G3ImageTest, DamagedFilesAreRefusedOrReadWithinTheirBytes)
{
    ExpectMutationsAreSafe(cache, DecodeG3Image, WriteG3Image(Fixture("DXT5", 8, 4, 32)), 3000, 7);
}
