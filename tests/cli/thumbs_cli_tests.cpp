/*
 * Runs the command line program's thumbs command on sample game folders, pack files and temporary
 * folders, then checks exit status, output text and the thumbnail caches left behind. The usual
 * path is Thumbs to run the program, LoadThumbnailCache to read the cache of the same folder, and
 * RecordPixels to look at single pixels; sheets are read back from their PNG by ReadSheet. Caches
 * lie in one shared thumbnail folder outside the test's folders, so the fixture removes them
 * itself. Where no OpenGL context can be made, the first run of a test skips it.
 */
#include "image/image.h"
#include "image/image_dispatch.h"
#include "image/texture_cache.h"
#include "image/thumbnail_cache_file.h"
#include "image/thumbnail_cache_name.h"
#include "platform/real_file.h"
#include "platform/user_folders.h"
#include "tests/cli/cli_test_support.h"
#include "tests/cli/sample_game_test.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/vtf_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Handed to posix_spawn below, so that the spawned program sees the same environment as the test.
extern char** environ;

namespace {

// Thumbs searches standard error for this text. If the program's wording changes, machines without
// OpenGL report failures instead of skipped tests.
constexpr char NO_CONTEXT[] = "no OpenGL context";
// Compared both exactly and through Near with words laid out as 0xAARRGGBB, here an opaque light
// grey.
constexpr uint32_t BACKGROUND = 0xFFCECECE;

// Caches whose names begin as those of the folder's own do: the folder's and those below it.
void RemoveCachesOf(const std::string& folder)
{
    // Without its ending, the folder's cache name is also the beginning of the names for the
    // folders below it, so one prefix finds them all. The name must end in ".cache": the resize
    // cuts that many characters without looking at them.
    std::string prefix = ThumbnailCacheName(folder);
    prefix.resize(prefix.size() - std::strlen(".cache"));
    // With an error code, a thumbnail folder that does not exist yields an empty loop instead of
    // an exception from the iterator's constructor.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(platform::ThumbnailFolder(), error)) {
        if (entry.path().string().starts_with(prefix))
            platform::DeleteRealFile(entry.path().string());
    }
}

// The caches of the test's folders go with the folders.
class ThumbsCliTest : public SampleGameTest {
protected:
    // The sample's path is needed to find its caches, so they are removed before the base class
    // tears the suite down.
    static void TearDownTestSuite()
    {
        RemoveCachesOf(sample->Path());
        SampleGameTest::TearDownTestSuite();
    }

    // Runs after skipped and failed tests too, so caches below the test's output folder do not
    // stay in the shared thumbnail folder.
    void TearDown() override { RemoveCachesOf(output.Path()); }

