/*
 * Checks that a .tth texture, whose header is one file and whose deflated pixels are a .ttz beside
 * it, reaches the cache with the right level 0. The loading tests hand the header bytes to the
 * decoder under a path, and the decoder derives the companion's name from that path and reads it
 * through the file system. The returned handle tells the outcome: above 7 for a picture, 0 for the
 * checker, -1 for a refusal. A test's loads share one cache, one file system and one list of
 * caught messages.
 */
#include "image/texture_cache.h"
#include "image/tth.h"
#include "image/vtf.h"
#include "platform/message_sink.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/deflate.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 256 x 256 DXT1 texture of 9 levels whose payload leaves out the 3 smallest: the payload
// holds levels 5 down to 1 (10 912 bytes) before level 0.
struct WallTexture {
    WallTexture()
    {
        fixture.levelCount = 9;
        fixture.missingLevels = 3;
        fixture.vtf.width = 256;
        fixture.vtf.height = 256;
        fixture.vtf.format = VTF_FIXTURE_DXT1;
        fixture.vtf.mipCount = 9;
        // At 8 bytes a DXT1 block, the sides 8, 16, 32, 64 and 128 take 32 + 128 + 512 + 2048 +
        // 8192 = 10 912 bytes. The filler differs from the level 0 pattern, so a decoder that
        // starts at the wrong offset fails the comparison.
        fixture.payload.assign(10912, 0xEE);
        fixture.payload.insert(fixture.payload.end(), level0.begin(), level0.end());
        // Comes last because both files are built from the finished fixture.
        files = WriteTth(fixture);
    }

    // 256 x 256 pixels are 64 x 64 blocks of 8 bytes, hence 32 768.
    std::vector<uint8_t> level0 = Pattern(32768, 7);
    TthFixture fixture;
    TthFiles files;
};

// Adds to the cache fixture a file system, which the decoder needs to reach the .ttz, and a sink
// that collects message texts without their captions.
class TthTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        fileSystem.Init(16, folder / "temp");
        platform::SetMessageSink([this](const char*, const char* text) { messages.push_back(text); });
    }

    void TearDown() override
    {
        // The sink holds a pointer to this fixture, so it is taken out before the fixture goes
        // away.
        platform::SetMessageSink(nullptr);
        fileSystem.Shutdown();
        CacheTest::TearDown();
    }

    // The header comes from the tth argument, not from the disk; the name only names the cache
    // slot and leads to the companion.
    int32_t Load(const std::string& name, const std::vector<uint8_t>& tth)
    {
        return LoadWith(DecodeTth, CacheContext(cache, &fileSystem), name.c_str(), tth.data(), static_cast<uint32_t>(tth.size()));
    }

    // Declared before the file system so that it is destroyed after it, as the file system's temp
    // path lies inside this folder.
    TempFolder folder;
    FileSystem fileSystem;
    std::vector<std::string> messages;
};

} // namespace

TEST(TthCompanionName, TheLastDotCounts)
{
    struct Case {
        const char* name;
        const char* companion;
    };
    // The third case shows the rule at its edge: with no dot in the file name, the folder's dot
    // counts and everything after it is replaced, so a.b\c becomes a.ttz.
    const Case cases[] = {
        {"materials\\wall.tth", "materials\\wall.ttz"},
        {"a.b\\c.tth", "a.b\\c.ttz"},
        {"a.b\\c", "a.ttz"},
        {"plain", "plain.ttz"},
        {"/game/pack000.vpk/Materials/Wall.TTH", "/game/pack000.vpk/Materials/Wall.ttz"},
    };
    for (const Case& c : cases) {
        char companion[PATH_CAPACITY];
        TthCompanionName(c.name, companion);
        EXPECT_STREQ(companion, c.companion);
    }
    // Only the first 259 characters are looked at.
    std::string longName(300, 'x');
    char companion[PATH_CAPACITY];
    TthCompanionName(longName.c_str(), companion);
    EXPECT_EQ(std::string(companion).size(), PATH_CAPACITY - 1);
}

