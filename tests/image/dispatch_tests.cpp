/*
 * Follows a picture from its file name to a texture handle, a material or a Targa file. The
 * fixture's tests write small pictures into a temp folder, load or export them through a file
 * system and a texture cache of their own, and compare the outcome with the cache, the recorded
 * material settings or the bytes written. Because the cache goes by name, two tests overwrite a
 * file after its first load, which tells a cached picture from a file that is read again.
 * LoadTextureIntoMaterial answers a refused picture with -1 and an unreadable file with 0, and
 * leaves the material alone in both cases.
 */
#include "config/file_type_table.h"
#include "image/image_dispatch.h"
#include "image/targa_export.h"
#include "image/texture_materials.h"
#include "image/tga.h"
#include "platform/file_writer.h"
#include "platform/message_sink.h"
#include "tests/support/loaded.h"
#include "tests/image/allocation_probe.h"
#include "tests/image/cache_test_support.h"
#include "tests/image/reader_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/bmp_writer.h"
#include "tools/fixtures/dds_writer.h"
#include "tools/fixtures/g3_image_writer.h"
#include "tools/fixtures/jpeg_writer.h"
#include "tools/fixtures/png_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/vtf_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/clipboard.h"
#include "vfs/converted_paste.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <random>

namespace {

// The writers write at any real path the test names.
platform::RealFileWriter realFiles;

// The material table as far as the dispatch uses it.
class RecordingMaterials : public TextureMaterials {
public:
    // The defaults are point sampling and wrapping, so linear filters, clamping or TEXF_NONE can
    // be seen in a test only if the code under test has set them.
    struct Stage {
        int32_t handle = 0;
        uint8_t minification = TEXF_POINT;
        uint8_t magnification = TEXF_POINT;
        uint8_t mip = TEXF_POINT;
        uint8_t u = TADDRESS_WRAP;
        uint8_t v = TADDRESS_WRAP;
    };
    struct Material {
        uint8_t shader = 255;
        Stage stage0;
    };

    // The index in records serves as the material number. SetUp takes 0 for the preview, which is
    // why a test that asks for new materials expects 1 and then 2.
    int32_t Append(uint8_t pixelShader) override
    {
        records.push_back({pixelShader, {}});
        return static_cast<int32_t>(records.size() - 1);
    }
    void SetShader(int32_t material, uint8_t pixelShader) override { records.at(material).shader = pixelShader; }
    // The stage number is ignored and the value lands in stage0. A material number that Append did
    // not hand out makes at() throw, so it cannot write outside records.
    void SetStageTexture(int32_t material, uint32_t, int32_t handle) override
    {
        records.at(material).stage0.handle = handle;
    }
    int32_t StageTexture(int32_t material, uint32_t) const override { return records.at(material).stage0.handle; }
    void SetStageFilters(int32_t material, uint32_t, uint8_t minification, uint8_t magnification,
                         uint8_t mip) override
    {
        Stage& stage = records.at(material).stage0;
        stage.minification = minification;
        stage.magnification = magnification;
        stage.mip = mip;
    }
    void SetStageAddressing(int32_t material, uint32_t, uint8_t u, uint8_t v) override
    {
        records.at(material).stage0.u = u;
        records.at(material).stage0.v = v;
    }

