/*
 * Measures decoding a folder of generated textures, and building that folder's thumbnail cache.
 * TextureFolder writes the files once, and both benchmarks reach it through SharedFolder. The
 * first reads and decodes one texture after another on the calling thread, without a renderer. The
 * second starts a renderer on a headless OpenGL context and hands the whole folder to the
 * thumbnail builder, with the thread count as its argument.
 */
#include "image/image.h"
#include "image/image_dispatch.h"
#include "image/texture_cache.h"
#include "image/thumbnail_build.h"
#include "platform/real_file.h"
#include "render/gpu/headless_context.h"
#include "render/preview_material.h"
#include "render/render_view.h"
#include "render/thumbnail_render.h"
#include "tools/fixtures/tth_writer.h"
#include "vfs/file_system.h"
#include "vfs/folder_listing.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t FOLDER_TEXTURES = 1000;
constexpr uint32_t TEXTURE_SIDES[] = {256, 512, 1024};
constexpr uint32_t TEXTURE_FORMATS[] = {VTF_FIXTURE_DXT1, VTF_FIXTURE_DXT5};

uint8_t MipCount(uint32_t side)
{
    uint8_t count = 1;
    // The count includes the full size and the 1 x 1 level: 256 gives 9 levels, 512 gives 10 and
    // 1024 gives 11.
    while (side > 1) {
        side /= 2;
        ++count;
    }
    return count;
}

// Blocks whose end colours drift smoothly across the picture, as painted textures do, with a
// little noise in the indices.
std::vector<uint8_t> Level0(uint32_t format, uint32_t side, uint32_t seed)
{
    // A block covers 4 x 4 pixels. DXT1 stores 8 bytes of colour; DXT5 puts 8 bytes of alpha in
    // front of them, so the colours are the last 8 bytes in both.
    const uint32_t blockBytes = format == VTF_FIXTURE_DXT1 ? 8 : 16;
    const uint32_t blocks = side / 4;
    // Seeding with the texture's number gives different noise to each texture but the same files
    // in every run.
    std::mt19937 random(seed);
    std::vector<uint8_t> level(size_t{blocks} * blocks * blockBytes);
    for (uint32_t y = 0; y < blocks; ++y) {
        for (uint32_t x = 0; x < blocks; ++x) {
            uint8_t* block = &level[(size_t{y} * blocks + x) * blockBytes];
            uint8_t* colours = block + blockBytes - 8;
            if (blockBytes == 16) {
                // The six alpha index bytes after these two stay zero, and index 0 picks the first
                // end value, 0xFF. The block is therefore opaque whatever the second value is.
                block[0] = 0xFF;
                block[1] = static_cast<uint8_t>(random());
            }
            // The end colour is packed as 5 bits of red, 6 of green and 5 of blue. Red grows with
            // x, green with y, and blue is fixed for the texture. For 64 blocks a side, block (32,
            // 32) and seed 5 give red 15, green 31 and blue 5, which is 0x7BE5.
            uint16_t first = static_cast<uint16_t>((x * 31 / blocks) << 11 | (y * 63 / blocks) << 5 | (seed & 31));
            // One low bit flips in each channel, so the two end colours are close but never equal:
            // 0x7BE5 pairs with 0x73A4.
            uint16_t second = static_cast<uint16_t>(first ^ 0x0841);
            // The format stores both colours with the low byte first, so they are written byte by
            // byte.
            colours[0] = static_cast<uint8_t>(first);
            colours[1] = static_cast<uint8_t>(first >> 8);
            colours[2] = static_cast<uint8_t>(second);
            colours[3] = static_cast<uint8_t>(second >> 8);
            for (uint32_t i = 4; i < 8; ++i)
                colours[i] = static_cast<uint8_t>(random());
        }
    }
    return level;
}

