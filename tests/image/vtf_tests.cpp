/*
 * Checks how a VTF file becomes a cached image: which files are recognised, where level 0 lies,
 * which pixel format it gets and what happens to bad input. Files are built in memory from a
 * VtfFixture, decoded through DecodeVtf, and compared byte for byte with the level 0 pattern that
 * went in. VTF stores its smallest level first, so much depends on the number of bytes to skip
 * before level 0. Handles above 7 are pictures; an unsupported format gives the checker, 0, with a
 * message, while a damaged file gives -1 in silence.
 */
#include "image/texture_cache.h"
#include "image/vtf.h"
#include "platform/message_sink.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/mutation.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vtf_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A payload of skipped bytes followed by level 0 and a tail.
std::vector<uint8_t> PayloadWithLevel0At(size_t offset, const std::vector<uint8_t>& level0)
{
    // The bytes before and after level 0 have different fixed values, so starting too early or too
    // late, or counting back from the end of the file, gives a mismatch.
    std::vector<uint8_t> payload(offset, 0xEE);
    payload.insert(payload.end(), level0.begin(), level0.end());
    payload.insert(payload.end(), 16, 0xDD);
    return payload;
}

// Catches messages as caption and text joined by a bar, so that a test can compare both in one
// string.
class VtfTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        platform::SetMessageSink([this](const char* caption, const char* text) {
            messages.push_back(std::string(caption) + "|" + text);
        });
    }

    void TearDown() override
    {
        // The sink captures this fixture and must not outlive it.
        platform::SetMessageSink(nullptr);
        CacheTest::TearDown();
    }

    // The context carries no file system, so a decoder called this way has only the given bytes to
    // work with.
    int32_t Load(const char* name, const std::vector<uint8_t>& file)
    {
        return LoadWith(DecodeVtf, CacheContext(cache), name, file.data(), static_cast<uint32_t>(file.size()));
    }

    std::vector<std::string> messages;
};

} // namespace

TEST(IsVtfOrTth, RecognisesBothSignatures)
{
    VtfFixture vtf;
    std::vector<uint8_t> file = WriteVtf(vtf);
    // The size must exceed 64 bytes: 65 is enough and 64 is not, although the buffer behind the
    // pointer is the same.
    EXPECT_TRUE(IsVtfOrTth(file.data(), 65));
    EXPECT_FALSE(IsVtfOrTth(file.data(), 64));
    EXPECT_FALSE(IsVtfOrTth(nullptr, 100));
    // Major version 6 is refused although the signature is right and the size suffices.
    vtf.majorVersion = 6;
    EXPECT_FALSE(IsVtfOrTth(WriteVtf(vtf).data(), 80));

    TthFixture tth;
    TthFiles files = WriteTth(tth);
    EXPECT_TRUE(IsVtfOrTth(files.tth.data(), static_cast<uint32_t>(files.tth.size())));
    tth.version = 2;
    files = WriteTth(tth);
    EXPECT_FALSE(IsVtfOrTth(files.tth.data(), static_cast<uint32_t>(files.tth.size())));
}

// The embedded header says 9 levels but the container marks 3 as missing, so the summary must
// report 6. The other values come from the embedded header unchanged.
TEST(ReadVtfSummary, TthContainersCountTheLevelsTheirPayloadHolds)
{
    TthFixture tth;
    tth.levelCount = 9;
    tth.missingLevels = 3;
    tth.vtf.width = 256;
    tth.vtf.height = 128;
    tth.vtf.mipCount = 9;
    tth.vtf.frames = 2;
    tth.vtf.format = VTF_FIXTURE_DXT5;
    TthFiles files = WriteTth(tth);
    VtfSummary summary;
    ASSERT_TRUE(ReadVtfSummary(files.tth.data(), static_cast<uint32_t>(files.tth.size()), summary));
    EXPECT_TRUE(summary.inTth);
    // 20 bytes of container header and 8 for each of the 9 levels put the embedded header at byte
    // 92.
    EXPECT_EQ(summary.headerOffset, 20u + 8 * 9);
    EXPECT_EQ(summary.mipCount, 6u);
    EXPECT_EQ(summary.width, 256u);
    EXPECT_EQ(summary.height, 128u);
    EXPECT_EQ(summary.frames, 2u);
    EXPECT_EQ(summary.vtfFormat, 15u);
    // A container too short for its embedded header is refused.
    EXPECT_FALSE(ReadVtfSummary(files.tth.data(), 20 + 8 * 9 + 63, summary));
}