    std::vector<Material> records;
};

constexpr uint8_t LIT_GENERIC = 129;

// One flat colour in 24 bits: 4 x 4 pixels take 48 bytes, 16 x 4 take 192.
std::vector<uint8_t> DdsFile(uint32_t width = 4, uint32_t height = 4)
{
    return WriteDds(UncompressedDdsFixture(width, height, 24, std::vector<uint8_t>(size_t{width} * height * 3, 0x5A)));
}

// One-row pictures of the given width.
PngFixture RgbPng(uint32_t width, std::vector<uint8_t> row)
{
    PngFixture fixture;
    fixture.width = width;
    fixture.rows = {std::move(row)};
    return fixture;
}

BmpFixture Bgr24Bmp(int32_t width, std::vector<uint8_t> row)
{
    BmpFixture fixture;
    fixture.width = width;
    fixture.rows = {std::move(row)};
    return fixture;
}

TgaFixture Bgr24Tga(uint16_t width, std::vector<uint8_t> row)
{
    TgaFixture fixture;
    fixture.depth = 24;
    fixture.width = width;
    fixture.pixels = std::move(row);
    return fixture;
}

// A 4 x 4 VTF file of one level.
VtfFixture Vtf(uint32_t format, size_t payloadBytes)
{
    // payloadBytes has to suit 4 x 4 pixels of the format: 64 at four bytes each, 16 for the
    // single DXT3 block.
    VtfFixture fixture;
    fixture.format = format;
    fixture.payload.resize(payloadBytes);
    return fixture;
}

// A test with a texture cache, a file system over a temp folder and a preview material.
class DispatchTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        // Keeps the message texts so that a test can compare their exact wording. The sink
        // captures this, so TearDown has to replace it before the fixture goes away.
        platform::SetMessageSink([this](const char*, const char* text) { messages.push_back(text); });
        ASSERT_TRUE(fileSystem.Init(16, folder / "temp"));
        preview.materials = &materials;
        preview.shader = LIT_GENERIC;
        preview.materialIndex = materials.Append(LIT_GENERIC);
    }
    void TearDown() override
    {
        fileSystem.Shutdown();
        platform::SetMessageSink({});
        CacheTest::TearDown();
    }

    LoadContext Context()
    {
        LoadContext context;
        context.fileSystem = &fileSystem;
        context.textures = &cache;
        return context;
    }

    // ExportImageAsTarga through the test's file system, with the test's cache.
    bool ExportAsTarga(const std::string& source, const std::string& output)
    {
        LoadError error;
        return ExportImageAsTarga(realFiles, Context(), source, output, error);
    }

    // Declared before fileSystem and so destroyed after it, as the temp path given to Init lies in
    // this folder.
    TempFolder folder;
    FileSystem fileSystem;
    RecordingMaterials materials;
    PreviewMaterial preview;
    std::vector<std::string> messages;
};

} // namespace

