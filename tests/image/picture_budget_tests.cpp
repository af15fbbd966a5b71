/*
 * Checks that pictures claiming too many pixels or too much unpacked data are refused with one
 * message, and that pictures within the budget which memory cannot hold fail without one. Tests
 * patch or build files whose headers claim huge sides, hand them to the readers and then look at
 * the result, the cache's name count and the messages caught by the fixture. The last test lowers
 * the process's address space limit so that allocations fail for real.
 */
#include "image/bmp.h"
#include "image/dds.h"
#include "image/g3_image.h"
#include "image/jpeg.h"
#include "image/picture_budget.h"
#include "image/picture_fill.h"
#include "image/png.h"
#include "image/tga.h"
#include "image/vtf.h"
#include "platform/message_sink.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/reader_test_support.h"
#include "tools/fixtures/bmp_writer.h"
#include "tools/fixtures/dds_writer.h"
#include "tools/fixtures/g3_image_writer.h"
#include "tools/fixtures/jpeg_writer.h"
#include "tools/fixtures/libpng_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vtf_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One side more than the budget's square allows, and the other side at the square's.
constexpr uint32_t OVER_SIDE = PICTURE_SIDE_BUDGET + 1;
constexpr uint32_t BUDGET_SIDE = PICTURE_SIDE_BUDGET;

// A cache and the messages the readers show.
class PictureBudgetTest : public CacheTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and taken down last, so the cache exists for as long as
        // the sink is in place.
        CacheTest::SetUp();
        platform::SetMessageSink([this](const char*, const char* text) { messages.push_back(text); });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it must be removed before the fixture is destroyed,
        // or a later message would write to a dead object.
        platform::SetMessageSink({});
        CacheTest::TearDown();
    }

    // Messages stay in the order they were shown. A test that runs several loads clears them
    // between loads to count those of one file.
    std::vector<std::string> messages;
};

// Overwrites two bytes in place, low byte first. The file must already reach past offset + 1.
// Higher bits of value are dropped, which lets PutU32 pass its whole value for the low half.
void PutU16(std::vector<uint8_t>& file, size_t offset, uint32_t value)
{
    file[offset] = static_cast<uint8_t>(value);
    file[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& file, size_t offset, uint32_t value)
{
    PutU16(file, offset, value);
    PutU16(file, offset + 2, value >> 16);
}

// A 1-bit grey PNG every row of which is alike: 30 000 x 30 000 pixels take 110 KB.
// A run-length grey Targa whose packets each repeat 128 pixels, as many as the picture needs.
std::vector<uint8_t> FlatTga(uint32_t width, uint32_t height)
{
    TgaFixture fixture;
    // Type 11 is run-length coded grey. The sides are stored in 16 bits, so they must stay below
    // 65536.
    fixture.imageType = 11;
    fixture.depth = 8;
    fixture.width = static_cast<uint16_t>(width);
    fixture.height = static_cast<uint16_t>(height);
    // In a packet the byte 0xFF sets the run bit and a count of 127 + 1 = 128 pixels, and 0x40 is
    // the grey repeated. A picture of 16385 x 16384 takes 2097280 packets, about 4 MB. The product
    // is 64-bit so that large sides cannot wrap it.
    for (uint64_t pixels = 0; pixels < uint64_t{width} * height; pixels += 128)
        fixture.pixels.insert(fixture.pixels.end(), {0xFF, 0x40});
    return WriteTga(fixture);
}

// The address space the process takes now, from /proc/self/statm (in pages).
uint64_t AddressSpaceInUse()
{
    // Zero stands for a figure that could not be read, and AddressSpaceLimit then leaves the limit
    // as it is.
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    if (std::fscanf(statm, "%lu", &pages) != 1)
        pages = 0;
    std::fclose(statm);
    return uint64_t{pages} * 4096;
}

// Lets the process grow by a little more address space while it lives, then restores the limit.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(uint64_t headroom)
    {
        // Only the soft limit is lowered, so the process may raise it again later. The old limits
        // are read first because both the lowered copy and the destructor start from them. If any
        // step fails, limited is false and the limit stays unchanged, so a test has to ask
        // Limited() before it relies on the effect.
        limited = getrlimit(RLIMIT_AS, &saved) == 0 && AddressSpaceInUse() != 0;
        rlimit lowered = saved;
        lowered.rlim_cur = AddressSpaceInUse() + headroom;
        limited = limited && setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (limited)
            setrlimit(RLIMIT_AS, &saved);
    }
    // A copy would restore the limit when it died, while the first object still counts on it.
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool Limited() const { return limited; }

private:
    rlimit saved{};
    bool limited = false;
};

} // namespace