// Tests the sum of the smaller levels that gives the offset of level 0. Each side halves per level
// but not below 1, block formats round up to whole 4 x 4 blocks, and the size of a level is
// multiplied by its frames and faces.
TEST_F(VtfTest, Level0IsFoundAfterTheSmallerLevels)
{
    struct Case {
        const char* what;
        uint16_t width;
        uint16_t height;
        uint32_t format;
        uint8_t mipCount;
        uint16_t frames;
        size_t offset;
        size_t size;
        uint32_t flags = 0;
        uint32_t minorVersion = 2;
        uint16_t firstFrame = 0;
    };
    // Every level holds its frames, and each frame of a cube map its faces: six, and before
    // minor version 5 a sphere map as a seventh unless the first frame is 0xFFFF.
    constexpr uint32_t CUBE_MAP = 0x4000;
    // Some offsets worked out: DXT1 256 has 10 912 bytes for sides 128 to 8 and 8 each for sides
    // 4, 2 and 1, giving 10 936. BGR888 64 has 1024 + 256 + 64 + 16 + 4 + 1 = 1365 pixels of 3
    // bytes in 2 frames, giving 8190. DXT5 8 x 8 has two smaller levels of one 16-byte block each,
    // giving 32. A cube map's 2 x 2 level takes 16 bytes a face, so 7 faces put level 0 at 112.
    const Case cases[] = {
        {"DXT1 256 with 9 levels", 256, 256, VTF_FIXTURE_DXT1, 9, 1, 10936, 32768},
        {"BGR888 64 with 7 levels, 2 frames", 64, 64, VTF_FIXTURE_BGR888, 7, 2, 8190, 12288},
        {"DXT5 sides stop at 4", 8, 8, VTF_FIXTURE_DXT5, 3, 1, 32, 64},
        {"DXT1 smaller than a block takes a whole one", 2, 2, VTF_FIXTURE_DXT1, 2, 1, 8, 8},
        {"non-square halves each side down to 1", 8, 2, VTF_FIXTURE_BGRA8888, 4, 1, (4 + 2 + 1) * 4, 64},
        {"UV88 with 3 frames", 4, 4, VTF_FIXTURE_UV88, 2, 3, 3 * 4 * 2, 32},
        {"RGBA16F", 2, 2, VTF_FIXTURE_RGBA16161616F, 2, 1, 8, 32},
        {"no mip levels reads from the start", 4, 4, VTF_FIXTURE_RGBA8888, 0, 1, 0, 64},
        {"cube map of 6 faces", 4, 4, VTF_FIXTURE_BGRA8888, 2, 1, 6 * 16, 64, CUBE_MAP, 5},
        {"cube map with a sphere map", 4, 4, VTF_FIXTURE_BGRA8888, 2, 1, 7 * 16, 64, CUBE_MAP, 2},
        {"cube map without a sphere map", 4, 4, VTF_FIXTURE_BGRA8888, 2, 1, 6 * 16, 64, CUBE_MAP, 2, 0xFFFF},
        {"cube map of 2 frames", 4, 4, VTF_FIXTURE_BGRA8888, 2, 2, 2 * 6 * 16, 64, CUBE_MAP, 5},
    };
    for (const Case& c : cases) {
        VtfFixture vtf;
        vtf.width = c.width;
        vtf.height = c.height;
        vtf.format = c.format;
        vtf.mipCount = c.mipCount;
        vtf.frames = c.frames;
        vtf.flags = c.flags;
        vtf.minorVersion = c.minorVersion;
        vtf.firstFrame = c.firstFrame;
        std::vector<uint8_t> level0 = Pattern(c.size, 3);
        vtf.payload = PayloadWithLevel0At(c.offset, level0);
        // The description doubles as the cache name, so every case loads under a name of its own.
        int32_t handle = Load(c.what, WriteVtf(vtf));
        ASSERT_GT(handle, 7) << c.what;
        EXPECT_EQ(Level0Bytes(cache, handle, c.size), level0) << c.what;
    }
}