TEST(DetectImageType, ExtensionFirstThenContent)
{
    std::vector<uint8_t> dds = DdsFile();
    std::vector<uint8_t> png = WritePng(RgbPng(1, {1, 2, 3}));
    std::vector<uint8_t> jpeg = WriteJpeg(JpegFixture{});
    G3ImageFixture g3Fixture;
    g3Fixture.largestLevel.resize(8);
    std::vector<uint8_t> g3 = WriteG3Image(g3Fixture);
    std::vector<uint8_t> bmp = WriteBmp(Bgr24Bmp(1, {1, 2, 3}));
    std::vector<uint8_t> tga = WriteTga(Bgr24Tga(1, {1, 2, 3}));
    std::vector<uint8_t> vtf = WriteVtf(Vtf(VTF_FIXTURE_BGRA8888, 64));
    struct Case {
        const char* extension;
        const std::vector<uint8_t>& bytes;
        ImageType type;
    };
    // Extension and content must agree: DDS bytes named .tga give IMAGE_NONE, and so do PNG bytes
    // named .bmp. Upper and lower case are equal, but the extension must match as a whole, so .xim
    // fails where .ximg passes. The .tth row expects IMAGE_TTH for the bytes of a VTF file.
    const Case cases[] = {
        {".dds", dds, IMAGE_DDS},   {".DDS", dds, IMAGE_DDS},     {".tga", dds, IMAGE_NONE},
        {".png", png, IMAGE_PNG},   {".bmp", png, IMAGE_NONE},    {".jpg", jpeg, IMAGE_JPEG},
        {".jpeg", jpeg, IMAGE_JPEG}, {".JPEG", jpeg, IMAGE_JPEG}, {".jpeg", png, IMAGE_NONE},
        {".ximg", g3, IMAGE_G3},     {".XImg", g3, IMAGE_G3},
        {".xim", g3, IMAGE_NONE},   {".bmp", bmp, IMAGE_BMP},     {".tga", tga, IMAGE_TGA},
        {".vtf", vtf, IMAGE_VTF},   {".tth", vtf, IMAGE_TTH},     {".txt", dds, IMAGE_NONE},
        {"", dds, IMAGE_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectImageType(c.extension, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.type)
            << c.extension;
    EXPECT_EQ(ImageExtensionOf("a.b/c.dds"), ".dds");
    // The last dot of the whole string counts, even one in a folder name. ReplaceExtension, tested
    // at the end, looks at the last component only.
    EXPECT_EQ(ImageExtensionOf("a.b/c"), ".b/c");
    EXPECT_EQ(ImageExtensionOf("wall"), "");
    EXPECT_TRUE(HasImageExtension("Materials\\Wall.TTH"));
    EXPECT_TRUE(HasImageExtension("photo.jpeg"));
    EXPECT_FALSE(HasImageExtension("readme.txt"));
    EXPECT_STREQ(ImageTypeName(IMAGE_G3), "Gothic 3");
}

TEST_F(DispatchTest, LoadTextureFollowsTheNameAndSharesOneImagePerName)
{
    std::vector<uint8_t> dds = DdsFile();
    uint32_t size = static_cast<uint32_t>(dds.size());
    int32_t lower = Loaded(LoadTexture, Context(), "materials/wall.dds", dds.data(), size);
    ASSERT_GT(lower, 0);
    // Upper case and backslashes lead to the same cache name, so the second call returns the first
    // handle and the count of names stays at 1.
    EXPECT_EQ(Loaded(LoadTexture, Context(), "MATERIALS\\WALL.DDS", dds.data(), size), lower);
    EXPECT_EQ(cache.NamedCount(), 1u);
    EXPECT_EQ(Loaded(LoadTexture, Context(), "materials/wall", dds.data(), size), -1) << "no extension";
    EXPECT_EQ(Loaded(LoadTexture, Context(), "wall.tga", dds.data(), size), -1) << "a DDS picture named .tga";
    EXPECT_EQ(Loaded(LoadTexture, Context(), "a.dds/wall", dds.data(), size), -1) << "the last dot counts";
}

TEST_F(DispatchTest, CachedPicturesAreNotReadAgain)
{
    std::string path = folder.Write("wall.dds", DdsFile());
    int32_t handle = Loaded(LoadTextureIntoMaterial, Context(), preview, preview.materialIndex, path.c_str());
    ASSERT_GT(handle, 0);
    EXPECT_EQ(materials.records[0].stage0.handle, handle);

    // These bytes would be refused, so getting the old handle back shows that the picture came
    // from the cache.
    folder.Write("wall.dds", Bytes("no longer a picture"));
    EXPECT_EQ(Loaded(LoadTextureIntoMaterial, Context(), preview, preview.materialIndex, path.c_str()), handle);
    // One Release is enough although the handle was returned twice. After it the name is free, and
    // the next load meets the overwritten file.
    cache.Release(handle);
    EXPECT_EQ(Loaded(LoadTextureIntoMaterial, Context(), preview, preview.materialIndex, path.c_str()), -1);
    EXPECT_EQ(materials.records[0].stage0.handle, handle) << "a refused file leaves the material as it was";
}

TEST_F(DispatchTest, UnreadableFilesGiveZeroAndLeaveTheMaterial)
{
    // Any value other than the default 0 would do: it shows whether the failed load wrote to the
    // material.
    materials.records[0].stage0.handle = 77;
    std::string missing = folder / "missing.dds";
    EXPECT_EQ(Loaded(LoadTextureIntoMaterial, Context(), preview, preview.materialIndex, missing.c_str()), 0);
    EXPECT_EQ(materials.records[0].stage0.handle, 77);
}

TEST_F(DispatchTest, PreviewUploadsAndSmoothsPicturesButPointSamplesTheChecker)
{
    // With a limit of 8 the 16 x 4 picture is too wide, though its height would fit. The result of
    // 8 x 2 shows that the proportions are kept.
    cache.Renderer().maxTextureWidth = 8;
    cache.Renderer().maxTextureHeight = 8;
    std::string big = folder.Write("big.dds", DdsFile(16, 4));
    // With true as the last argument the preview material is reused and the picture becomes a
    // device texture. With false, as in the next test, a material is added and the picture stays
    // in memory at full size.
    EXPECT_EQ(Loaded(LoadPreviewTexture, Context(), preview, big.c_str(), true), preview.materialIndex);
    // Read again after the second load below. The reference stays valid because the preview
    // appends no material; a growing records could move its elements.
    const RecordingMaterials::Material& material = materials.records[0];
    EXPECT_EQ(material.shader, LIT_GENERIC);
    Image* image = cache.Find(material.stage0.handle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->storage, STORAGE_TEXTURE);
    EXPECT_EQ(image->width, 8u) << "too wide for the device: both sides halved once";
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(material.stage0.minification, TEXF_LINEAR);
    EXPECT_EQ(material.stage0.magnification, TEXF_LINEAR);
    EXPECT_EQ(material.stage0.mip, TEXF_NONE);
    EXPECT_EQ(material.stage0.u, TADDRESS_CLAMP);
    EXPECT_EQ(material.stage0.v, TADDRESS_CLAMP);

    // A refused VTF format stands in the checker texture.
    std::string refused = folder.Write("refused.vtf", WriteVtf(Vtf(VTF_FIXTURE_DXT3, 16)));
    // The call still returns the preview material, now with handle 0 for the checker. The filters
    // and addressing must also go back from linear and clamp, so settings left over from big.dds
    // would be caught.
    EXPECT_EQ(Loaded(LoadPreviewTexture, Context(), preview, refused.c_str(), true), preview.materialIndex);
    EXPECT_EQ(material.stage0.handle, 0);
    EXPECT_EQ(messages, std::vector<std::string>{"VTF Texture Format '14' Is Unsupported!"});
    EXPECT_EQ(material.stage0.minification, TEXF_POINT);
    EXPECT_EQ(material.stage0.mip, TEXF_NONE);
    EXPECT_EQ(material.stage0.u, TADDRESS_WRAP);
}

TEST_F(DispatchTest, SaveTextureLoadsIntoANewMaterialAtFullSize)
{
    // Set to show that the limit does not apply here: the picture keeps its width of 16.
    cache.Renderer().maxTextureWidth = 8;
    std::string big = folder.Write("big.dds", DdsFile(16, 4));
    int32_t material = Loaded(LoadPreviewTexture, Context(), preview, big.c_str(), false);
    ASSERT_EQ(material, 1);
    Image* image = cache.Find(materials.StageTexture(material, 0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->storage, STORAGE_MEMORY);
    EXPECT_EQ(image->width, 16u);

    std::string text = folder.Write("notes.txt", Bytes("text"));
    material = Loaded(LoadPreviewTexture, Context(), preview, text.c_str(), false);
    ASSERT_EQ(material, 2);
    EXPECT_EQ(materials.StageTexture(material, 0), 0) << "a new material starts with the checker texture";
    // Without a material table there is nowhere to put the picture, so even a readable file gives
    // -1.
    preview.materials = nullptr;
    EXPECT_EQ(Loaded(LoadPreviewTexture, Context(), preview, big.c_str(), false), -1);
}

TEST_F(DispatchTest, ExportWritesEveryReadableTypeAsTarga)
{
    std::vector<uint8_t> bgr = {10, 20, 30, 40, 50, 60};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The same two pixels in four formats. The PNG row lists red first and the others blue first,
    // so one expected output serves them all.
    const Case cases[] = {
        {"a.dds", WriteDds(UncompressedDdsFixture(2, 1, 24, bgr))},
        {"a.bmp", WriteBmp(Bgr24Bmp(2, bgr))},
        {"a.png", WritePng(RgbPng(2, {30, 20, 10, 60, 50, 40}))},
        {"a.tga", WriteTga(Bgr24Tga(2, bgr))},
    };
    for (const Case& c : cases) {
        std::string source = folder.Write(c.name, c.bytes);
        std::string output = folder / (std::string(c.name) + ".tga");
        ASSERT_TRUE(ExportAsTarga(source, output)) << c.name;
        std::vector<uint8_t> written = ReadBytes(output);
        // An 18-byte header and two pixels of four bytes make 26. Header byte 2 is the image type,
        // 2 for uncompressed true colour, and byte 16 the bits per pixel.
        ASSERT_EQ(written.size(), 18u + 8) << c.name;
        EXPECT_EQ(written[2], 2);
        EXPECT_EQ(written[16], 32);
        EXPECT_EQ(std::vector<uint8_t>(written.begin() + 18, written.end()),
                  (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}))
            << c.name;
        EXPECT_EQ(cache.NamedCount(), 0u) << "the exported picture does not stay cached";
    }
}

TEST_F(DispatchTest, ExportKeepsTheTransparentTexelsOfDxt1)
{
    // End points blue < red: the three-colour rule, texel 3 of each row transparent black.
    DdsFixture fixture;
    // The end points are little-endian, 0x001F for blue and 0xF800 for red, followed by one index
    // byte per row. 0xE4 is 11 10 01 00 in binary and is read from the low bits up, so the texels
    // of a row take entries 0, 1, 2 and 3.
    fixture.pixels = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    std::string source = folder.Write("leaves.dds", WriteDds(fixture));
    ASSERT_TRUE(ExportAsTarga(source, folder / "leaves.tga"));
    std::vector<uint8_t> written = ReadBytes(folder / "leaves.tga");
    ASSERT_EQ(written.size(), 18u + 64);
    // Blue, red, their mean and the transparent texel, each as blue, green, red, alpha. The mean
    // of 255 and 0 is expected as 127.
    const std::vector<uint8_t> row = {255, 0, 0, 255, 0, 0, 255, 255, 127, 0, 127, 255, 0, 0, 0, 0};
    for (size_t at = 18; at < written.size(); at += row.size())
        EXPECT_EQ(std::vector<uint8_t>(written.begin() + at, written.begin() + at + row.size()), row) << at;
}

TEST_F(DispatchTest, ExportHoldsAtMostOneDecodedCopyOfAPicture)
{
    constexpr uint32_t SIDE = 1024;
    // This is 4,194,304 bytes, the threshold of the probe. The DXT1 data takes 524,288 bytes and
    // the TGA pixels 3,145,728, so reading those files whole stays below it, while a copy decoded
    // to 32 bits is counted.
    constexpr size_t DECODED_BYTES = size_t{SIDE} * SIDE * 4;
    PngFixture png;
    png.width = SIDE;
    png.height = SIDE;
    png.colourType = PNG_FIXTURE_RGBA;
    png.rows.assign(SIDE, Pattern(size_t{SIDE} * 4));
    DdsFixture dxt1;
    dxt1.width = SIDE;
    dxt1.height = SIDE;
    dxt1.pixels = Pattern(size_t{SIDE} * SIDE / 2);
    TgaFixture tga = Bgr24Tga(SIDE, Pattern(size_t{SIDE} * 3));
    tga.height = SIDE;
    tga.pixels = Pattern(size_t{SIDE} * SIDE * 3);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t decodedCopies; // the picture itself, where its reader decodes it to 32 bits
    };
    const Case cases[] = {
        {"big.png", WritePng(png), 1},
        {"big.dds", WriteDds(dxt1), 0},
        {"big.tga", WriteTga(tga), 0},
    };
    for (const Case& c : cases) {
        std::string source = folder.Write(c.name, c.bytes);
        LargeAllocationProbe probe(DECODED_BYTES);
        ASSERT_TRUE(ExportAsTarga(source, folder / "big.tga.tga")) << c.name;
        EXPECT_EQ(probe.Count(), c.decodedCopies) << c.name << ": the file is written from the picture itself";
    }
}

TEST_F(DispatchTest, APngOutsidePackFilesIsExportedWithoutItsFileHeldWhole)
{
    // Rows that deflate little, so that the file is nearly as large as the picture.
    constexpr uint32_t SIDE = 512;
    PngFixture png;
    png.width = SIDE;
    png.height = SIDE;
    png.colourType = PNG_FIXTURE_RGB;
    std::mt19937 random(5);
    for (uint32_t y = 0; y < SIDE; ++y) {
        std::vector<uint8_t> row(size_t{SIDE} * 3);
        for (uint8_t& byte : row)
            byte = static_cast<uint8_t>(random());
        png.rows.push_back(std::move(row));
    }
    const std::vector<uint8_t> file = WritePng(png);
    folder.Write("big.png", file);
    ZipWriter zip;
    zip.AddFile("big.png", file, ZipMethod::Stored);
    folder.Write("pictures.zip", zip.Bytes());
    const std::string output = folder / "big.tga";
    {
        // The threshold is the size of the file, so a buffer holding the file whole would be
        // counted beside the decoded picture and bring the result to 2.
        LargeAllocationProbe probe(file.size());
        ASSERT_TRUE(ExportAsTarga(folder / "big.png", output));
        EXPECT_EQ(probe.Count(), 1u) << "the picture alone, no buffer of the file";
    }
    // Has to be read now, as the second export writes to the same output path.
    const std::vector<uint8_t> fromFile = ReadBytes(output);
    // A member is read whole, and gives the same picture.
    ASSERT_TRUE(ExportAsTarga(folder / "pictures.zip/big.png", output));
    EXPECT_EQ(ReadBytes(output), fromFile);
}

TEST_F(DispatchTest, PicturesWithoutAlphaExportAsOpaqueTargaFiles)
{
    JpegFixture colour;
    colour.blockSamples = {200, 100, 50};
    JpegFixture grey;
    grey.components = 1;
    grey.adobeMarker = false;
    // The row holds the palette indexes 1 and 0. The top byte of both palette entries is 0, so a
    // reader that took it for alpha would fail the check below.
    BmpFixture palette8 = Bgr24Bmp(2, {1, 0});
    palette8.bitsPerPixel = 8;
    palette8.palette = {0x00102030, 0x00405060};
    BmpFixture palette4 = palette8;
    palette4.bitsPerPixel = 4;
    // Two indexes share a byte, the high half first, so 0x10 means 1 and then 0: the same picture
    // as palette8.
    palette4.rows = {{0x10}};
    BmpFixture plain32 = Bgr24Bmp(1, {1, 2, 3, 0});
    plain32.bitsPerPixel = 32;
    PngFixture palettePng = RgbPng(1, {0});
    palettePng.colourType = PNG_FIXTURE_PALETTE;
    palettePng.palette = {{9, 8, 7}};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"colour.jpg", WriteJpeg(colour)},  {"grey.jpeg", WriteJpeg(grey)}, {"palette8.bmp", WriteBmp(palette8)},
        {"palette4.bmp", WriteBmp(palette4)}, {"plain32.bmp", WriteBmp(plain32)}, {"palette.png", WritePng(palettePng)},
    };
    for (const Case& c : cases) {
        std::string source = folder.Write(c.name, c.bytes);
        std::string output = folder / (std::string(c.name) + ".tga");
        ASSERT_TRUE(ExportAsTarga(source, output)) << c.name;
        std::vector<uint8_t> written = ReadBytes(output);
        ASSERT_GT(written.size(), 18u) << c.name;
        // Alpha is the last byte of a pixel, so the first one sits at 18 + 3 = 21, the next at 25.
        // The size check before it keeps a bare header from passing without a single comparison.
        for (size_t alpha = 18 + 3; alpha < written.size(); alpha += 4)
            ASSERT_EQ(written[alpha], 255) << c.name << ", byte " << alpha;
    }
}