    // Runs thumbs; false (and the test is skipped) when no GL context can be made here.
    bool Thumbs(const std::vector<std::string>& arguments, CliRun& run)
    {
        // The run is stored before the result is decided, so a caller that gets false can still
        // show run.err as the reason for skipping. False says nothing about other errors: those
        // come back as true with a status to check.
        std::vector<std::string> words = {"thumbs"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        run = RunCliWith(words);
        return run.err.find(NO_CONTEXT) == std::string::npos;
    }
};

// Gives the pixels row by row, so callers read column x of row y at y * THUMBNAIL_SIDE + x.
std::vector<uint32_t> RecordPixels(const ThumbnailRecord& record)
{
    std::array<uint32_t, THUMBNAIL_PIXELS> pixels = ThumbnailPixels(record);
    return std::vector<uint32_t>(pixels.begin(), pixels.end());
}

// Compares blue, green and red at shifts 0, 8 and 16 and ignores alpha. With the default
// tolerance, a red of 0x2A passes for an expected 0x28, while 0x2B fails.
bool Near(uint32_t actual, uint32_t expected, int tolerance = 2)
{
    for (int shift = 0; shift < 24; shift += 8) {
        // The channels become signed before the subtraction, because an unsigned difference below
        // zero would wrap to a huge value.
        if (std::abs(static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) >
            tolerance)
            return false;
    }
    return true;
}

TEST_F(ThumbsCliTest, BuildsTheCacheOfEveryFolderBelowAFolder)
{
    CliRun run;
    if (!Thumbs({Game("materials"), "-R"}, run))
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    // The table below accounts for 4 + 4 + 2 + 1 = 11 of these 12 thumbnails; one more comes from
    // a folder it does not list. A new picture in the sample's materials changes this total as
    // well as its folder's row.
    EXPECT_EQ(run.out, "12 thumbnails, 0 failed\n");
    struct Case {
        const char* folder;
        std::vector<std::string> names;
    };
    // The names are compared as whole vectors, so their order and letter case count, and an extra
    // name fails as much as a missing one.
    const Case cases[] = {
        {"materials/walls", {"brick.vtf", "paint.vtf", "plaster.vtf", "stone.vtf"}},
        {"materials/decals", {"dirt.tga", "poster.tga", "sign.tga", "stencil.tga"}},
        {"materials/models", {"crate.tth", "plain_vtf.tth"}},
        {"materials/sky", {"sky_hdr.vtf"}},
    };
    for (const Case& c : cases) {
        std::optional<ThumbnailCache> cache = LoadThumbnailCache(Game(c.folder));
        // Stops the test before the empty optional would be dereferenced in the next checks.
        ASSERT_TRUE(cache.has_value()) << c.folder;
        EXPECT_EQ(cache->names, c.names) << c.folder;
        EXPECT_EQ(cache->records.size(), c.names.size());
    }
    EXPECT_FALSE(platform::IsFile(ThumbnailCacheName(Game("materials")))) << "a folder of folders has no cache";
}

TEST_F(ThumbsCliTest, DrawsTexturesAndModelsInsidePackFiles)
{
    // A folder inside a pack file is addressed as if the pack were a folder, and the same string
    // finds its cache.
    CliRun run;
    if (!Thumbs({Game("pack001.vpk/materials/models/sample")}, run))
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 thumbnails, 0 failed\n");
    std::optional<ThumbnailCache> textures = LoadThumbnailCache(Game("pack001.vpk/materials/models/sample"));
    ASSERT_TRUE(textures.has_value());
    ASSERT_EQ(textures->names, (std::vector<std::string>{"crate_metal.tth", "crate_wood.tth"}));
    // The metal texture is blue between dark bands, and square: it fills the thumbnail.
    std::vector<uint32_t> metal = RecordPixels(textures->records[0]);
    // The two samples are the top left corner and the last column of row 24, so empty borders on
    // either side would be noticed.
    EXPECT_TRUE(Near(metal[0], 0xFF2864D2)) << std::hex << metal[0];
    EXPECT_TRUE(Near(metal[24 * THUMBNAIL_SIDE + 63], 0xFF2864D2)) << std::hex << metal[24 * THUMBNAIL_SIDE + 63];

    // The first run has already shown that a context can be made, so a false result here is a
    // failure and not a reason to skip.
    ASSERT_TRUE(Thumbs({Game("pack001.vpk/models/sample")}, run));
    ASSERT_EQ(run.status, 0) << run.err;
    std::optional<ThumbnailCache> models = LoadThumbnailCache(Game("pack001.vpk/models/sample"));
    ASSERT_TRUE(models.has_value());
    ASSERT_EQ(models->names, std::vector<std::string>{"crate.mdl"});
    std::vector<uint32_t> crate = RecordPixels(models->records[0]);
    // The corner must be exactly the background, while the centre only has to differ from it, so
    // the test does not depend on how the crate is shaded.
    EXPECT_EQ(crate[0], BACKGROUND) << "the crate is narrower than the view";
    EXPECT_NE(crate[32 * THUMBNAIL_SIDE + 32], BACKGROUND);
}

TEST_F(ThumbsCliTest, DrawsThePicturesOfWadFilesInTheirOwnColours)
{
    CliRun run;
    if (!Thumbs({Game("doom/sample.wad/flats")}, run))
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    std::optional<ThumbnailCache> flats = LoadThumbnailCache(Game("doom/sample.wad/flats"));
    ASSERT_TRUE(flats.has_value());
    ASSERT_EQ(flats->names, std::vector<std::string>{"SAMPFLAT.flat"});
    // The sample flat is a checkerboard of indexes 10 and 250 in the sample PLAYPAL's colours.
    std::vector<uint32_t> flat = RecordPixels(flats->records[0]);
    // Columns 4 and 12 of row 4 lie in neighbouring squares. Both colours follow red = index,
    // green = 255 - index, blue = index / 2: index 10 gives 0A F5 05, and index 250 gives FA 05
    // 7D.
    EXPECT_TRUE(Near(flat[4 * THUMBNAIL_SIDE + 4], 0xFF0AF505)) << std::hex << flat[4 * THUMBNAIL_SIDE + 4];
    EXPECT_TRUE(Near(flat[4 * THUMBNAIL_SIDE + 12], 0xFFFA057D)) << std::hex << flat[4 * THUMBNAIL_SIDE + 12];

    ASSERT_TRUE(Thumbs({Game("valve/halflife.wad")}, run));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 thumbnails, 0 failed\n");
    std::optional<ThumbnailCache> textures = LoadThumbnailCache(Game("valve/halflife.wad"));
    ASSERT_TRUE(textures.has_value());
    ASSERT_EQ(textures->names, (std::vector<std::string>{"SAMPLEWALL.mip", "{SAMPLEFENCE.mip"}));
    // The fence's squares of index 60 are drawn, its squares of the palette's last colour (blue) not.
    std::vector<uint32_t> fence = RecordPixels(textures->records[1]);
    // Columns 20 and 4 of the same row lie in a drawn and an undrawn square. The wide tolerance of
    // 40 in the second check also fails a pixel that is merely close to blue.
    EXPECT_TRUE(Near(fence[4 * THUMBNAIL_SIDE + 20], 0xFF3CC3B4)) << std::hex << fence[4 * THUMBNAIL_SIDE + 20];
    EXPECT_FALSE(Near(fence[4 * THUMBNAIL_SIDE + 4], 0xFF0000FF, 40)) << std::hex << fence[4 * THUMBNAIL_SIDE + 4];
}

// A map is drawn as a model is: the sample's maps folder gets a thumbnail of its room.
TEST_F(ThumbsCliTest, AFolderOfMapsGetsAThumbnailOfEachMap)
{
    CliRun run;
    if (!Thumbs({Game("maps")}, run))
        GTEST_SKIP() << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1 thumbnails, 0 failed\n");
    std::optional<ThumbnailCache> cache = LoadThumbnailCache(Game("maps"));
    ASSERT_TRUE(cache.has_value());
    ASSERT_EQ(cache->names, std::vector<std::string>{"room.bsp"});
    std::vector<uint32_t> room = RecordPixels(cache->records[0]);
    // Only the centre is tested: something of the room must cover it, whatever its colour.
    EXPECT_NE(room[32 * THUMBNAIL_SIDE + 32], BACKGROUND);
}

TEST_F(ThumbsCliTest, AFolderWithoutPicturesModelsOrMapsGetsNoCache)
{
    // Write returns the path of the new file, so its parent is the folder to give to thumbs.
    std::string texts = std::filesystem::path(output.Write("texts/readme.txt", {'h', 'i'})).parent_path().string();
    CliRun run;
    if (!Thumbs({texts}, run))
        GTEST_SKIP() << run.err;
    // Finding nothing to draw is a notice and not an error when building caches. The same folder
    // fails with status 1 once a sheet is asked for, and no PNG is left behind.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0 thumbnails, 0 failed\n");
    EXPECT_NE(run.err.find("no images or models in"), std::string::npos) << run.err;
    EXPECT_FALSE(platform::IsFile(ThumbnailCacheName(texts)));

    ASSERT_TRUE(Thumbs({"--sheet", output / "texts.png", texts}, run));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no thumbnails of"), std::string::npos) << run.err;
    EXPECT_FALSE(platform::IsFile(output / "texts.png"));
}

TEST_F(ThumbsCliTest, FilesThatDoNotDrawAreCountedAndNamed)
{
    // The content begins like a VTF file but is far too short for one, so the loader itself
    // refuses it and its reason can be checked below.
    output.Write("textures/broken.vtf", Bytes("VTF\0 not really"));
    output.Write("textures/good.tga", ReadBytes(Game("materials/decals/dirt.tga")));
    CliRun run;
    if (!Thumbs({output / "textures"}, run))
        GTEST_SKIP() << run.err;
    // One bad file makes the whole run end with 1, yet the good file is still drawn and cached.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1 thumbnails, 1 failed\n");
    // The operator / binds tighter than +, so the rest of the message is joined on as part of the
    // file name. The same trick puts line ends after sheet paths further down.
    EXPECT_NE(run.err.find("cannot draw " + output / "textures/broken.vtf: VTF: the file is shorter"),
              std::string::npos)
        << run.err;
    std::optional<ThumbnailCache> cache = LoadThumbnailCache(output / "textures");
    ASSERT_TRUE(cache.has_value());
    EXPECT_EQ(cache->names, std::vector<std::string>{"good.tga"});
}

// A picture read back with the program's own PNG reader: A8R8G8B8 words, top row first.
struct SheetPicture {
    // The size stays 0 by 0 when the file cannot be read, so a check of the size must come before
    // any call of At.
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    // There is no bounds check. The index is computed in size_t so that the product cannot
    // overflow 32 bits.
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }
};

