// Loading BSP maps with their props and entities, and writing a map as a scene.
#include "model/load_model_file.h"
#include "model/map_roots.h"
#include "model/model_stores.h"
#include "model/x_writer.h"
#include "platform/file_writer.h"
#include "platform/real_file.h"
#include "tools/fixtures/bsp_map_writer.h"
#include "tools/fixtures/bsp_writer.h"
#include "tools/fixtures/mdl_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/file_system.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Faces, props and entities take their materials and models in turn by remainder, so the load is
// even: 500 faces to a material, 50 props and 6 entities to a model.
constexpr uint32_t LARGE_MAP_FACES = 20000;
constexpr uint32_t LARGE_MAP_PROPS = 500;
constexpr uint32_t LARGE_MAP_PROP_MODELS = 10;
constexpr uint32_t LARGE_MAP_MATERIALS = 40;
constexpr uint32_t LARGE_MAP_ENTITIES = 60;

// Copies the characters alone, without a terminating zero.
std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The game folders of the benchmarks, made once per run: the sample game of make-sample-data
// (built beside this program) and a large map with its models and materials.
class BenchMaps {
public:
    // The one instance is made on first use and destroyed at program exit, so its files outlast
    // every benchmark. Each map is written only when a benchmark asks for it, and a run that
    // filters those out does not pay for it.
    static BenchMaps& Shared()
    {
        static BenchMaps maps;
        return maps;
    }

    ~BenchMaps()
    {
        // The overload with an error code does not throw when the removal fails, as an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The sample map's header member, or empty when make-sample-data is not built.
    const std::string& SampleMap()
    {
        // The library may call a benchmark function several times to settle its iteration count,
        // so a path once found is kept. After a failure it stays empty and the next call tries
        // again.
        if (sampleMap.empty()) {
            // Two steps up from the program's own file lead to the build folder:
            // /build/bench/program gives /build/tools/make-sample-data.
            std::filesystem::path tool =
                std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "tools" / "make-sample-data";
            std::string game = folder + "/sample";
            std::string command = tool.string() + " " + game + " >/dev/null";
            if (std::filesystem::exists(tool) && std::system(command.c_str()) == 0)
                sampleMap = game + "/maps/room.bsp/room.blm";
        }
        return sampleMap;
    }

    const std::string& LargeMap()
    {
        // A failed write leaves the path empty, which the benchmarks report as an error instead of
        // loading.
        if (largeMap.empty())
            WriteLargeMap();
        return largeMap;
    }

    const std::string& Folder() const { return folder; }

private:
    BenchMaps()
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/vaultpeek-bench-maps-XXXXXX";
        folder = mkdtemp(pattern);
    }

    // Builds everything in memory first, then writes a VPK with the textures, the prop models and
    // half the materials, and a map whose pak lump carries the other half. The path is stored as
    // the last step, so a non-empty path means that both files were written.
    void WriteLargeMap()
    {
        std::string game = folder + "/large";
        VpkWriter vpk;
        TthFixture texture;
        texture.vtf.width = 16;
        texture.vtf.height = 16;
        texture.payload.assign(16 * 16 * 4, 0x80);
        TthFiles files = WriteTth(texture);
        ZipWriter pak;
        for (uint32_t m = 0; m < LARGE_MAP_MATERIALS; ++m) {
            std::string name = "large/surface" + std::to_string(m);
            std::vector<uint8_t> vmt = Text("LightmappedGeneric\n{\n\"$basetexture\" \"" + name + "\"\n}\n");
            // Even numbers go into the map's own pak and odd ones into the VPK: surface0 is found
            // in the one, surface1 in the other, 20 in each.
            if (m % 2 == 0)
                pak.AddFile("materials/" + name + ".vmt", vmt);
            else
                vpk.Add("materials/" + name + ".vmt", vmt);
            vpk.Add("materials/" + name + ".tth", files.tth);
            vpk.Add("materials/" + name + ".ttz", files.ttz);
        }
        BspMapContent content;
        content.version = BSP_MAP_VERSION_17;
        for (uint32_t f = 0; f < LARGE_MAP_FACES; ++f) {
            // The faces are squares of 16 units, 200 to a row and 100 rows. Face 201 starts at x
            // 16, y 16. Seen from above, the corners run clockwise.
            float x = static_cast<float>(f % 200) * 16;
            float y = static_cast<float>(f / 200) * 16;
            BspMapFace face;
            face.corners = {{x, y, 0}, {x, y + 16, 0}, {x + 16, y + 16, 0}, {x + 16, y, 0}};
            face.material = "large/surface" + std::to_string(f % LARGE_MAP_MATERIALS);
            content.faces.push_back(face);
        }
        for (uint32_t m = 0; m < LARGE_MAP_PROP_MODELS; ++m) {
            std::string name = "models/large/prop" + std::to_string(m) + ".mdl";
            MdlFixture fixture;
            fixture.name = "prop" + std::to_string(m) + ".mdl";
            // Each box is one unit taller than the one before, from 16 to 25 above the floor, so
            // no two models have the same vertices.
            fixture.vertices = BoxFixtureVertices({-8, -8, 0}, {8, 8, 16 + static_cast<float>(m)});
            fixture.meshes = {MdlFixtureTriangles("prop", 0, 24, BoxFixtureTriangles(0, 6))};
            MdlFixtureFiles model = WriteMdl(fixture);
            vpk.Add(name, model.mdl);
            vpk.Add("models/large/prop" + std::to_string(m) + ".dx80.vtx", model.vtx);
            // Props name their model by its position in this list, so the order of the pushes must
            // match the remainder used for the props below.
            content.propModels.push_back(name);
        }
        // Props stand 128 units apart, 25 to a row in 20 rows. Prop 26 lies at x 128, y 128 and is
        // turned by 26 x 7 = 182 degrees; the remainder keeps larger products below 360.
        for (uint32_t p = 0; p < LARGE_MAP_PROPS; ++p)
            content.props.push_back({{static_cast<float>(p % 25) * 128, static_cast<float>(p / 25) * 128, 0},
                                     {0, static_cast<float>(p * 7 % 360), 0},
                                     static_cast<uint16_t>(p % LARGE_MAP_PROP_MODELS)});
        // Entities name their model by path, not by number. They stand in one row at y 64, 40
        // units apart, the last at x 2360.
        for (uint32_t e = 0; e < LARGE_MAP_ENTITIES; ++e)
            content.entities += "{\n\"classname\" \"prop_physics\"\n\"origin\" \"" + std::to_string(e * 40) +
                                " 64 0\"\n\"model\" \"models/large/prop" + std::to_string(e % LARGE_MAP_PROP_MODELS) +
                                ".mdl\"\n}\n";
        std::vector<uint8_t> map = WriteBspMap(content);
        std::vector<uint8_t> pack = vpk.Bytes();
        if (!platform::CreateFolderTree(game + "/maps") ||
            !platform::WriteRealFile(game + "/pack001.vpk", pack.data(), pack.size()))
            return;
        // The pak lump goes in last, as map compilers place it.
        BspWriter writer;
        // The finished map is read back into a writer that can replace a single lump, so the pak
        // joins it without the other content being built again.
        if (!writer.Load(map))
            return;
        writer.SetLump(BSP_LUMP_PACKFILE, pak.Bytes());
        map = writer.Bytes();
        if (platform::WriteRealFile(game + "/maps/large.bsp", map.data(), map.size()))
            largeMap = game + "/maps/large.bsp/large.blm";
    }