TEST_F(DispatchTest, ExportRereadsTheFileAndWritesNothingForRefusedPictures)
{
    std::string source = folder.Write("wall.dds", DdsFile());
    // Puts the 4 x 4 picture into the cache under the source path. The DdsFile() temporaries live
    // until the full expression ends, so the pointer holds during the call.
    ASSERT_GT(Loaded(LoadTexture, Context(), source.c_str(), DdsFile().data(), static_cast<uint32_t>(DdsFile().size())), 0);
    // A 1 x 1 picture exports to 22 bytes, whereas the cached 4 x 4 one would give 82.
    folder.Write("wall.dds", WriteDds(UncompressedDdsFixture(1, 1, 32, {1, 2, 3, 4})));
    ASSERT_TRUE(ExportAsTarga(source, folder / "wall.tga"));
    EXPECT_EQ(ReadBytes(folder / "wall.tga").size(), 18u + 4) << "the cached 4 x 4 picture was dropped first";

    std::string refused = folder.Write("refused.vtf", WriteVtf(Vtf(VTF_FIXTURE_DXT3, 16)));
    std::string text = folder.Write("notes.txt", Bytes("text"));
    for (const std::string& path : {refused, text, folder / "missing.dds"}) {
        EXPECT_FALSE(ExportAsTarga(path, folder / "out.tga")) << path;
        // Checking the result alone would miss an empty or partial file left behind.
        EXPECT_FALSE(std::filesystem::exists(folder / "out.tga")) << path;
    }
}