TEST_F(PictureBudgetTest, TheBudgetIsSixteenThousandPixelsSquareOrOneGibibyte)
{
    EXPECT_TRUE(PictureFitsBudget("a", BUDGET_SIDE, BUDGET_SIDE));
    // 65535 * 4096 is 268431360 pixels, just under the 268435456 of the full square.
    EXPECT_TRUE(PictureFitsBudget("a", 65535, 4096)) << "a long side alone is not refused";
    EXPECT_TRUE(UnpackedDataFitsBudget("a", uint64_t{1} << 30));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(PictureFitsBudget("dir/huge.png", 30000, 30000));
    EXPECT_FALSE(PictureFitsBudget("a", BUDGET_SIDE, OVER_SIDE));
    // The product of these sides needs 64 bits. In 32 bits it would wrap to 1 and pass.
    EXPECT_FALSE(PictureFitsBudget("a", 0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_FALSE(UnpackedDataFitsBudget("wall.tth", 1200000000));
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "dir/huge.png: the picture is 30000 x 30000 pixels; pictures of more than 16384 x 16384 "
                           "pixels (1 GiB) are not read");
    EXPECT_EQ(messages[3],
              "wall.tth: the picture unpacks to 1200000000 bytes; pictures of more than 1 GiB are not read");
}

TEST_F(PictureBudgetTest, AFillRefusesAPictureOverTheBudgetBeforeCreatingIt)
{
    Image image("huge.dds");
    LoadError error;
    PictureFill fill("huge.dds", image, error);
    // The budget counts pixels, not stored bytes: as DXT1 this picture would take about 134 MB,
    // and it is still refused.
    EXPECT_FALSE(fill.Begin(PF_DXT1, OVER_SIDE, BUDGET_SIDE));
    EXPECT_EQ(image.format, PF_NONE) << "the picture is not created";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("huge.dds: the picture is 16385 x 16384 pixels"), std::string::npos);
}

