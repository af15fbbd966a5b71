/*
 * Draws thumbnails through a started render view and checks their pixels, the state the drawing
 * leaves behind, and the cache files built from them. The fixture starts the file system, the view
 * and the preview material in that order; its paint helpers decode a file, hand the picture to a
 * ViewThumbnailPainter and return the record. The painter works with the view's own camera, device
 * and texture cache, so several tests check that these are afterwards as they were before. Model
 * thumbnails show a cube built in memory instead of one read from a file.
 */
#include "scene_stores.h"

#include "image/image_dispatch.h"
#include "image/texture_cache.h"
#include "render/preview_material.h"
#include "render/render_view.h"
#include "render/thumbnail_render.h"
#include "tests/support/temp_folder.h"
#include "image/thumbnail_cache_file.h"
#include "image/thumbnail_cache_name.h"
#include "platform/real_file.h"
#include "tools/fixtures/gradient_pictures.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t BACKGROUND = 0xFFCECECE;
constexpr uint32_t PICTURE = 0xFFD26428;

// A Targa file of one colour.
std::vector<uint8_t> SolidTga(uint16_t width, uint16_t height, uint32_t argb)
{
    TgaFixture fixture;
    fixture.width = width;
    fixture.height = height;
    // Targa keeps blue first, so the bytes go in from the lowest up: 0xFFD26428 becomes 28 64 D2
    // FF. Widening the width first makes the product unsigned 32-bit; two large 16-bit sides
    // multiplied as int could overflow.
    for (uint32_t i = 0; i < uint32_t{width} * height; ++i)
        fixture.pixels.insert(fixture.pixels.end(), {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                                                     static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 24)});
    return WriteTga(fixture);
}

// The thumbnail of wide.tga, twice as wide as high: the middle half of the rows is the
// picture, the rows above and below the thumbnail's background.
void ExpectFittedWidePicture(const ThumbnailRecord& record)
{
    // Rows 4 and 60 lie in the bands above and below. Rows 20 and 32 lie in the picture and are
    // read near its left edge, at column 2, and near its right edge, at column 61, so a picture
    // that is too narrow fails as well.
    std::array<uint32_t, THUMBNAIL_PIXELS> pixels = ThumbnailPixels(record);
    EXPECT_EQ(pixels[4 * THUMBNAIL_SIDE + 32], BACKGROUND);
    EXPECT_EQ(pixels[60 * THUMBNAIL_SIDE + 32], BACKGROUND);
    EXPECT_TRUE(ColourNear(pixels[32 * THUMBNAIL_SIDE + 2], PICTURE));
    EXPECT_TRUE(ColourNear(pixels[20 * THUMBNAIL_SIDE + 61], PICTURE));
}

// A set with one index means that the whole thumbnail has one colour: no background is left and
// nothing else was drawn over it.
std::set<uint8_t> IndicesUsed(const ThumbnailRecord& record)
{
    return std::set<uint8_t>(std::begin(record.indices), std::end(record.indices));
}