// A folder of 1000 textures as a game's materials folder holds them: DXT1 and DXT5, VTF and TTH
// with its TTZ, 256, 512 and 1024 pixels a side with their mip levels. Written once per run;
// the thumbnail caches go below it too.
class TextureFolder {
public:
    TextureFolder()
    {
        // mkdtemp replaces the six X characters in place, so it needs a buffer it can write to.
        std::string pattern = (std::filesystem::temp_directory_path() / "vaultpeek-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        // The textures get a folder of their own, so the cache beside it is not among the files
        // listed for thumbnails. The cache variable is set for the whole process and has to be in
        // place before a thumbnail build looks for it.
        folder = root + "/materials";
        std::filesystem::create_directories(folder);
        ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        for (uint32_t i = 0; i < FOLDER_TEXTURES; ++i)
            Write(i);
    }

    ~TextureFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    const std::string& Folder() const { return folder; }
    const std::vector<std::string>& Textures() const { return textures; }

private:
    void Write(uint32_t i)
    {
        // Side, format and container change at different rates, so every 12 textures go through
        // all the combinations: number 0 is a 256 DXT1 VTF, number 7 a 512 DXT1 TTH.
        const uint32_t side = TEXTURE_SIDES[i % 3];
        const uint32_t format = TEXTURE_FORMATS[(i / 3) % 2];
        const uint8_t mips = MipCount(side);
        VtfFixture vtf;
        vtf.width = static_cast<uint16_t>(side);
        vtf.height = static_cast<uint16_t>(side);
        vtf.format = format;
        vtf.mipCount = mips;
        vtf.payload = VtfFixturePayload(format, side, side, mips, 1, Level0(format, side, i), 0x40);
        std::string name = folder + "/t" + std::to_string(i);
        bool written = false;
        if ((i / 6) % 2 == 0) {
            std::vector<uint8_t> file = WriteVtf(vtf);
            written = platform::WriteRealFile(name + ".vtf", file.data(), file.size());
            textures.push_back(name + ".vtf");
        } else {
            TthFixture tth;
            tth.vtf = vtf;
            tth.levelCount = mips;
            tth.payload = vtf.payload;
            TthFiles files = WriteTth(tth);
            written = platform::WriteRealFile(name + ".tth", files.tth.data(), files.tth.size()) &&
                      platform::WriteRealFile(name + ".ttz", files.ttz.data(), files.ttz.size());
            // Only the .tth is listed, as its .ttz is the second half of the same texture. The
            // list therefore has 1000 entries although 1498 files are written.
            textures.push_back(name + ".tth");
        }
        if (!written)
            std::abort();
    }

    std::string root;
    std::string folder;
    std::vector<std::string> textures;
};

const TextureFolder& SharedFolder()
{
    // Built when the first benchmark asks for it, before its timed loop, and removed when the
    // process ends.
    static TextureFolder folder;
    return folder;
}

// Reading each texture through the file system and decoding its largest level to 32-bit pixels.
void BM_DecodeTextures(benchmark::State& state)
{
    const TextureFolder& folder = SharedFolder();
    FileSystem fileSystem;
    fileSystem.Init(16, folder.Folder() + "/temp");
    TextureCache cache;
    cache.Init(TextureCache::TEXTURE_UNNAMED_COUNT, TextureCache::TEXTURE_NAMED_CAPACITY);
    LoadContext context;
    context.fileSystem = &fileSystem;
    context.textures = &cache;
    for (auto _ : state) {
        for (const std::string& path : folder.Textures()) {
            uint32_t size = 0;
            std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(path, &size);
            LoadError error;
            int32_t handle = LoadTexture(context, path.c_str(), bytes.get(), size, error);
            // The handle is not checked on its own: a load that failed shows up here as a missing
            // image.
            Image* image = cache.Find(handle);
            if (image == nullptr) {
                state.SkipWithError("a texture does not load");
                break;
            }
            uint32_t width = 0;
            uint32_t height = 0;
            benchmark::DoNotOptimize(image->DecodeToArgb(0, width, height));
            // Released after each texture, so the cache does not have to hold the whole folder at
            // once and the next iteration loads again.
            cache.Release(handle);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * folder.Textures().size()));
    cache.Shutdown();
    fileSystem.Shutdown();
}
BENCHMARK(BM_DecodeTextures)->Unit(benchmark::kMillisecond)->UseRealTime();

// The folder's thumbnail cache as vaultpeek-cli thumbs builds it, on a headless GL context.
void BM_BuildThumbnailCache(benchmark::State& state)
{
    const TextureFolder& folder = SharedFolder();
    // Kept until the process ends, as the command line keeps its context.
    static gpu::HeadlessContext* context = new gpu::HeadlessContext();
    if (!context->Valid() && !context->Create()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // A later call of this function skips Create, so the context is made current explicitly before
    // the renderer starts.
    context->MakeCurrent();
    FileSystem fileSystem;
    fileSystem.Init(16, folder.Folder() + "/temp");
    RenderView view;
    if (!view.Start()) {
        state.SkipWithError("the renderer cannot start");
        return;
    }
    LoadContext images;
    images.fileSystem = &fileSystem;
    // The painter loads into the renderer's own texture store, so this pointer is valid only
    // between Start and Shutdown of the view.
    images.textures = &view.Renderer()->textures;
    ViewThumbnailPainter painter(view, images, CreatePreviewMaterial(*view.Renderer()), {});
    SilentThumbnailProgress progress;
    auto sourceOf = [](const std::string& name) {
        return HasImageExtension(name) ? ThumbnailSource::Image : ThumbnailSource::None;
    };
    uint32_t made = 0;
    for (auto _ : state) {
        ThumbnailBuild build = BuildThumbnailCaches(fileSystem, {folder.Folder()}, sourceOf, painter, progress,
                                                    static_cast<unsigned>(state.range(0)));
        made += build.thumbnails;
    }
    // The sum over all iterations must match, so each pass has to make all 1000 thumbnails again.
    // A pass that skipped textures already in the cache would fail here.
    if (made != state.iterations() * folder.Textures().size())
        state.SkipWithError("a thumbnail is missing");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * folder.Textures().size()));
    view.Shutdown();
    fileSystem.Shutdown();
}
// Wall time: Mesa draws on threads of its own.
// With decoding on the drawing thread, and on one thread per core.
BENCHMARK(BM_BuildThumbnailCache)
    ->Arg(0)
    ->Arg(static_cast<int64_t>(std::thread::hardware_concurrency()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