SheetPicture ReadSheet(const std::string& path)
{
    TextureCache cache;
    SheetPicture picture;
    std::vector<uint8_t> bytes = ReadBytes(path);
    // Loading goes through a texture cache, so one is set up for this single picture and shut down
    // before returning.
    if (!cache.Init(TextureCache::TEXTURE_UNNAMED_COUNT, TextureCache::TEXTURE_NAMED_CAPACITY))
        return picture;
    LoadContext context;
    context.textures = &cache;
    LoadError error;
    // Find turns what LoadTexture returns into an image, and null leaves the picture empty for the
    // caller's size check to catch.
    Image* image = cache.Find(LoadTexture(context, "sheet.png", bytes.data(), static_cast<uint32_t>(bytes.size()), error));
    if (image != nullptr) {
        // The decoder fills in width and height, so the vector can be sized only after this call.
        std::unique_ptr<uint8_t[]> argb = image->DecodeToArgb(0, picture.width, picture.height);
        picture.pixels.resize(size_t{picture.width} * picture.height);
        std::memcpy(picture.pixels.data(), argb.get(), picture.pixels.size() * 4);
    }
    // The pixels were copied out before this, since the image was obtained from the cache that is
    // now shut down.
    cache.Shutdown();
    return picture;
}

TEST_F(ThumbsCliTest, SheetShowsEveryThumbnailOverItsName)
{
    const std::string folder = Game("materials/walls");
    // Another test of the suite may have built this cache already. Deleting it makes the run prove
    // that a sheet builds what is missing.
    platform::DeleteRealFile(ThumbnailCacheName(folder));
    CliRun run;
    if (!Thumbs({"--sheet", output / "walls.png", folder}, run))
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "4 thumbnails on " + output / "walls.png\n");
    std::optional<ThumbnailCache> cache = LoadThumbnailCache(folder);
    ASSERT_TRUE(cache.has_value()) << "the missing cache was built";
    SheetPicture sheet = ReadSheet(output / "walls.png");
    // Four cells of 144 pixels in one row: a thumbnail at twice its size, its name below.
    ASSERT_EQ(sheet.width, 4 * 144u);
    ASSERT_GT(sheet.height, 8 + 128u + 20);
    // The thumbnails begin at x = 8, 152, 296 and 440, with 8 pixels of margin on each side of the
    // 128. Cell and record share one index, so this checks the order of the sheet too.
    for (uint32_t cell = 0; cell < 4; ++cell) {
        std::vector<uint32_t> thumbnail = RecordPixels(cache->records[cell]);
        const uint32_t left = cell * 144 + 8;
        // Steps of 9 and 7 take a sample of 15 by 19 points instead of every pixel, on odd and
        // even positions alike. Sheet offset (7, 9) must equal thumbnail pixel (3, 4) exactly, so
        // any smoothing while enlarging would fail.
        for (uint32_t y = 0; y < 128; y += 9) {
            for (uint32_t x = 0; x < 128; x += 7)
                ASSERT_EQ(sheet.At(left + x, 8 + y), thumbnail[(y / 2) * THUMBNAIL_SIDE + x / 2]) << cell;
        }
        // Counts the dark pixels below the thumbnail, judged by the blue channel alone. More than
        // 20 of them show that something is written there; the letters themselves are not read.
        uint32_t ink = 0;
        for (uint32_t y = 8 + 128; y < sheet.height; ++y) {
            for (uint32_t x = left; x < left + 128; ++x)
                ink += (sheet.At(x, y) & 0xFF) < 0x80 ? 1 : 0;
        }
        EXPECT_GT(ink, 20u) << "the name of cell " << cell;
    }
    // This point lies in the margin above and left of the first thumbnail, so it shows the paper's
    // own colour.
    EXPECT_EQ(sheet.At(2, 2), 0xFFFFFFFFu);
}

