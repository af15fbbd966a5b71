/*
 * Measures the decoding of compressed blocks, the loading of a texture into the cache, box
 * downsampling, and the cache's name hashing and handle lookup. The pixel data is random but
 * seeded with fixed numbers, so every run works on the same bytes. Each benchmark prepares its
 * images, files and tables before its timed loop. Where items are reported they are pixels, so the
 * rates read as pixels per second.
 */
#include "image/image.h"
#include "image/texture_cache.h"
#include "image/tth.h"
#include "platform/real_file.h"
#include "tools/fixtures/tth_writer.h"
#include "vfs/file_system.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The standard fixes the output of mt19937, so a seed gives the same bytes everywhere. Each byte
// is the low eight bits of one 32-bit number.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// Create comes first because it sets pixelBytes and makes the level that Lock hands out; the bytes
// are copied while the level is locked.
void FillImage(Image& image, PixelFormat format, uint32_t width, uint32_t height, uint32_t seed)
{
    image.Create(format, width, height);
    LockedLevel locked;
    image.Lock(0, locked);
    std::vector<uint8_t> bytes = RandomBytes(image.pixelBytes, seed);
    std::copy(bytes.begin(), bytes.end(), locked.bits);
    image.Unlock(0);
}

void DecodeBlocks(benchmark::State& state, PixelFormat format)
{
    Image image("blocks");
    FillImage(image, format, 2048, 2048, 1);
    for (auto _ : state) {
        uint32_t width = 0;
        uint32_t height = 0;
        // The array is freed at the end of each pass, so the time includes its allocation and
        // release as well as the decoding.
        std::unique_ptr<uint8_t[]> argb = image.DecodeToArgb(0, width, height);
        benchmark::DoNotOptimize(argb.get());
    }
    state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}

void BM_DecodeDxt1(benchmark::State& state)
{
    DecodeBlocks(state, PF_DXT1);
}
BENCHMARK(BM_DecodeDxt1)->Unit(benchmark::kMillisecond);

void BM_DecodeDxt5(benchmark::State& state)
{
    DecodeBlocks(state, PF_DXT5);
}
BENCHMARK(BM_DecodeDxt5)->Unit(benchmark::kMillisecond);

// A 1024 x 1024 DXT5 texture with its full mip chain, read as a TTH header and TTZ companion.
void BM_LoadTth1024Dxt5(benchmark::State& state)
{
    // The process id keeps two runs at the same time out of each other's folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_image_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TthFixture fixture;
    // 1024 halves ten times down to 1, which makes 11 levels. The mip count and the payload below
    // must use the same number.
    fixture.levelCount = 11;
    fixture.vtf.width = 1024;
    fixture.vtf.height = 1024;
    fixture.vtf.format = VTF_FIXTURE_DXT5;
    fixture.vtf.mipCount = 11;
    // DXT5 takes 16 bytes for 4 x 4 pixels, one byte a pixel, so the random bytes are as many as
    // the largest level needs: 256 x 256 blocks of 16 bytes.
    fixture.payload = VtfFixturePayload(VTF_FIXTURE_DXT5, 1024, 1024, 11, 1, RandomBytes(1024 * 1024, 2), 0x40);
    TthFiles files = WriteTth(fixture);
    std::string name = (folder / "wall.tth").string();
    platform::WriteRealFile(name, files.tth.data(), files.tth.size());
    platform::WriteRealFile((folder / "wall.ttz").string(), files.ttz.data(), files.ttz.size());
    FileSystem fileSystem;
    fileSystem.Init(16, (folder / "temp").string());
    TextureCache cache;
    cache.Init(TextureCache::TEXTURE_UNNAMED_COUNT, TextureCache::TEXTURE_NAMED_CAPACITY);
    LoadContext context;
    context.fileSystem = &fileSystem;
    context.textures = &cache;
    for (auto _ : state) {
        LoadError error;
        int32_t handle =
            LoadIntoCache(DecodeTth, context, name.c_str(), files.tth.data(), static_cast<uint32_t>(files.tth.size()), error);
        benchmark::DoNotOptimize(handle);
        // Every pass gives its handle back, so the loop does not pile up held textures.
        cache.Release(handle);
    }
    // The cache and the file system shut down before the folder goes, since the file system's temp
    // folder lies inside it.
    cache.Shutdown();
    fileSystem.Shutdown();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadTth1024Dxt5)->Unit(benchmark::kMillisecond);

void BM_BoxDownsample(benchmark::State& state)
{
    // A shift of 1 turns the side of 4096 into 2048, a shift of 2 into 1024. Both buffers hold
    // four bytes a pixel with no padding between rows.
    const uint32_t shift = static_cast<uint32_t>(state.range(0));
    const uint32_t side = 4096;
    std::vector<uint8_t> source = RandomBytes(size_t{side} * side * 4, 3);
    std::vector<uint8_t> destination(size_t{side >> shift} * (side >> shift) * 4);
    for (auto _ : state) {
        BoxDownsample(destination.data(), (side >> shift) * 4, source.data(), side * 4, side, side, shift);
        benchmark::DoNotOptimize(destination.data());
    }
    // Source pixels are counted, so the rates of the two shifts compare the same amount of input.
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_BoxDownsample)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_HashName(benchmark::State& state)
{
    TextureCache cache;
    cache.Init(TextureCache::TEXTURE_UNNAMED_COUNT, TextureCache::TEXTURE_NAMED_CAPACITY);
    const char* name = "C:\\Games\\Bloodlines\\Vampire\\pack003.vpk\\materials\\models\\character\\pc\\brujah.tth";
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.HashName(name));
}
BENCHMARK(BM_HashName);

// Find in a full table of 512 named textures, as every material stage does on each state change.
void BM_FindInAFullCache(benchmark::State& state)
{
    TextureCache cache;
    cache.Init(TextureCache::TEXTURE_UNNAMED_COUNT, TextureCache::TEXTURE_NAMED_CAPACITY);
    std::vector<int32_t> handles;
    for (uint32_t i = 0; i < TextureCache::TEXTURE_NAMED_CAPACITY; ++i) {
        std::string name = "materials/textures/t" + std::to_string(i) + ".tth";
        int32_t handle = -1;
        cache.Acquire(name.c_str(), handle);
        handles.push_back(handle);
    }
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Find(handles[next]));
        // 97 shares no factor with 512, so the walk 0, 97, 194, 291, 388, 485, 70 and so on visits
        // every handle once before it repeats.
        next = (next + 97) % handles.size();
    }
}
BENCHMARK(BM_FindInAFullCache);

} // namespace