// A started view with the browser's preview material on the full-view quad, and a folder of
// pictures read through the file system.
class ThumbnailRenderTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so it has to be asked for
        // here, before anything needs the device.
        if (IsSkipped())
            return;
        ASSERT_TRUE(fileSystem.Init(16, folder / "temp"));
        ASSERT_TRUE(view.Start());
        // The material is created in the renderer of the view, so the view must have started
        // first.
        preview = CreatePreviewMaterial(*view.Renderer());
        folder.Write("square.tga", SolidTga(32, 32, PICTURE));
        folder.Write("wide.tga", SolidTga(64, 32, PICTURE));
        folder.Write("notes.tga", Bytes("not a picture"));
    }

    // GoogleTest calls this after a skipped or failed SetUp too, so both shutdowns can meet an
    // object that was never started. The view goes first, in the reverse order of SetUp.
    void TearDown() override
    {
        view.Shutdown();
        fileSystem.Shutdown();
    }

    // A white cube of 40 units around the origin as the model; its index.
    int32_t LoadCube()
    {
        RendererStores& stores = *view.Renderer();
        // Emptying both stores means that repeated calls leave a single cube. Materials are not
        // emptied: each call appends one, and its index goes into the mesh range below.
        stores.models.Clear();
        stores.meshes.Clear();
        int32_t material = stores.materials.Append(stores.shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE));
        stores.materials.SetStageTexture(material, 0, SolidTexture(stores.textures, "white", 0xFFFFFFFF));
        const MeshRange range = {material, 0, 12};
        int32_t mesh = stores.meshes.Allocate();
        // A half side of 20 around the origin gives the cube of 40 units; its 12 triangles are one
        // range with one material.
        if (!BuildMesh(*stores.meshes.Get(mesh), stores.shaders.Find("vs20_LitGeneric", SHADER_VERTEX_BASE),
                       CubeVertices({0.0f, 0.0f, 0.0f}, 20.0f), CubeIndices(), std::span(&range, 1)))
            return -1;
        int32_t model = stores.models.Claim();
        stores.models.Get(model)->Init("cube.mdl", 1, 1, -1);
        stores.models.Get(model)->AddMesh(0, mesh);
        // The claimed index is used while the model gets its name and mesh, and the counter is
        // raised by hand once that is done.
        ++stores.models.nextIndex;
        return model;
    }

    // Draws the picture of the file as it is kept for a drawing of that side.
    ThumbnailRecord PaintKept(const std::string& name, uint32_t side)
    {
        // Only the texture cache is set here, as the picture and its companion are read with
        // ReadBytes and handed over decoded. A side of 0 stands for the whole picture, kept at its
        // full size.
        LoadContext images;
        images.textures = &view.Renderer()->textures;
        ViewThumbnailPainter painter(view, images, preview, {});
        const std::string path = folder / name;
        std::vector<uint8_t> bytes = ReadBytes(path);
        std::filesystem::path companionPath = path;
        companionPath.replace_extension(".ttz");
        // Without a .ttz file beside the picture the companion stays empty, which the reader below
        // reports as not found.
        std::vector<uint8_t> companion =
            std::filesystem::exists(companionPath) ? ReadBytes(companionPath) : std::vector<uint8_t>();
        // The companion is captured by reference, so this reader must not be called after the
        // function returns. For an empty companion it allocates an array of length zero, which C++
        // allows.
        auto readCompanion = [&companion](const char*) {
            TthCompanion read;
            read.found = !companion.empty();
            read.size = static_cast<uint32_t>(companion.size());
            read.bytes.reset(new uint8_t[read.size]);
            std::copy(companion.begin(), companion.end(), read.bytes.get());
            return read;
        };
        ThumbnailPicture picture =
            DecodeThumbnailPicture(path.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), readCompanion, side);
        ThumbnailRecord record;
        LoadError error;
        EXPECT_TRUE(painter.PaintPicture(path, picture, record, error)) << name << ": " << error.text;
        return record;
    }

    // Paints through the same painter type as PaintKept, but with a model loader and without a
    // companion reader. The painter's answer must equal expected; for a refused file the record
    // comes back as the painter left it.
    ThumbnailRecord Paint(const std::string& name, ThumbnailSource source, bool expected = true)
    {
        LoadContext images;
        images.fileSystem = &fileSystem;
        images.textures = &view.Renderer()->textures;
        // The loader ignores the path it is given and builds the cube, so a model name such as
        // cube.mdl needs no file in the folder.
        ViewThumbnailPainter painter(view, images, preview, [this](const std::string&, LoadError&) { return LoadCube(); });
        ThumbnailRecord record;
        LoadError error;
        const std::string path = folder / name;
        if (source == ThumbnailSource::Model) {
            EXPECT_EQ(painter.PaintModel(path, record, error), expected) << name;
            return record;
        }
        std::vector<uint8_t> bytes = ReadBytes(path);
        // A file that cannot be decoded is not caught here: its picture goes on to PaintPicture,
        // whose answer is the one compared with expected.
        ThumbnailPicture picture =
            DecodeThumbnailPicture(path.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()), {},
                                   THUMBNAIL_DRAWN_SIDE);
        EXPECT_EQ(painter.PaintPicture(path, picture, record, error), expected) << name;
        return record;
    }

    // Declared first and therefore destroyed last, after the file system whose temporary directory
    // lies inside it.
    TempFolder folder;
    FileSystem fileSystem;
    RenderView view;
    PreviewMaterial preview;
};