// The pixels start at the stated header size plus the size of the low-resolution picture, not at a
// fixed offset.
TEST_F(VtfTest, ThePixelSourceFollowsTheHeaderAndTheLowResolutionPicture)
{
    struct Case {
        // The 16 x 16 picture is 4 x 4 blocks of 8 bytes, 128 in all, even when labelled BGRA8888,
        // where its pixels would take 1024. In the last case the format says there is no picture,
        // so the side of 16 must be ignored and nothing is skipped.
        uint32_t headerSize;
        uint32_t lowFormat;
        uint8_t lowSide;
        size_t skipped;
    };
    // The low-resolution picture counts as DXT1 whatever its format number says.
    const Case cases[] = {
        {80, VTF_FIXTURE_DXT1, 16, 128},
        {80, VTF_FIXTURE_BGRA8888, 16, 128},
        {96, VTF_FIXTURE_DXT1, 8, 32},
        {64, VTF_FIXTURE_NO_LOW_RESOLUTION, 16, 0},
    };
    for (const Case& c : cases) {
        VtfFixture vtf;
        vtf.headerSize = c.headerSize;
        vtf.lowResolutionFormat = c.lowFormat;
        vtf.lowResolutionWidth = c.lowSide;
        vtf.lowResolutionHeight = c.lowSide;
        vtf.lowResolution.assign(c.skipped, 0x55);
        std::vector<uint8_t> level0 = Pattern(64, 9);
        vtf.payload = level0;
        int32_t handle = Load("low.vtf", WriteVtf(vtf));
        ASSERT_GT(handle, 7) << c.headerSize << " " << c.skipped;
        EXPECT_EQ(Level0Bytes(cache, handle, 64), level0) << c.headerSize << " " << c.skipped;
        // The next round uses the same name, so the slot is given back first.
        cache.Release(handle);
    }
}

TEST_F(VtfTest, EveryMinorVersionReadsAlike)
{
    // Versions 0 to 5 are tried with no low-resolution or cube map settings changed, so the place
    // of level 0 must not depend on the minor version here.
    for (uint32_t minor = 0; minor <= 5; ++minor) {
        VtfFixture vtf;
        vtf.minorVersion = minor;
        std::vector<uint8_t> level0 = Pattern(64, static_cast<uint8_t>(minor));
        vtf.payload = level0;
        int32_t handle = Load("minor.vtf", WriteVtf(vtf));
        EXPECT_EQ(Level0Bytes(cache, handle, 64), level0) << minor;
        cache.Release(handle);
    }
}

