/*
 * Measures how long a generated MD3 model and a generated Quake 3 map take to load from real
 * files. OtherEnginesBench writes both files below a temporary folder and holds the file system,
 * scene and map roots that a load works on. LoadOtherEngine builds one such bench before timing,
 * then clears the model tables and loads the same path again in each iteration. The folder must
 * outlive the loads, and it goes when the bench is destroyed.
 */
#include "model/load_model_file.h"
#include "model/map_roots.h"
#include "model/model_stores.h"
#include "model/x_export.h"
#include "scene/scene.h"
#include "platform/real_file.h"
#include "tools/fixtures/md3_writer.h"
#include "tools/fixtures/quake3_map_writer.h"
#include "vfs/file_system.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t BENCH_GRID_SIDE = 120;   // 14 400 vertices, 28 322 triangles: a large md3
constexpr uint32_t BENCH_MAP_PATCHES = 400; // 51 200 triangles once tessellated

// A Quake 3 model of one large surface, read through Assimp, and a Quake 3 map of many
// patches, below a folder of the benchmark's own.
class OtherEnginesBench {
public:
    OtherEnginesBench()
        : folder(std::filesystem::temp_directory_path() / ("vaultpeek_bench_engines_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder / "baseq3/maps");
        fileSystem.Init(16, (folder / "temp").string());
        scene.Init();
        Write("baseq3/grid.md3", WriteMd3(Grid()));
        Write("baseq3/maps/patches.bsp", WriteQuake3Map(Patches()));
    }

    ~OtherEnginesBench()
    {
        // The file system's temp folder lies below the folder removed next, so it is shut down
        // first.
        fileSystem.Shutdown();
        std::filesystem::remove_all(folder);
    }

    std::string Path(const char* name) const { return (folder / "baseq3" / name).string(); }

    int32_t Load(const std::string& path)
    {
        LoadError error;
        return LoadModelSource(StoresContext(fileSystem, scene, mapRoots), path, error);
    }

    Scene scene;
    MapRoots mapRoots;

private:
    void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        platform::WriteRealFile((folder / name).string(), bytes.data(), bytes.size());
    }

    static Md3Fixture Grid()
    {
        Md3Fixture fixture;
        Md3SurfaceFixture surface;
        for (uint32_t y = 0; y < BENCH_GRID_SIDE; ++y) {
            for (uint32_t x = 0; x < BENCH_GRID_SIDE; ++x) {
                surface.positions.push_back({static_cast<float>(x), static_cast<float>(y), 0.0f});
                float u = static_cast<float>(x) / BENCH_GRID_SIDE;
                float v = static_cast<float>(y) / BENCH_GRID_SIDE;
                surface.texCoords.push_back({u, v});
            }
        }
        for (uint32_t y = 0; y + 1 < BENCH_GRID_SIDE; ++y) {
            for (uint32_t x = 0; x + 1 < BENCH_GRID_SIDE; ++x) {
                // With a side of 120 the first cell gives (0, 1, 120) and (1, 121, 120), both
                // wound the same way. The loops stop one short of the last row and column, where a
                // cell would have no far corner.
                uint32_t a = y * BENCH_GRID_SIDE + x;
                surface.triangles.push_back({a, a + 1, a + BENCH_GRID_SIDE});
                surface.triangles.push_back({a + 1, a + BENCH_GRID_SIDE + 1, a + BENCH_GRID_SIDE});
            }
        }
        fixture.surfaces = {surface};
        return fixture;
    }

    static Quake3MapFixture Patches()
    {
        Quake3MapFixture map = SampleQuake3Map();
        // A copy and not a reference, because the push_back below can move the faces. The sample
        // map must have at least two faces.
        Quake3FaceFixture patch = map.faces[1];
        // Counting starts at 1 because the sample already holds the first patch. The shift adds up
        // in the same copy, so patch k lies 128 * k units along x, and the last, k = 399, at 51
        // 072.
        for (uint32_t k = 1; k < BENCH_MAP_PATCHES; ++k) {
            for (auto& position : patch.positions)
                position[0] += 128.0f;
            map.faces.push_back(patch);
        }
        return map;
    }

    std::filesystem::path folder;
    FileSystem fileSystem;
};

void LoadOtherEngine(benchmark::State& state, const char* name)
{
    OtherEnginesBench bench;
    std::string path = bench.Path(name);
    for (auto _ : state) {
        // Clearing is part of the measured time. It keeps the models of earlier iterations from
        // piling up in the scene's tables.
        ClearModelTables(bench.scene);
        int32_t model = bench.Load(path);
        benchmark::DoNotOptimize(model);
        if (model < 0)
            state.SkipWithError("the file does not load");
    }
}

void BM_LoadMd3ThroughAssimp(benchmark::State& state)
{
    LoadOtherEngine(state, "grid.md3");
}
BENCHMARK(BM_LoadMd3ThroughAssimp)->Unit(benchmark::kMillisecond);

void BM_LoadQuake3MapOfPatches(benchmark::State& state)
{
    LoadOtherEngine(state, "maps/patches.bsp");
}
BENCHMARK(BM_LoadQuake3MapOfPatches)->Unit(benchmark::kMillisecond);

} // namespace
