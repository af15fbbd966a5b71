/*
 * Checks that a picture which cannot be read is turned down with the right result and a reason
 * that names the cause. One table of damaged or foreign files is run twice: through DecodeTexture
 * with no texture cache in the context, and through LoadTexture with one, where the result shows
 * as a handle. The reasons are compared by their beginning only. The last test converts a Targa
 * file without a cache and checks both the written bytes and the reason for a damaged source.
 */
#include "image/image_dispatch.h"
#include "image/targa_export.h"
#include "image/texture_cache.h"
#include "platform/file_writer.h"
#include "tests/image/cache_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/bmp_writer.h"
#include "tools/fixtures/dds_writer.h"
#include "tools/fixtures/g3_image_writer.h"
#include "tools/fixtures/jpeg_writer.h"
#include "tools/fixtures/png_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vtf_writer.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The writers write at any real path the test names.
platform::RealFileWriter realFiles;

// A damaged or foreign file for one reader and how its refusal must begin.
struct RefusalCase {
    const char* name; // its extension picks the reader
    std::vector<uint8_t> bytes;
    // Refused becomes handle -1 when the file is loaded through the cache, Checker becomes handle
    // 0.
    Decoded result;
    const char* reason;
};

// Works on its own copy, as does DamagedIdat, so the caller's bytes stay whole.
std::vector<uint8_t> CutInHalf(std::vector<uint8_t> bytes)
{
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// The IDAT chunk with a CRC that does not match its data.
std::vector<uint8_t> DamagedIdat(std::vector<uint8_t> png)
{
    const std::string type = "IDAT";
    // The PNG must contain an IDAT chunk: the result is used without a check for the end.
    auto at = std::search(png.begin(), png.end(), type.begin(), type.end());
    // A chunk is a four-byte length, high byte first, then the type, the data and the CRC. The
    // iterator stands on the type, so the length lies at -4 to -1.
    uint32_t length = uint32_t{at[-4]} << 24 | uint32_t{at[-3]} << 16 | uint32_t{at[-2]} << 8 | at[-1];
    // Skips the type and the data to reach the first CRC byte, at[16] for 12 bytes of data. The
    // data stays intact, so only the checksum can be the cause of the refusal.
    at[4 + length] ^= 0xFF;
    return png;
}

std::vector<RefusalCase> RefusalCases()
{
    TgaFixture rowsMissing;
    rowsMissing.width = 4;
    rowsMissing.height = 4;
    // Sixteen bytes, one for each of the 4 x 4 pixels, which is less than the reader needs for
    // them.
    rowsMissing.pixels.assign(4 * 4, 7);
    TgaFixture typeTwelve;
    typeTwelve.imageType = 12;
    // Type 1 is colour-mapped, but no map is set, so the index 0 in the pixels has nothing to
    // refer to.
    TgaFixture mappedWithoutMap;
    mappedWithoutMap.imageType = 1;
    mappedWithoutMap.depth = 8;
    mappedWithoutMap.pixels = {0};
    BmpFixture oneBit;
    oneBit.bitsPerPixel = 1;
    oneBit.rows = {{0}};
    oneBit.palette = {0, 0xFFFFFF};
    DdsFixture dx10;
    dx10.fourCc = "DX10";
    dx10.pixels.assign(8, 0);
    PngFixture png;
    png.rows = {{1, 2, 3}};
    VtfFixture dxt3;
    dxt3.format = VTF_FIXTURE_DXT3;
    dxt3.payload.assign(16, 0);
    // WriteTth returns more than one part and only its tth part goes into the table, so no
    // companion file is ever written beside it.
    TthFixture tth;
    tth.payload.assign(4 * 4 * 4, 0);
    G3ImageFixture argb;
    argb.fourCc = "ARGB";
    argb.largestLevel.assign(64, 0);
    // The expected texts quote values from the files themselves, such as the size 4 x 4 or the
    // length of 3 bytes, so a fixture and its reason have to be changed together.
    return {
        {"box.tga", WriteTga(typeTwelve), Decoded::Refused, "Targa image type 12 is not read"},
        {"mapped.tga", WriteTga(mappedWithoutMap), Decoded::Refused, "colour-mapped Targa without a colour map"},
        {"rows.tga", WriteTga(rowsMissing), Decoded::Refused, "Targa: the file is too short for its 4 x 4 pixels"},
        {"mono.bmp", WriteBmp(oneBit), Decoded::Refused, "BMP pictures of 1 bits with compression 0 are not read"},
        {"new.dds", WriteDds(dx10), Decoded::Refused, "DDS pixel format \"DX10\" is not read"},
        {"crc.png", DamagedIdat(WritePng(png)), Decoded::Refused, "PNG: CRC error in chunk IDAT"},
        {"notes.png", {'t', 'e', 'x', 't'}, Decoded::Refused, "PNG: the file does not start with the PNG signature"},
        {"cut.jpg", CutInHalf(WriteJpeg(JpegFixture{})), Decoded::Refused, "JPEG: Premature end"},
        {"wall.vtf", WriteVtf(dxt3), Decoded::Checker, "VTF pixel format 14 is not read"},
        {"wall.tth", WriteTth(tth).tth, Decoded::Checker, "no .ttz companion beside"},
        {"wall.ximg", WriteG3Image(argb), Decoded::Refused, "Gothic 3 images in \"ARGB\" are not read"},
        {"wall.mip", {1, 2, 3}, Decoded::Refused, "miptex: 3 bytes hold no 40-byte header"},
        {"troo.dpic", {1, 2, 3}, Decoded::Refused, "Doom picture: 3 bytes hold no 8-byte header"},
        {"floor.flat", {1, 2, 3}, Decoded::Refused, "Doom flat: 3 bytes, not the 4096 of 64 x 64 pixels"},
        {"wall.pcx", {1, 2, 3}, Decoded::Refused, "\".pcx\" names no picture type"},
    };
}

class RefusalReasonTest : public CacheTest {
protected:
    RefusalReasonTest() { fileSystem.Init(16, folder / "temp"); }

    // Declared before the file system, so it is destroyed after it; the file system is given a
    // path inside this folder.
    TempFolder folder;
    FileSystem fileSystem;
};

TEST_F(RefusalReasonTest, EveryReaderSaysWhyItRefusesAFileWithoutACache)
{
    // The textures member is left unset, so the readers have to decode and explain themselves with
    // no cache to store into.
    LoadContext context;
    context.fileSystem = &fileSystem;
    for (const RefusalCase& c : RefusalCases()) {
        std::string path = folder.Write(c.name, c.bytes);
        // A new Image and LoadError for every case, so that neither a format nor a reason can
        // carry over from the file before.
        Image image(path.c_str());
        LoadError error;
        Decoded result = DecodeTexture(context, path.c_str(), c.bytes.data(), static_cast<uint32_t>(c.bytes.size()),
                                       image, error);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_TRUE(error.Failed()) << c.name;
        EXPECT_TRUE(error.text.starts_with(c.reason)) << c.name << ": " << error.text;
        EXPECT_EQ(image.format, PF_NONE) << c.name << ": a refused picture leaves the Image empty";
    }
}

TEST_F(RefusalReasonTest, TheReadersKeepTheirResultsBesideTheReason)
{
    LoadContext context;
    context.fileSystem = &fileSystem;
    context.textures = &cache;
    for (const RefusalCase& c : RefusalCases()) {
        std::string path = folder.Write(c.name, c.bytes);
        LoadError error;
        int32_t handle = LoadTexture(context, path.c_str(), c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), error);
        // The checker texture counts as 0 and a refusal as -1; neither may leave a named slot, as
        // the count below confirms.
        EXPECT_EQ(handle, c.result == Decoded::Checker ? 0 : -1) << c.name;
        EXPECT_TRUE(error.text.starts_with(c.reason)) << c.name << ": " << error.text;
        EXPECT_EQ(cache.NamedCount(), 0u) << c.name;
    }
    TgaFixture fixture;
    fixture.pixels = {1, 2, 3, 4};
    std::vector<uint8_t> bytes = WriteTga(fixture);
    std::string good = folder.Write("box.tga", bytes);
    // Starts empty, so the check below shows that a successful load writes no reason into it.
    LoadError error;
    ASSERT_GT(LoadTexture(context, good.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), error), 0);
    EXPECT_FALSE(error.Failed()) << "a load that succeeds has no refusal";
}

TEST(TargaExport, ConvertsWithoutATextureCache)
{
    TempFolder folder;
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    LoadContext context;
    context.fileSystem = &fileSystem;
    TgaFixture fixture;
    fixture.pixels = {10, 20, 30, 40};
    std::string source = folder.Write("a.tga", WriteTga(fixture));
    LoadError error;
    ASSERT_TRUE(ExportImageAsTarga(realFiles, context, source, folder / "out.tga", error)) << error.text;
    std::vector<uint8_t> written = ReadBytes(folder / "out.tga");
    // An 18-byte header and one pixel of 4 bytes, with nothing behind them. The pixel bytes must
    // come back in the order in which the source stored them.
    ASSERT_EQ(written.size(), 18u + 4);
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 18, written.end()), (std::vector<uint8_t>{10, 20, 30, 40}));

    std::string damaged = folder.Write("b.tga", {1, 2, 3});
    // A separate error object, so the text can only come from the failed export.
    LoadError damagedError;
    EXPECT_FALSE(ExportImageAsTarga(realFiles, context, damaged, folder / "b_out.tga", damagedError));
    EXPECT_TRUE(damagedError.text.starts_with("Targa: the file is shorter than the 18-byte header"));
}

} // namespace