    std::string folder;
    std::string sampleMap;
    std::string largeMap;
};

// A file system and renderer stores without a GL context, as `vaultpeek-cli convert` uses.
struct MapLoading {
    MapLoading()
    {
        // The temp folder lies below the shared folder and is removed with it.
        fileSystem.Init(16, BenchMaps::Shared().Folder() + "/temp");
        scene.Init();
    }

    // The tables are emptied first, so each load starts afresh and its model gets number 0 again.
    // The callers count on this and take any other result as a failure.
    int32_t Load(const std::string& map)
    {
        ClearModelTables(scene);
        LoadError error;
        return LoadModelFile(StoresContext(fileSystem, scene, mapRoots), map.c_str(), error);
    }

    FileSystem fileSystem;
    Scene scene;
    MapRoots mapRoots;
};

void LoadMapBenchmark(benchmark::State& state, const std::string& map)
{
    if (map.empty()) {
        state.SkipWithError("the map could not be written");
        return;
    }
    // One file system and scene serve all passes; setting them up is not timed, while emptying the
    // tables in Load is.
    MapLoading loading;
    for (auto _ : state) {
        int32_t model = loading.Load(map);
        if (model != 0) {
            state.SkipWithError("the map did not load");
            return;
        }
        benchmark::DoNotOptimize(model);
    }
    // The counts come from the scene the last pass left and are plain totals, so a load that drops
    // props or entities shows in the report.
    const SceneInstances& instances = loading.scene.instances;
    state.counters["props"] = static_cast<double>(instances.Statics().size());
    state.counters["entities"] = static_cast<double>(instances.Dynamics().size());
}

void BM_LoadSampleMap(benchmark::State& state)
{
    LoadMapBenchmark(state, BenchMaps::Shared().SampleMap());
}
BENCHMARK(BM_LoadSampleMap)->Unit(benchmark::kMillisecond);

void BM_LoadLargeMap(benchmark::State& state)
{
    LoadMapBenchmark(state, BenchMaps::Shared().LargeMap());
}
BENCHMARK(BM_LoadLargeMap)->Unit(benchmark::kMillisecond);

void BM_ExportLargeMapScene(benchmark::State& state)
{
    const std::string& map = BenchMaps::Shared().LargeMap();
    // The map is loaded once before the loop, so only the export is timed. Every pass writes to
    // the same folder under the same scene name.
    MapLoading loading;
    if (map.empty() || loading.Load(map) != 0) {
        state.SkipWithError("the map did not load");
        return;
    }
    std::string out = BenchMaps::Shared().Folder() + "/scene";
    platform::CreateFolderTree(out);
    platform::RealFileWriter files;
    for (auto _ : state) {
        bool written = ExportScene(files, loading.scene, out, "large.blm");
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_ExportLargeMapScene)->Unit(benchmark::kMillisecond);

} // namespace