TEST_F(VtfTest, FormatsMapToPixelFormatsWithBytesUnchanged)
{
    struct Case {
        uint32_t vtfFormat;
        PixelFormat format;
        size_t size;
    };
    // The sizes are those of a 4 x 4 picture, such as 16 pixels of 3 bytes for BGR888, or one
    // block for DXT1. RGBA8888, BGRA8888 and UVWQ8888 share one pixel format, and their bytes are
    // still kept in file order.
    const Case cases[] = {
        {VTF_FIXTURE_RGBA8888, PF_ARGB8888, 64},   {VTF_FIXTURE_BGR888, PF_RGB888, 48},
        {VTF_FIXTURE_BGRA8888, PF_ARGB8888, 64},   {VTF_FIXTURE_DXT1, PF_DXT1, 8},
        {VTF_FIXTURE_DXT5, PF_DXT5, 16},           {VTF_FIXTURE_UV88, PF_V8U8, 32},
        {VTF_FIXTURE_UVWQ8888, PF_ARGB8888, 64},   {VTF_FIXTURE_RGBA16161616F, PF_RGBA16F, 128},
    };
    for (const Case& c : cases) {
        VtfFixture vtf;
        vtf.format = c.vtfFormat;
        std::vector<uint8_t> level0 = Pattern(c.size, 1);
        vtf.payload = level0;
        std::string name = "format" + std::to_string(c.vtfFormat) + ".vtf";
        int32_t handle = Load(name.c_str(), WriteVtf(vtf));
        Image* image = cache.Find(handle);
        ASSERT_NE(image, nullptr) << c.vtfFormat;
        EXPECT_EQ(image->format, c.format) << c.vtfFormat;
        EXPECT_EQ(image->width, 4u);
        EXPECT_EQ(Level0Bytes(cache, handle, c.size), level0) << c.vtfFormat << ": no channel is swapped";
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(VtfTest, RefusedFormatsShowTheMessageAndGiveTheChecker)
{
    // DXT3 is a real format that this decoder does not take; the other two are plain numbers. The
    // last one must appear as -1, because the message prints the format as a signed number.
    for (uint32_t format : {uint32_t{VTF_FIXTURE_DXT3}, 99u, 0xFFFFFFFFu}) {
        // Emptied each round so that the count below proves one message per load.
        messages.clear();
        VtfFixture vtf;
        vtf.format = format;
        vtf.payload = Pattern(64, 0);
        EXPECT_EQ(Load("refused.vtf", WriteVtf(vtf)), 0) << format;
        EXPECT_EQ(cache.Find(cache.HashName("refused.vtf")), nullptr) << "the slot is released";
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Error|VTF Texture Format '" + std::to_string(static_cast<int32_t>(format)) +
                                   "' Is Unsupported!");
    }
}

// Each case breaks one thing in a file that would otherwise load. All must give -1, leave no named
// slot and, unlike a refused format, show no message.
TEST_F(VtfTest, DamagedHeadersAndShortFilesAreRefused)
{
    VtfFixture good;
    good.payload = Pattern(64, 0);
    std::vector<uint8_t> base = WriteVtf(good);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    cases.push_back({"64 bytes", std::vector<uint8_t>(base.begin(), base.begin() + 64)});
    // One byte less than level 0 needs is enough for a refusal.
    cases.push_back({"level 0 cut short", std::vector<uint8_t>(base.begin(), base.end() - 1)});
    VtfFixture major = good;
    major.majorVersion = 6;
    cases.push_back({"major version 6", WriteVtf(major)});
    std::vector<uint8_t> signature = base;
    signature[0] = 'W';
    cases.push_back({"signature", signature});
    std::vector<uint8_t> header = base;
    // Byte 15 is the top byte of the little-endian header size at offset 12, so the size becomes
    // more than 2 billion.
    header[12 + 3] = 0x7F;
    cases.push_back({"header size past the end", header});
    VtfFixture huge = good;
    // 65 535 x 65 535 pixels of 4 bytes are about 17 billion bytes, which does not fit in 32 bits;
    // a size that wrapped round could look small enough to pass.
    huge.width = 0xFFFF;
    huge.height = 0xFFFF;
    cases.push_back({"sides larger than the file", WriteVtf(huge)});
    VtfFixture levels = good;
    // With 4 x 4 pixels of 4 bytes, the 254 smaller levels take 16 + 253 x 4 = 1028 bytes a frame,
    // or about 67 million for 65 535 frames, far past the end of the file.
    levels.mipCount = 255;
    levels.frames = 0xFFFF;
    cases.push_back({"levels larger than the file", WriteVtf(levels)});
    VtfFixture empty = good;
    empty.width = 0;
    cases.push_back({"no pixels", WriteVtf(empty)});
    for (const Case& c : cases) {
        EXPECT_EQ(Load("damaged.vtf", c.file), -1) << c.what;
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
    EXPECT_TRUE(messages.empty());
}

// The .tth holds headers but no pixels. Given to DecodeVtf it is refused with -1, whereas
// DecodeTth answers a missing companion with the checker.
TEST_F(VtfTest, ATthContainerWithoutItsCompanionFails)
{
    TthFixture tth;
    tth.payload = Pattern(64, 0);
    TthFiles files = WriteTth(tth);
    EXPECT_EQ(Load("wall.vtf", files.tth), -1);
    EXPECT_EQ(cache.NamedCount(), 0u);
}

TEST_F(VtfTest, PicturesBeyondTheDeviceLimitsStayInMemory)
{
    VtfFixture vtf;
    vtf.width = 4096;
    vtf.height = 4;
    vtf.format = VTF_FIXTURE_DXT1;
    // 1024 blocks of 8 bytes make 8192, which equals half a byte per pixel.
    std::vector<uint8_t> level0 = Pattern(4096 * 4 / 2, 5);
    vtf.payload = level0;
    int32_t handle = Load("wide.vtf", WriteVtf(vtf));
    Image* image = cache.Find(handle);
    ASSERT_NE(image, nullptr);
    // Too wide for the device, the picture still loads and keeps its full size and bytes, but in
    // plain memory.
    EXPECT_EQ(image->storage, STORAGE_MEMORY);
    EXPECT_EQ(Level0Bytes(cache, handle, level0.size()), level0);
}

TEST_F(VtfTest, MutatedFilesNeverReadOutside)
{
    VtfFixture vtf;
    vtf.width = 16;
    vtf.height = 8;
    vtf.format = VTF_FIXTURE_DXT5;
    vtf.mipCount = 4;
    vtf.frames = 2;
    vtf.lowResolutionFormat = VTF_FIXTURE_DXT1;
    vtf.lowResolutionWidth = 4;
    vtf.lowResolutionHeight = 4;
    vtf.lowResolution = Pattern(8, 2);
    // The fixture has every part that moves level 0: a low-resolution block, 4 levels and 2
    // frames. The smaller levels take 32 + 16 + 16 bytes a frame, 128 for both, and level 0 takes
    // another 128.
    vtf.payload = VtfFixturePayload(VTF_FIXTURE_DXT5, 16, 8, 4, 2, Pattern(128, 4), 0x33);
    std::vector<uint8_t> original = WriteVtf(vtf);
    ASSERT_GT(Load("original.vtf", original), 7);
    uint32_t loaded = 0;
    ForEachMutation(original, 4000, 0x5EED, [&](const std::vector<uint8_t>& damaged) {
        // Each copy that loads is released at once, so the thousands of rounds do not fill the
        // cache.
        if (DecodeAndRelease(cache, Load("mutant.vtf", damaged)))
            ++loaded;
    });
    // Some copies must still load, or the test would only have exercised the header checks.
    EXPECT_GT(loaded, 0u);
}