TEST_F(ThumbnailRenderTest, APictureIsFittedOverTheThumbnailBackground)
{
    // A picture twice as wide as high fills the middle half of the rows.
    ExpectFittedWidePicture(Paint("wide.tga", ThumbnailSource::Image));
}

TEST_F(ThumbnailRenderTest, APictureZoomedInTheViewIsWholeInItsThumbnailWithoutTheChecker)
{
    view.alphaCheckerMaterial = CreateAlphaChecker(*view.Renderer());
    ASSERT_NE(view.alphaCheckerMaterial, -1);
    const int32_t backdrop = view.alphaCheckerMaterial;
    // A placement that is not fitted. Painting has to set it and the checker aside for the
    // thumbnail and put both back afterwards.
    const PicturePlacement zoomed = {false, 9.0f, 40.0f, -30.0f};
    view.picture = zoomed;
    // Fitted as ever: the middle half of the rows, the thumbnail's background around it.
    ExpectFittedWidePicture(Paint("wide.tga", ThumbnailSource::Image));
    // The view keeps its own.
    EXPECT_FALSE(view.picture.fitted);
    EXPECT_EQ(view.picture.scale, zoomed.scale);
    EXPECT_EQ(view.picture.offsetX, zoomed.offsetX);
    EXPECT_EQ(view.alphaCheckerMaterial, backdrop);
}

TEST_F(ThumbnailRenderTest, TheViewGetsItsCameraProjectionAndTargetBack)
{
    view.eye = {3.0f, 4.0f, -50.0f};
    view.angles = {0.3f, 0.0f, 0.0f};
    view.SetViewFromEye(view.eye);
    view.SetModelRotation(view.angles);
    // These sizes give the aspectX expected below: 600 / 800 = 0.75.
    view.SetProjection(800, 600, 1.0f, 750.0f);
    view.clearColour = 0xFF112233;
    gpu::Device& device = view.Renderer()->device;
    device.SetRenderState(gpu::RS_FILLMODE, gpu::FILL_WIREFRAME);
    // Takes a copy of just the Camera part of the view, made after all the setters have run, so it
    // holds what must come back.
    const Camera before = view;

    // The matrices are compared byte by byte, so they have to come back exactly; a matrix worked
    // out again with a slightly different rounding would fail.
    auto expectRestored = [&](const char* after) {
        EXPECT_EQ(std::memcmp(&view.viewMatrix, &before.viewMatrix, sizeof(Matrix44)), 0) << after;
        EXPECT_EQ(std::memcmp(&view.modelRotation, &before.modelRotation, sizeof(Matrix44)), 0) << after;
        EXPECT_EQ(std::memcmp(&view.projection, &before.projection, sizeof(Matrix44)), 0) << after;
        EXPECT_EQ(view.viewWidth, 800u) << after;
        EXPECT_EQ(view.viewHeight, 600u) << after;
        EXPECT_EQ(view.aspectX, 0.75f) << after;
        EXPECT_EQ(view.clearColour, 0xFF112233u) << after;
        EXPECT_EQ(device.GetRenderState(gpu::RS_FILLMODE), gpu::FILL_WIREFRAME) << after;
        EXPECT_EQ(device.GetRenderTarget(), device.BackBuffer()) << after;
    };
    // Drawn solid, whatever the view's fill mode: a square picture fills the thumbnail.
    ThumbnailRecord record = Paint("square.tga", ThumbnailSource::Image);
    // Drawn as wireframe, the quad would leave background between its lines and so a second index.
    EXPECT_EQ(IndicesUsed(record).size(), 1u);
    EXPECT_TRUE(ColourNear(ThumbnailPixels(record)[0], PICTURE));
    expectRestored("a thumbnail");

    // Two ways to fail, a file that is no picture and a lost device. The check after them makes
    // sure that the failing paths give the view back as well.
    Paint("notes.tga", ThumbnailSource::Image, false);
    device.MarkLost();
    Paint("square.tga", ThumbnailSource::Image, false);
    expectRestored("a lost device");
}