TEST_F(DispatchTest, PasteConvertedRecreatesFoldersAndStaysInsideTheTarget)
{
    folder.Write("src/tex/wall.dds", DdsFile());
    folder.Write("src/tex/deep/floor.dds", DdsFile());
    folder.Write("src/readme.txt", Bytes("text"));
    folder.Write("src/broken.dds", Bytes("DDS broken"));
    Clipboard clipboard(fileSystem);
    clipboard.CopyFolderTree(folder / "src");
    // Seen from src, this name leads up to escape.dds in the folder above. The picture is
    // converted, but its output loses the parent step and lands in the target, and madeSafe
    // reports the name as it came in.
    clipboard.AddFile("..\\escape.dds", "");
    folder.Write("escape.dds", DdsFile());
    std::string target = folder / "out";
    PasteResult result = PasteConverted(clipboard, target, TargaConversion(Context()), nullptr);
    // These are wall.dds, floor.dds and escape.dds. The text file appears in neither count.
    EXPECT_EQ(result.copied, 3u);
    EXPECT_EQ(result.failed, 1u) << "broken.dds";
    EXPECT_TRUE(std::filesystem::exists(target + "/escape.tga")) << "written inside the target";
    EXPECT_TRUE(std::filesystem::exists(target + "/tex/wall.tga"));
    EXPECT_TRUE(std::filesystem::exists(target + "/tex/deep/floor.tga"));
    EXPECT_FALSE(std::filesystem::exists(target + "/readme.tga"));
    EXPECT_FALSE(std::filesystem::exists(target + "/broken.tga"));
    EXPECT_FALSE(std::filesystem::exists(folder / "escape.tga"));
    EXPECT_EQ(result.madeSafe, std::vector<std::string>{"..\\escape.dds"});
}

