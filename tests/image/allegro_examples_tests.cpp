/*
 * Decodes four files of one picture with the DDS and Targa readers and compares each result with
 * Pillow's reading of the same file. Each case names a file and its decoder; LoadPicture sends the
 * bytes through the cache and gives back the handle, the Image and the decoded RGBA bytes.
 */
#include "image/dds.h"
#include "image/tga.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/independent_tools.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Allegro's example data (Debian's allegro5-doc): one picture as DXT1 (with transparent
// texels), DXT3 and DXT5 textures and as a run-length Targa file.
constexpr char ALLEGRO_DATA[] = "/usr/share/doc/allegro5-doc/examples/data/";

class AllegroExamplesTest : public CacheTest {};

} // namespace

TEST_F(AllegroExamplesTest, EveryDdsAndTargaPictureDecodesAsPillowDecodesIt)
{
    if (!HavePillow())
        GTEST_SKIP() << "Python's Pillow is not installed";
    // One file stands for the whole package: if it is there, a missing other file fails the test
    // instead of skipping it.
    if (!std::filesystem::exists(std::string(ALLEGRO_DATA) + "mysha_dxt1.dds"))
        GTEST_SKIP() << "Allegro's example data is not installed (package allegro5-doc)";
    struct Case {
        const char* name;
        ImageDecoder decode;
    };
    const Case cases[] = {
        {"mysha_dxt1.dds", DecodeDds},
        {"mysha_dxt3.dds", DecodeDds},
        {"mysha_dxt5.dds", DecodeDds},
        {"mysha.tga", DecodeTga},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = std::string(ALLEGRO_DATA) + c.name;
        RawPicture expected;
        ASSERT_TRUE(PillowRead(path, expected));
        LoadedPicture loaded = LoadPicture(cache, c.decode, c.name, ReadBytes(path));
        ASSERT_NE(loaded.image, nullptr);
        EXPECT_EQ(loaded.decoded.width, expected.width);
        EXPECT_EQ(loaded.decoded.height, expected.height);
        // No tolerance is allowed, not even for the interpolated colours of the DXT files.
        EXPECT_EQ(loaded.decoded.rgba, expected.rgba);
        cache.Release(loaded.handle);
    }
}