TEST_F(ThumbsCliTest, ADamagedCacheIsBuiltAgainForTheSheet)
{
    const std::string folder = Game("materials/decals");
    // The test writes into the thumbnail folder directly, perhaps before any run of the program
    // has made it.
    ASSERT_TRUE(platform::CreateFolderTree(platform::ThumbnailFolder()));
    // The cache starts well formed but names only two of the folder's four pictures, so a rebuilt
    // cache can be told from this one by its count.
    std::vector<uint8_t> damaged = WriteThumbnailCache({std::vector<ThumbnailRecord>(2), {"dirt.tga", "sign.tga"}});
    damaged[0] = 'X';
    ASSERT_TRUE(platform::WriteRealFile(ThumbnailCacheName(folder), damaged.data(), damaged.size()));
    // Confirms that one changed byte is enough for the loader to refuse the file; otherwise the
    // run below would test something else.
    EXPECT_FALSE(LoadThumbnailCache(folder).has_value());
    CliRun run;
    if (!Thumbs({"--sheet", output / "decals.png", folder}, run))
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    std::optional<ThumbnailCache> cache = LoadThumbnailCache(folder);
    ASSERT_TRUE(cache.has_value());
    EXPECT_EQ(cache->names.size(), 4u);
}

TEST_F(ThumbsCliTest, ACacheThatDoesNotNameExactlyTheFoldersPicturesIsBuiltAgainForTheSheet)
{
    output.Write("textures/a.tga", ReadBytes(Game("materials/decals/dirt.tga")));
    output.Write("textures/b.tga", ReadBytes(Game("materials/decals/sign.tga")));
    const std::string folder = output / "textures";
    std::vector<uint8_t> countTooSmall = WriteThumbnailCache({std::vector<ThumbnailRecord>(2), {"a.tga", "b.tga"}});
    // Lowers the stated count while both names stay in the file, so the cache contradicts itself.
    countTooSmall[8] = 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> cache;
    };
    const Case cases[] = {
        {"one of the two pictures", WriteThumbnailCache({std::vector<ThumbnailRecord>(1), {"a.tga"}})},
        {"a count below its names", countTooSmall},
        {"a picture no longer there",
         WriteThumbnailCache({std::vector<ThumbnailRecord>(3), {"a.tga", "b.tga", "gone.tga"}})},
    };
    ASSERT_TRUE(platform::CreateFolderTree(platform::ThumbnailFolder()));
    // Each round overwrites the good cache that the round before left behind, so every case starts
    // from its own faulty one.
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::WriteRealFile(ThumbnailCacheName(folder), c.cache.data(), c.cache.size()));
        CliRun run;
        if (!Thumbs({"--sheet", output / "sheet.png", folder}, run))
            GTEST_SKIP() << run.err;
        EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
        EXPECT_EQ(run.out, "2 thumbnails on " + output / "sheet.png\n") << c.what;
        std::optional<ThumbnailCache> cache = LoadThumbnailCache(folder);
        ASSERT_TRUE(cache.has_value()) << c.what;
        EXPECT_EQ(cache->names, (std::vector<std::string>{"a.tga", "b.tga"})) << c.what;
    }
    // A cache that names them all, in any order, is shown as it is.
    std::vector<uint8_t> current = WriteThumbnailCache({std::vector<ThumbnailRecord>(2), {"b.tga", "a.tga"}});
    ASSERT_TRUE(platform::WriteRealFile(ThumbnailCacheName(folder), current.data(), current.size()));
    CliRun run;
    ASSERT_TRUE(Thumbs({"--sheet", output / "sheet.png", folder}, run));
    EXPECT_EQ(run.status, 0) << run.err;
    // Equal bytes prove that the file was not rebuilt: a rebuild would list a.tga first, as the
    // cases above show.
    EXPECT_EQ(ReadBytes(ThumbnailCacheName(folder)), current);
}