TEST(DetectImageType, TheProgramsTableRegistersEveryImageExtensionAsAnImage)
{
    FileTypeTable table;
    // Loads the table from the source tree, so an extension that HasImageExtension knows but the
    // XML lacks, or registers as another kind, fails here.
    ASSERT_TRUE(table.Load(std::string(VAULTPEEK_SOURCE_DIR) + "/data/Vaultpeek.xml"));
    for (const char* name : {"a.bmp", "a.dds", "a.jpg", "a.jpeg", "a.png", "a.tga", "a.tth", "a.vtf", "a.ximg"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(HasImageExtension(name));
        const FileType* type = table.Find(name);
        ASSERT_NE(type, nullptr);
        ASSERT_GE(type->FileRegistration(), 0);
        EXPECT_EQ(type->registrations[type->FileRegistration()].kind, FILE_KIND_IMAGE);
    }
}

TEST(ReplaceExtension, TheLastDotOfTheLastComponent)
{
    EXPECT_EQ(ReplaceExtension("tex\\wall.vtf", ".tga"), "tex\\wall.tga");
    EXPECT_EQ(ReplaceExtension("a.b\\c.d.dds", ".tga"), "a.b\\c.d.tga");
    // A dot in a folder name is no extension, so .tga is appended. Slash and backslash both end a
    // folder name.
    EXPECT_EQ(ReplaceExtension("a.b/c", ".tga"), "a.b/c.tga");
    EXPECT_EQ(ReplaceExtension("wall", ".tga"), "wall.tga");
}