TEST_F(TthTest, LoadsLevel0FromTheCompanionPayload)
{
    WallTexture wall;
    std::string name = folder.Write("materials/wall.tth", wall.files.tth);
    folder.Write("materials/wall.ttz", wall.files.ttz);
    int32_t handle = Load(name, wall.files.tth);
    ASSERT_GT(handle, 7);
    Image* image = cache.Find(handle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, PF_DXT1);
    EXPECT_EQ(image->width, 256u);
    EXPECT_EQ(Level0Bytes(cache, handle, wall.level0.size()), wall.level0);
    // The slot is named after the path of the .tth, not after the companion.
    EXPECT_EQ(handle, cache.HashName(name.c_str()));
}

TEST_F(TthTest, TheCompanionIsFoundInsideAPackFile)
{
    WallTexture wall;
    VpkWriter vpk;
    vpk.Add("materials/wall.tth", wall.files.tth);
    vpk.Add("materials/wall.ttz", wall.files.ttz);
    std::string pack = folder.Write("game/pack000.vpk", vpk.Bytes());
    // The pack stores its members in lower case while the path asks for Materials/Wall, so this
    // passes only if the look-up inside the pack ignores case.
    int32_t handle = Load(pack + "/Materials/Wall.TTH", wall.files.tth);
    ASSERT_GT(handle, 7);
    EXPECT_EQ(Level0Bytes(cache, handle, wall.level0.size()), wall.level0);
}

TEST_F(TthTest, APlainVtfNamedTthNeedsNoCompanion)
{
    VtfFixture vtf;
    std::vector<uint8_t> level0 = Pattern(64, 1);
    vtf.payload = level0;
    // Nothing is written to disk here: the bytes are a whole VTF with its pixels, so the decoder
    // must not depend on a .ttz.
    int32_t handle = Load(folder / "lonely.tth", WriteVtf(vtf));
    ASSERT_GT(handle, 7);
    EXPECT_EQ(Level0Bytes(cache, handle, 64), level0);
}

TEST_F(TthTest, AMissingOrEmptyCompanionOrATinyFileGivesTheChecker)
{
    WallTexture wall;
    std::string name = folder.Write("missing/wall.tth", wall.files.tth);
    EXPECT_EQ(Load(name, wall.files.tth), 0);
    std::string emptyName = folder.Write("empty/wall.tth", wall.files.tth);
    folder.Write("empty/wall.ttz", {});
    EXPECT_EQ(Load(emptyName, wall.files.tth), 0);
    // Four bytes hold the signature but no header; the next call passes a null pointer with a
    // non-zero size. Both must end in the checker, with no slot left behind.
    EXPECT_EQ(Load(name, {'T', 'T', 'H', 0}), 0);
    EXPECT_EQ(LoadWith(DecodeTth, CacheContext(cache, &fileSystem), name.c_str(), nullptr, 100), 0);
    EXPECT_EQ(cache.NamedCount(), 0u);
    EXPECT_TRUE(messages.empty());
}