TEST_F(ThumbsCliTest, ASheetWithoutAFileThatDoesNotDrawFails)
{
    output.Write("textures/good.tga", ReadBytes(Game("materials/decals/dirt.tga")));
    output.Write("textures/broken.vtf", Bytes("VTF\0 not really"));
    CliRun run;
    if (!Thumbs({"--sheet", output / "sheet.png", output / "textures"}, run))
        GTEST_SKIP() << run.err;
    // The sheet is still written with the pictures that could be drawn; the status alone tells a
    // script that it is incomplete.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1 thumbnails on " + output / "sheet.png\n");
    EXPECT_NE(run.err.find("cannot draw " + output / "textures/broken.vtf"), std::string::npos) << run.err;
    EXPECT_TRUE(platform::IsFile(output / "sheet.png"));
}

TEST_F(ThumbsCliTest, RefusesWhatItCannotBuild)
{
    output.Write("notes.txt", Bytes("text"));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    // Wrong arguments and unusable input paths end with 2. Only the last case, whose input is good
    // but whose output folder does not exist, ends with 1.
    const Case cases[] = {
        {{}, 2, "usage: vaultpeek-cli thumbs"},
        {{Game("maps"), Game("materials")}, 2, "usage: vaultpeek-cli thumbs"},
        {{"-R", "--sheet", output / "a.png", Game("materials")}, 2, "usage: vaultpeek-cli thumbs"},
        {{"--sheet"}, 2, "usage: vaultpeek-cli thumbs"},
        {{"-x", Game("materials")}, 2, "usage: vaultpeek-cli thumbs"},
        {{output / "missing"}, 2, "no such file or folder"},
        {{output / "notes.txt"}, 2, "not a folder"},
        {{"--sheet", output / "no/such/folder/a.png", Game("materials/walls")}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        CliRun run;
        if (!Thumbs(c.arguments, run))
            GTEST_SKIP() << run.err;
        EXPECT_EQ(run.status, c.status) << c.message << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A folder of many small DXT1 textures: each thumbnail takes about a millisecond, so that
// drawing them all takes seconds.
void WriteManyTextures(const TempFolder& folder, const std::string& name, uint32_t count)
{
    // The fixed seed gives the same texture on every run.
    std::mt19937 random(3);
    // DXT1 stores each block of 4 by 4 texels in 8 bytes, or half a byte a texel: 16 * 16 blocks *
    // 8 = 2048 bytes.
    std::vector<uint8_t> level0(64 * 64 / 2);
    for (uint8_t& byte : level0)
        byte = static_cast<uint8_t>(random());
    VtfFixture fixture;
    fixture.width = 64;
    fixture.height = 64;
    fixture.format = VTF_FIXTURE_DXT1;
    fixture.payload = VtfFixturePayload(VTF_FIXTURE_DXT1, 64, 64, 1, 1, level0, 0);
    std::vector<uint8_t> file = WriteVtf(fixture);
    // All files hold the same bytes and differ only in name, from t0.vtf upwards, so the data is
    // generated once.
    for (uint32_t i = 0; i < count; ++i)
        folder.Write(name + "/t" + std::to_string(i) + ".vtf", file);
}

TEST_F(ThumbsCliTest, InterruptingDeletesTheCacheBeingWrittenAndKeepsTheFinishedOnes)
{
    // This folder has to be finished before the big one is begun. Its name sorts first, and the
    // last checks depend on that order.
    output.Write("game/a_small/one.tga", ReadBytes(Game("materials/decals/dirt.tga")));
    WriteManyTextures(output, "game/big", 2000);
    const std::string big = ThumbnailCacheName(output / "game/big");
    // The program is spawned by hand because the test needs its process id to signal it while it
    // is still drawing.
    std::vector<std::string> words = {VAULTPEEK_CLI, "thumbs", output / "game", "-R"};
    // The pointers lead into the strings of words, which must stay unchanged until the spawn, and
    // a null pointer has to end the list.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int spawned = posix_spawn(&child, VAULTPEEK_CLI, &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    // posix_spawn returns an error number instead of setting errno, so 0 is the only success.
    ASSERT_EQ(spawned, 0);
    // The big folder's cache file is made before its first texture is drawn.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!platform::IsFile(big) && std::chrono::steady_clock::now() < deadline && waitpid(child, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The program must end by its own exit. Being killed by the signal's default action would fail
    // here, as it would leave no chance to delete the partial cache.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 1)
        GTEST_SKIP() << "no OpenGL context";
    // By the shell's convention, an end through a signal is 128 plus its number, and SIGINT is 2.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_FALSE(platform::IsFile(big)) << "no partial file";
    std::optional<ThumbnailCache> finished = LoadThumbnailCache(output / "game/a_small");
    ASSERT_TRUE(finished.has_value());
    EXPECT_EQ(finished->names, std::vector<std::string>{"one.tga"});
}

} // namespace

// The Quake 2 models of Debian's assimp-testmodels are drawn through Assimp, with the skins
// beside them.
TEST_F(ThumbsCliTest, ModelsThatAssimpReadsAreDrawnInTheirThumbnails)
{
    const std::string folder = "/usr/share/assimp/models/MD2";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << "assimp-testmodels is not installed (scripts/packages.sh)";
    CliRun run;
    if (!Thumbs({folder}, run))
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "4 thumbnails, 0 failed\n");
    std::optional<ThumbnailCache> cache = LoadThumbnailCache(folder);
    // This folder is neither the sample's nor the test's, so no teardown covers it. The caches go
    // before the checks that could leave the test early; the loaded copy is already in memory.
    RemoveCachesOf(folder);
    ASSERT_TRUE(cache.has_value());
    for (const char* model : {"faerie.md2", "sydney.md2"}) {
        // The record is found by the position of its name, as names and records run in parallel
        // and the folder holds other models too.
        auto named = std::find(cache->names.begin(), cache->names.end(), model);
        ASSERT_NE(named, cache->names.end()) << model;
        std::vector<uint32_t> pixels = RecordPixels(cache->records[static_cast<size_t>(named - cache->names.begin())]);
        size_t drawn = static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(),
                                                         [](uint32_t pixel) { return !Near(pixel, BACKGROUND); }));
        // More than a twentieth of the pixels must differ from the background, so a few stray
        // pixels do not pass for a model.
        EXPECT_GT(drawn, pixels.size() / 20) << model;
    }
}

TEST_F(ThumbsCliTest, SummariesAreJsonWithJson)
{
    CliRun run;
    if (!Thumbs({Game("materials/walls"), "--json"}, run))
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    // Comparing parsed values leaves key order and spacing free, but a missing or additional key
    // still fails.
    EXPECT_EQ(nlohmann::json::parse(run.out),
              nlohmann::json::parse(R"({"thumbnails": 4, "failed": 0, "cancelled": false})"));
    ASSERT_TRUE(Thumbs({"--sheet", output / "walls.png", Game("materials/walls"), "--json"}, run));
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json sheet = nlohmann::json::parse(run.out);
    EXPECT_EQ(sheet["thumbnails"], 4);
    EXPECT_EQ(sheet["sheet"], output / "walls.png");
}
