/*
 * Runs the sample tool to write a small game into a temporary folder, then takes textures from
 * loose files, a VPK and a ZIP through one path: the file system reads the bytes, the extension
 * picks a decoder, and the decoder puts an image into the fixture's cache. Each image is then
 * found by its handle and checked for stored format, width and a first level that decodes. The
 * tool must succeed before anything is read, since the expected table describes its output.
 */
#include "image/texture_cache.h"
#include "image/tga.h"
#include "image/tth.h"
#include "image/vtf.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/temp_folder.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using SampleTexturesTest = CacheTest;

TEST_F(SampleTexturesTest, EveryTextureOfTheSampleGameLoads)
{
    // Declared before the file system, so it is destroyed after it, on an early return from a
    // failed assertion too.
    TempFolder folder;
    std::string game = folder / "game";
    ASSERT_EQ(std::system((std::string(VAULTPEEK_SAMPLE_TOOL) + " " + game + " >/dev/null").c_str()), 0);
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    struct Case {
        const char* path;
        PixelFormat format;
        uint32_t width;
    };
    const Case cases[] = {
        {"materials/walls/brick.vtf", PF_DXT1, 64},
        {"materials/walls/stone.vtf", PF_RGB888, 32},
        {"materials/walls/plaster.vtf", PF_ARGB8888, 32},
        {"materials/walls/paint.vtf", PF_ARGB8888, 16},
        {"materials/normals/bump.vtf", PF_V8U8, 32},
        {"materials/sky/sky_hdr.vtf", PF_RGBA16F, 16},
        {"materials/models/crate.tth", PF_DXT5, 64},
        {"materials/models/plain_vtf.tth", PF_ARGB8888, 16},
        {"materials/decals/sign.tga", PF_ARGB8888, 32},
        {"materials/decals/poster.tga", PF_RGB888, 32},
        {"materials/decals/stencil.tga", PF_ARGB1555, 32},
        {"materials/decals/dirt.tga", PF_L8, 32},
        {"texture_packs/textures.vpk/materials/packed/wood.tth", PF_DXT5, 32},
        {"texture_packs/textures.vpk/materials/packed/metal.vtf", PF_DXT1, 64},
        {"texture_packs/textures.zip/materials/zipped/glass.vtf", PF_ARGB8888, 32},
        {"texture_packs/textures.zip/materials/zipped/label.tga", PF_RGB888, 16},
    };
    for (const Case& c : cases) {
        std::string path = game + "/" + c.path;
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(path, &size);
        ASSERT_TRUE(bytes) << c.path;
        // Each path in the table ends in a three-letter extension, so the last three characters
        // are enough; anything but tga and tth goes to the VTF decoder.
        std::string extension = path.substr(path.size() - 3);
        int32_t handle = extension == "tga"   ? LoadWith(DecodeTga, CacheContext(cache, &fileSystem), path.c_str(), bytes.get(), size)
                         : extension == "tth" ? LoadWith(DecodeTth, CacheContext(cache, &fileSystem), path.c_str(), bytes.get(), size)
                                              : LoadWith(DecodeVtf, CacheContext(cache, &fileSystem), path.c_str(), bytes.get(), size);
        // A refused load gives -1, for which Find returns null. Named handles start at 8, above
        // the unnamed slots 0 to 7.
        Image* image = cache.Find(handle);
        ASSERT_TRUE(image != nullptr && handle > 7) << c.path;
        EXPECT_EQ(image->format, c.format) << c.path;
        EXPECT_EQ(image->width, c.width) << c.path;
        uint32_t width = 0;
        uint32_t height = 0;
        EXPECT_TRUE(image->DecodeToArgb(0, width, height)) << c.path;
    }
    fileSystem.Shutdown();
}