TEST_F(PictureBudgetTest, EveryReaderRefusesPicturesOverTheBudgetWithAMessage)
{
    // Each file passes its reader's own checks of the header against the file's size.
    std::vector<uint8_t> dds = WriteDds(DdsFixture{});
    // A DDS header holds the height at offset 12 and the width at 16. The sides are patched after
    // writing, and the file then grows with zeros to the size they imply.
    PutU32(dds, 12, BUDGET_SIDE);
    PutU32(dds, 16, OVER_SIDE);
    dds.resize(128 + BlockLevelBytes(PF_DXT1, OVER_SIDE, BUDGET_SIDE));

    G3ImageFixture g3Fixture;
    g3Fixture.largestLevel.resize(8);
    std::vector<uint8_t> g3 = WriteG3Image(g3Fixture);
    PutU32(g3, 47, OVER_SIDE);
    PutU32(g3, 51, BUDGET_SIDE);
    g3.resize(75 + 9 + BlockLevelBytes(PF_DXT1, OVER_SIDE, BUDGET_SIDE));

    VtfFixture vtfFixture;
    vtfFixture.format = VTF_FIXTURE_DXT1;
    vtfFixture.width = static_cast<uint16_t>(OVER_SIDE);
    vtfFixture.height = static_cast<uint16_t>(BUDGET_SIDE);
    std::vector<uint8_t> vtf = WriteVtf(vtfFixture);
    vtf.resize(vtf.size() + BlockLevelBytes(PF_DXT1, OVER_SIDE, BUDGET_SIDE));

    BmpFixture bmpFixture;
    bmpFixture.bitsPerPixel = 4;
    bmpFixture.palette = {0, 0};
    bmpFixture.rows = {{0}};
    std::vector<uint8_t> bmp = WriteBmp(bmpFixture);
    // A BMP header holds the width at offset 18 and the height at 22.
    PutU32(bmp, 18, OVER_SIDE);
    PutU32(bmp, 22, BUDGET_SIDE);
    // Rows of 4-bit pixels are padded to multiples of four bytes: 16385 pixels need 8193 bytes,
    // and (8192 + 4) & ~3 gives 8196.
    bmp.resize(bmp.size() + size_t{(OVER_SIDE / 2 + 4) & ~3u} * BUDGET_SIDE);

    std::vector<uint8_t> tga = FlatTga(OVER_SIDE, BUDGET_SIDE);

    // 30 000 x 30 000 pixels in the header, and comments long enough that the file could
    // hold so many.
    std::vector<uint8_t> jpeg = WriteJpegClaimingSide(JpegFixture{}, 30000, 4);

    struct Case {
        const char* name;
        ImageDecoder decode;
        // The files are large, so each case refers to its buffer without copying it. The vectors
        // must outlive the table.
        const std::vector<uint8_t>& file;
    };
    std::vector<uint8_t> png = WriteFlatGreyPng(30000);
    const Case cases[] = {
        {"huge.png", DecodePng, png},   {"huge.jpg", DecodeJpeg, jpeg}, {"huge.tga", DecodeTga, tga},
        {"huge.bmp", DecodeBmp, bmp},   {"huge.dds", DecodeDds, dds},   {"huge.vtf", DecodeVtf, vtf},
        {"huge.ximg", DecodeG3Image, g3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        EXPECT_EQ(LoadWith(c.decode, CacheContext(cache), c.name, c.file.data(), static_cast<uint32_t>(c.file.size())),
                  -1);
        EXPECT_EQ(cache.NamedCount(), 0u);
        ASSERT_EQ(messages.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(messages[0].rfind(std::string(c.name) + ": the picture is ", 0), 0u) << messages[0];
    }
}

TEST_F(PictureBudgetTest, ATthWhosePayloadUnpacksPastTheBudgetIsRefusedBeforeUnpacking)
{
    // 18 frames of 4096 x 4096 BGRA pixels: 1.2 GB stated for a companion of 1.2 MB.
    TthFixture fixture;
    // 4096 * 4096 * 4 bytes * 18 frames = 1207959552, which is above 1 GiB = 1073741824.
    fixture.vtf.width = 4096;
    fixture.vtf.height = 4096;
    fixture.vtf.frames = 18;
    // The companion is just zeros. The expected message names the stated size, so the refusal has
    // to come from the header's figure and not from failed unpacking.
    std::vector<uint8_t> companion(1200 * 1024);
    std::vector<uint8_t> tth = WriteTthHeader(fixture, 1207959552, static_cast<uint32_t>(companion.size()));
    EXPECT_EQ(LoadWithCompanion(CacheContext(cache), "wall.tth", tth.data(), static_cast<uint32_t>(tth.size()), companion),
              -1);
    EXPECT_EQ(cache.NamedCount(), 0u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "wall.tth: the picture unpacks to 1207959552 bytes; pictures of more than 1 GiB are not read");
}

TEST_F(PictureBudgetTest, PicturesWithinTheBudgetThatMemoryCannotHoldAreThatFilesFailure)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit lets it";
#else
    // A 1 GiB picture of 32-bit pixels and a 256 MiB one of grey bytes, with 128 MiB to spare.
    std::vector<uint8_t> png = WriteFlatGreyPng(BUDGET_SIDE);
    // Both files are built before the limit is lowered, so their own buffers do not use up the
    // headroom.
    std::vector<uint8_t> tga = FlatTga(BUDGET_SIDE, BUDGET_SIDE);
    AddressSpaceLimit limit(uint64_t{128} << 20);
    ASSERT_TRUE(limit.Limited());
    EXPECT_EQ(LoadWith(DecodePng, CacheContext(cache), "large.png", png.data(), static_cast<uint32_t>(png.size())), -1);
    EXPECT_EQ(LoadWith(DecodeTga, CacheContext(cache), "large.tga", tga.data(), static_cast<uint32_t>(tga.size())), -1);
    EXPECT_EQ(cache.NamedCount(), 0u);
    // The return value alone cannot tell a budget refusal from a failed allocation. The absence of
    // a message does.
    EXPECT_TRUE(messages.empty()) << "the pictures are within the budget";
#endif
}