TEST_F(ThumbnailRenderTest, AModelAndAPictureNeverShowInEachOthersThumbnail)
{
    // The picture the browser shows stays cached and on the preview material.
    LoadContext images;
    images.fileSystem = &fileSystem;
    images.textures = &view.Renderer()->textures;
    LoadError error;
    // Puts square.tga into the cache and on the preview material before a thumbnail is drawn, so
    // that it could show behind the model if the painter did not prevent it.
    ASSERT_NE(LoadPreviewTexture(images, preview, (folder / "square.tga").c_str(), true, error), -1) << error.text;
    ThumbnailRecord model = Paint("cube.mdl", ThumbnailSource::Model);
    std::array<uint32_t, THUMBNAIL_PIXELS> pixels = ThumbnailPixels(model);
    // The cube does not reach the corner, so the colour there tells whether a picture was drawn
    // behind it.
    EXPECT_EQ(pixels[0], BACKGROUND) << "no picture behind the model";
    EXPECT_NE(pixels[32 * THUMBNAIL_SIDE + 32], BACKGROUND) << "the cube in the middle";

    ThumbnailRecord picture = Paint("square.tga", ThumbnailSource::Image);
    EXPECT_EQ(IndicesUsed(picture).size(), 1u) << "no model over the picture";
    EXPECT_TRUE(ColourNear(ThumbnailPixels(picture)[32 * THUMBNAIL_SIDE + 32], PICTURE));

    TextureCache& textures = view.Renderer()->textures;
    // This file was not in the cache before, so its texture must be gone after the paint. The one
    // of square.tga was, and must survive although it has been painted too.
    Paint("wide.tga", ThumbnailSource::Image);
    EXPECT_EQ(textures.Find(textures.HashName((folder / "wide.tga").c_str())), nullptr)
        << "a texture goes after its thumbnail";
    EXPECT_NE(textures.Find(textures.HashName((folder / "square.tga").c_str())), nullptr)
        << "unless it was cached before";
}

TEST_F(ThumbnailRenderTest, APictureReleasedAfterItsThumbnailIsDrawnAgainFromItsFile)
{
    // A name that differs only in letter case has the same handle, and so the same stage state.
    constexpr uint32_t OTHER_PICTURE = 0xFF28D228;
    folder.Write("SQUARE.tga", SolidTga(32, 32, OTHER_PICTURE));
    struct Case {
        const char* name;
        uint32_t colour;
    };
    // The first two paints repeat one file, the next two change the file under the same handle and
    // back again. State left from an earlier paint would show up as the earlier colour.
    const Case cases[] = {
        {"square.tga", PICTURE}, {"square.tga", PICTURE}, {"SQUARE.tga", OTHER_PICTURE}, {"square.tga", PICTURE}};
    TextureCache& textures = view.Renderer()->textures;
    const int32_t handle = textures.HashName((folder / "square.tga").c_str());
    // The test depends on this pair: two separate files on disk whose names lead to one handle.
    ASSERT_EQ(textures.HashName((folder / "SQUARE.tga").c_str()), handle);
    for (size_t i = 0; i < std::size(cases); ++i) {
        ThumbnailRecord record = Paint(cases[i].name, ThumbnailSource::Image);
        EXPECT_EQ(IndicesUsed(record).size(), 1u) << "paint " << i;
        EXPECT_TRUE(ColourNear(ThumbnailPixels(record)[32 * THUMBNAIL_SIDE + 32], cases[i].colour)) << "paint " << i;
        // A texture still cached here would be found under the shared handle by the next paint,
        // which would then not read its own file.
        EXPECT_EQ(textures.Find(handle), nullptr) << "paint " << i;
    }
}

