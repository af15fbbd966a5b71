/*
 * Compares the Targa decoder with a set of pictures installed by gdk-pixbuf's test package, and
 * skips the tests when that package is absent. Files with a reference PNG must decode to exactly
 * the same pixels, files in the refused folder must give no image, and randomly modified ones may
 * do either. Each path goes through the fixture's cache and must leave no named entry behind, so
 * that one file cannot affect the next.
 */
#include "image/png.h"
#include "image/tga.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// gdk-pixbuf's installed tests (Debian's gdk-pixbuf-tests): Targa files of every type, depth
// and origin, each beside the PNG that gdk-pixbuf decodes it to, and files it refuses.
constexpr const char* GDK_PIXBUF_TEST_IMAGES[] = {
    "/usr/libexec/installed-tests/gdk-pixbuf/test-images",
    "/usr/share/installed-tests/gdk-pixbuf/test-images",
};
// Added to the full file name, so "x.tga" is paired with "x.tga.ref.png".
constexpr char REFERENCE_SUFFIX[] = ".ref.png";

std::string TestImages()
{
    // The first folder that exists is used; an empty result tells SetUp to skip.
    for (const char* folder : GDK_PIXBUF_TEST_IMAGES) {
        if (std::filesystem::is_directory(folder))
            return folder;
    }
    return {};
}

// The Targa files below a folder, sorted by path.
std::vector<std::filesystem::path> TargaFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    // A recursive iterator would throw for a missing folder, so that case gives an empty list.
    if (!std::filesystem::is_directory(folder))
        return files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".tga")
            files.push_back(entry.path());
    }
    // Directory order is unspecified, and sorting makes the runs and their failures repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

class TgaReferenceSetTest : public CacheTest {
protected:
    void SetUp() override
    {
        // The base class has to prepare the cache first. A skip in SetUp keeps the test body from
        // running, so the bodies can rely on a folder being set.
        CacheTest::SetUp();
        images = TestImages();
        if (images.empty())
            GTEST_SKIP() << "gdk-pixbuf's test images are not installed (package gdk-pixbuf-tests)";
    }

    std::string images;
};

} // namespace

TEST_F(TgaReferenceSetTest, EveryFileDecodesAsItsReferencePng)
{
    uint32_t compared = 0;
    for (const std::filesystem::path& tga : TargaFiles(std::filesystem::path(images) / "reftests")) {
        std::string reference = tga.string() + REFERENCE_SUFFIX;
        if (!std::filesystem::exists(reference))
            continue;
        SCOPED_TRACE(tga.string());
        LoadedPicture expected = LoadPicture(cache, DecodePng, reference.c_str(), ReadBytes(reference));
        ASSERT_NE(expected.image, nullptr);
        LoadedPicture loaded = LoadPicture(cache, DecodeTga, tga.c_str(), ReadBytes(tga.string()));
        ASSERT_NE(loaded.image, nullptr);
        ASSERT_EQ(loaded.decoded.width, expected.decoded.width);
        // With equal widths, equal byte counts also mean equal heights.
        ASSERT_EQ(loaded.decoded.rgba.size(), expected.decoded.rgba.size());
        ASSERT_EQ(loaded.decoded.rgba, expected.decoded.rgba);
        cache.Release(loaded.handle);
        cache.Release(expected.handle);
        ++compared;
    }
    // A loop over no files would pass, so a minimum number of compared pictures is required.
    EXPECT_GE(compared, 40u) << "the reference set has lost its Targa files";
}

TEST_F(TgaReferenceSetTest, FilesItRefusesAreRefusedAndDamagedOnesReadWithinTheirBytes)
{
    std::vector<std::filesystem::path> refused = TargaFiles(std::filesystem::path(images) / "fail");
    EXPECT_FALSE(refused.empty());
    for (const std::filesystem::path& tga : refused) {
        std::vector<uint8_t> bytes = ReadBytes(tga.string());
        EXPECT_EQ(LoadWith(DecodeTga, CacheContext(cache), tga.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())), -1) << tga;
        // A refusal must also take back any entry made under the file's name.
        EXPECT_EQ(cache.NamedCount(), 0u) << tga;
    }
    for (const std::filesystem::path& tga : TargaFiles(std::filesystem::path(images) / "randomly-modified")) {
        std::vector<uint8_t> bytes = ReadBytes(tga.string());
        // Either outcome is accepted here, as the damage may have missed what matters; a picture
        // that does load is decoded and released.
        DecodeAndRelease(cache, LoadWith(DecodeTga, CacheContext(cache), tga.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(cache.NamedCount(), 0u) << tga;
    }
}