// Unlike a missing companion, which gives 0, a companion that is there but does not yield a usable
// payload gives -1.
TEST_F(TthTest, DamagedPayloadsFailAndReleaseTheSlot)
{
    WallTexture wall;
    struct Case {
        const char* what;
        std::vector<uint8_t> tth;
        std::vector<uint8_t> ttz;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> corrupt = wall.files.ttz;
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    cases.push_back({"corrupt stream", wall.files.tth, corrupt});
    cases.push_back({"stream cut short", wall.files.tth,
                     std::vector<uint8_t>(wall.files.ttz.begin(), wall.files.ttz.begin() + 40)});
    uint32_t compressed = static_cast<uint32_t>(wall.files.ttz.size());
    uint32_t actual = static_cast<uint32_t>(wall.fixture.payload.size());
    // The stream unpacks to one byte more than the header states.
    cases.push_back({"stated size too small", WriteTthHeader(wall.fixture, actual - 1, compressed), wall.files.ttz});
    cases.push_back({"stated size beyond what deflate can give",
                     WriteTthHeader(wall.fixture, 0xFFFFFFFF, compressed), wall.files.ttz});
    cases.push_back({"compressed size zero", WriteTthHeader(wall.fixture, actual, 0), wall.files.ttz});
    TthFixture shortPayload = wall.fixture;
    // Header and stream agree with each other here, so the error shows only once level 0 is
    // measured against the payload.
    shortPayload.payload.resize(shortPayload.payload.size() - 1);
    TthFiles shortFiles = WriteTth(shortPayload);
    cases.push_back({"payload one byte short of level 0", shortFiles.tth, shortFiles.ttz});
    std::vector<uint8_t> embedded = wall.files.tth;
    // The embedded VTF header follows 20 bytes of container header and 8 bytes for each of the 9
    // levels, so it starts at byte 92; its major version is 4 bytes further on, at 96.
    embedded[20 + 8 * 9 + 4] = 6;
    cases.push_back({"embedded header of version 6", embedded, wall.files.ttz});
    for (const Case& c : cases) {
        // The case's index in the vector names its files, so no case can pick up the companion of
        // another.
        std::string name = folder.Write(std::string("damaged/") + std::to_string(&c - cases.data()) + ".tth", c.tth);
        folder.Write(std::string("damaged/") + std::to_string(&c - cases.data()) + ".ttz", c.ttz);
        EXPECT_EQ(Load(name, c.tth), -1) << c.what;
        EXPECT_EQ(cache.NamedCount(), 0u) << c.what;
    }
}

TEST_F(TthTest, ACompressedSizeLargerThanTheCompanionReadsOnlyTheCompanion)
{
    WallTexture wall;
    // The stated compressed size is about 2 GB, so the read has to be limited by the real length
    // of the .ttz.
    std::vector<uint8_t> tth =
        WriteTthHeader(wall.fixture, static_cast<uint32_t>(wall.fixture.payload.size()), 0x7FFFFFFF);
    std::string name = folder.Write("generous/wall.tth", tth);
    folder.Write("generous/wall.ttz", wall.files.ttz);
    int32_t handle = Load(name, tth);
    ASSERT_GT(handle, 7);
    EXPECT_EQ(Level0Bytes(cache, handle, wall.level0.size()), wall.level0);
}

TEST_F(TthTest, ARefusedFormatShowsTheVtfMessage)
{
    TthFixture fixture;
    fixture.vtf.format = VTF_FIXTURE_DXT3;
    fixture.payload = Pattern(64, 0);
    TthFiles files = WriteTth(fixture);
    std::string name = folder.Write("dxt3.tth", files.tth);
    folder.Write("dxt3.ttz", files.ttz);
    EXPECT_EQ(Load(name, files.tth), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"VTF Texture Format '14' Is Unsupported!"});
}

TEST_F(TthTest, MutatedHeadersAndCompanionsNeverReadOutside)
{
    TthFixture fixture;
    fixture.levelCount = 4;
    fixture.missingLevels = 1;
    fixture.vtf.width = 16;
    fixture.vtf.height = 16;
    fixture.vtf.format = VTF_FIXTURE_DXT5;
    fixture.vtf.mipCount = 4;
    // The payload holds 3 of the 4 levels, as one is marked missing; level 0 is 4 x 4 DXT5 blocks
    // of 16 bytes, 256 in all.
    fixture.payload = VtfFixturePayload(VTF_FIXTURE_DXT5, 16, 16, 3, 1, Pattern(256, 3), 0x44);
    TthFiles files = WriteTth(fixture);
    std::string name = folder.Write("mutant.tth", files.tth);
    folder.Write("mutant.ttz", files.ttz);
    // The undamaged pair must load first, or the refusals below would prove nothing.
    ASSERT_GT(Load(name, files.tth), 7);
    uint32_t loaded = 0;
    // Damages the header while the .ttz on disk stays intact; the second loop does the reverse and
    // hands the damaged companion over directly, without writing it.
    ForEachMutation(files.tth, 3000, 0x77, [&](const std::vector<uint8_t>& damaged) {
        if (DecodeAndRelease(cache, Load(name, damaged)))
            ++loaded;
    });
    ForEachMutation(files.ttz, 2000, 0x78, [&](const std::vector<uint8_t>& damaged) {
        int32_t handle =
            LoadWithCompanion(CacheContext(cache, &fileSystem), name.c_str(), files.tth.data(), static_cast<uint32_t>(files.tth.size()),
                              damaged);
        if (DecodeAndRelease(cache, handle))
            ++loaded;
    });
    // If no copy loaded, the damage would have been stopped at the first checks and the pixel path
    // never tried.
    EXPECT_GT(loaded, 0u);
}