TEST_F(ThumbnailRenderTest, APictureKeptSmallDrawsWithinAToleranceOfItsWholePicture)
{
    folder.Write("wide.png", GradientPng(1024, 512));
    folder.Write("tall.jpg", GradientJpeg(768, 1536));
    folder.Write("square.tga", GradientTga(1024, 1024));
    folder.Write("mips.vtf", GradientVtf(1024, 1024));
    folder.Write("mips.dds", GradientDds(2048, 1024));
    TthFiles tth = GradientTth(1024, 512);
    folder.Write("mips.tth", tth.tth);
    folder.Write("mips.ttz", tth.ttz);
    for (const char* name : {"wide.png", "tall.jpg", "square.tga", "mips.vtf", "mips.dds", "mips.tth"}) {
        // Each file is painted once decoded for the side that is drawn and once whole, so the two
        // differ only by the reduction made while decoding.
        std::array<uint32_t, THUMBNAIL_PIXELS> kept = ThumbnailPixels(PaintKept(name, THUMBNAIL_DRAWN_SIDE));
        std::array<uint32_t, THUMBNAIL_PIXELS> whole = ThumbnailPixels(PaintKept(name, 0));
        int largest = 0;
        for (size_t i = 0; i < THUMBNAIL_PIXELS; ++i) {
            // Compares blue, green and red and leaves out alpha. The shift binds before the mask,
            // and the conversion to int keeps a negative difference from wrapping around.
            for (int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(int(kept[i] >> shift & 0xFF) - int(whole[i] >> shift & 0xFF)));
        }
        EXPECT_LE(largest, 2) << name;
    }
}

TEST_F(ThumbnailRenderTest, DecodingOnManyThreadsWritesTheSameCachesAsOnTheDrawingThread)
{
    // Pictures of every reader that keeps a smaller picture, a file that is none, and the same
    // inside a ZIP archive, whose members are read through its mounted pack file.
    ZipWriter zip;
    // Six of the nine files give a thumbnail: F.TTZ is the companion of f.tth, found although its
    // letters differ in case, g.png is no picture, and h.tth has no .ttz. The same files in the
    // folder and in the archive make 12.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"a.png", GradientPng(700, 300)}, {"b.jpg", GradientJpeg(640, 1280)}, {"c.tga", GradientTga(300, 600)},
        {"d.vtf", GradientVtf(512, 512)}, {"e.dds", GradientDds(256, 1024)}, {"f.tth", GradientTth(512, 256).tth},
        {"F.TTZ", GradientTth(512, 256).ttz}, {"g.png", Bytes("not a picture")}, {"h.tth", GradientTth(64, 64).tth},
    };
    for (const auto& [name, bytes] : files) {
        folder.Write("pictures/" + name, bytes);
        zip.AddFile("materials/" + name, bytes);
    }
    folder.Write("pictures.zip", zip.Bytes());
    const std::vector<std::string> folders = {folder / "pictures", folder / "pictures.zip/materials"};
    LoadContext images;
    images.fileSystem = &fileSystem;
    images.textures = &view.Renderer()->textures;
    ViewThumbnailPainter painter(view, images, preview, {});
    SilentThumbnailProgress progress;
    auto sourceOf = [](const std::string& name) {
        return HasImageExtension(name) ? ThumbnailSource::Image : ThumbnailSource::None;
    };
    std::vector<std::vector<uint8_t>> drawnHere;
    // The round with 0 threads decodes on the drawing thread and has to come first: its caches,
    // pushed in the order of the folders, are what the round with 8 threads is compared with.
    for (unsigned threads : {0u, 8u}) {
        ThumbnailBuild build = BuildThumbnailCaches(fileSystem, folders, sourceOf, painter, progress, threads);
        EXPECT_EQ(build.caches, 2u) << threads;
        EXPECT_EQ(build.thumbnails, 12u) << threads << " threads: the pictures but g.png and h.tth";
        for (size_t i = 0; i < folders.size(); ++i) {
            std::vector<uint8_t> cache = ReadBytes(ThumbnailCacheName(folders[i]));
            if (threads == 0)
                drawnHere.push_back(cache);
            else
                EXPECT_EQ(cache, drawnHere[i]) << folders[i];
            // Removed so that the second round has to build its caches anew, and cannot pass by
            // leaving the first ones in place.
            platform::DeleteRealFile(ThumbnailCacheName(folders[i]));
        }
    }
}

TEST_F(ThumbnailRenderTest, NothingIsDrawnWithoutADevice)
{
    // This view is local and never started, unlike the one of the fixture, so drawing must answer
    // false.
    RenderView stopped;
    ThumbnailRecord record;
    EXPECT_FALSE(RenderThumbnail(stopped, record));
}

} // namespace
