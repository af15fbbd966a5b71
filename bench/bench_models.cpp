/*
 * Measures loading models into the scene's stores and writing them out as .x files, with a small
 * crate, a model of many boxes and an MD5 grid. ModelBench makes the game files in a temporary
 * folder and owns the file system and stores that the loads go through. The helpers build a bench,
 * then time either repeated loads into emptied tables or repeated writes of a model loaded once.
 * Building the bench and its files stays outside the timed loops.
 */
#include "model/load_model_file.h"
#include "model/map_roots.h"
#include "model/model_stores.h"
#include "model/x_writer.h"
#include "platform/file_writer.h"
#include "platform/real_file.h"
#include "scene/scene.h"
#include "tools/fixtures/md5_writer.h"
#include "tools/fixtures/mdl_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vmt_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "vfs/file_system.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A box has 24 vertices, four to each side, and 36 indices, six to each side.
constexpr uint32_t BENCH_LARGE_BOXES = 1800; // 43200 vertices, 64800 indices: near the mesh limits
constexpr uint32_t BENCH_GRID_SIDE = 400;    // 160000 vertices, 159201 triangles: eight meshes

// The sample game's crate (three meshes, two materials) and a model of many boxes, in a VPK
// as the game keeps them, below a folder of the benchmark's own.
class ModelBench {
public:
    // The folder is named by the process id alone and the destructor removes it, so only one bench
    // may live at a time within a process.
    ModelBench()
        : folder(std::filesystem::temp_directory_path() / ("vaultpeek_bench_models_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder);
        fileSystem.Init(16, (folder / "temp").string());
        scene.Init();
        TthFixture tth;
        tth.vtf.width = 32;
        tth.vtf.height = 32;
        tth.vtf.format = VTF_FIXTURE_BGRA8888;
        tth.payload.assign(32 * 32 * 4, 0x80);
        TthFiles texture = WriteTth(tth);
        VpkWriter vpk;
        AddModel(vpk, "models/sample/crate", CrateFixture());
        AddModel(vpk, "models/sample/boxes", Boxes());
        // Both models use these two names for their textures, so one pair of materials serves
        // them. The base texture is named without the materials folder and the extension.
        for (const char* name : {"crate_wood", "crate_metal"}) {
            std::string base = std::string("materials/models/sample/") + name;
            vpk.Add(base + ".vmt", WriteVmt({"VertexLitGeneric", {{"$basetexture", "models/sample/" + std::string(name)}}, {}}));
            vpk.Add(base + ".tth", texture.tth);
            vpk.Add(base + ".ttz", texture.ttz);
        }
        std::vector<uint8_t> bytes = vpk.Bytes();
        platform::WriteRealFile((folder / "pack001.vpk").string(), bytes.data(), bytes.size());
    }

    ~ModelBench()
    {
        // The file system shuts down before the folder goes, since its temp folder and the VPK it
        // reads lie inside.
        fileSystem.Shutdown();
        std::filesystem::remove_all(folder);
    }

    // The path runs through the VPK as if it were a folder, so a load goes through the pack file.
    std::string ModelPath(const char* name) const { return (folder / "pack001.vpk/models/sample").string() + "/" + name; }
    std::string OutputPath(const char* name) const { return (folder / name).string(); }

    // Loads with the bench's file system into its stores.
    int32_t Load(const std::string& path)
    {
        // The error's details are dropped; callers see a failure only as a negative model number.
        // The tables are not emptied here, so a caller that loads repeatedly must do it.
        LoadError error;
        return LoadModelFile(StoresContext(fileSystem, scene, mapRoots), path.c_str(), error);
    }

    Scene scene;
    MapRoots mapRoots;

private:
    // Lays all boxes into one vertex list and splits them between two meshes, the first half with
    // the wood texture and the second with the metal one.
    static MdlFixture Boxes()
    {
        MdlFixture boxes;
        boxes.name = "sample\\boxes.mdl";
        boxes.textureFolders = {"models\\sample\\"};
        for (uint32_t b = 0; b < BENCH_LARGE_BOXES; ++b) {
            // Boxes two units wide stand three apart, which leaves a gap of one, 40 to a row in 45
            // rows. Box 41 starts at x 3, y 3.
            float x = static_cast<float>(b % 40) * 3.0f;
            float y = static_cast<float>(b / 40) * 3.0f;
            std::vector<MdlFixtureVertex> box = BoxFixtureVertices({x, y, 0.0f}, {x + 2.0f, y + 2.0f, 2.0f});
            boxes.vertices.insert(boxes.vertices.end(), box.begin(), box.end());
        }
        for (uint32_t half = 0; half < 2; ++half) {
            MdlFixtureMesh mesh;
            mesh.texture = half == 0 ? "crate_wood" : "crate_metal";
            // The first mesh starts at vertex 0, the second at 1800 / 2 x 24 = 21600.
            mesh.vertexOffset = static_cast<int32_t>(half * BENCH_LARGE_BOXES / 2 * 24);
            uint32_t count = BENCH_LARGE_BOXES / 2 * 24;
            std::vector<uint16_t> triangles;
            for (uint32_t b = 0; b < BENCH_LARGE_BOXES / 2; ++b) {
                // Indices count from the mesh's own first vertex, so both halves get the same
                // list. The largest is 899 x 24 + 23 = 21599, which fits 16 bits.
                for (uint16_t index : BoxFixtureTriangles(0, 6))
                    triangles.push_back(static_cast<uint16_t>(b * 24 + index));
            }
            // Only the strip groups are taken from the helper's mesh; the texture and the vertex
            // offset set above stay.
            mesh.stripGroups = MdlFixtureTriangles("", 0, static_cast<uint16_t>(count), triangles).stripGroups;
            boxes.meshes.push_back(mesh);
        }
        return boxes;
    }

    // Both files must share the base name, as the path given to a load names only the .mdl.
    static void AddModel(VpkWriter& vpk, const std::string& base, const MdlFixture& fixture)
    {
        MdlFixtureFiles files = WriteMdl(fixture);
        vpk.Add(base + ".mdl", files.mdl);
        vpk.Add(base + ".dx80.vtx", files.vtx);
    }

    std::filesystem::path folder;
    FileSystem fileSystem;
};

void LoadModel(benchmark::State& state, ModelBench& bench, const std::string& path)
{
    for (auto _ : state) {
        // Without this every pass would add to the tables of the pass before. The emptying is part
        // of the measured time.
        ClearModelTables(bench.scene);
        int32_t model = bench.Load(path);
        benchmark::DoNotOptimize(model);
        if (model < 0)
            state.SkipWithError("the model does not load");
    }
}

void LoadModel(benchmark::State& state, const char* name)
{
    ModelBench bench;
    LoadModel(state, bench, bench.ModelPath(name));
}

void WriteModel(benchmark::State& state, const char* name)
{
    ModelBench bench;
    // Loading once before the loop leaves only the writing to be timed.
    int32_t model = bench.Load(bench.ModelPath(name));
    if (model < 0) {
        state.SkipWithError("the model does not load");
        return;
    }
    std::string output = bench.OutputPath("model.x");
    platform::RealFileWriter files;
    for (auto _ : state) {
        if (!WriteModelX(files, bench.scene, output, model, true))
            state.SkipWithError("the .x file cannot be written");
    }
    // Each pass writes the same model to the same path, so the size of the last file stands for
    // every pass. It is read after the loop, when the file exists.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(output)));
}

void BM_LoadSampleModel(benchmark::State& state)
{
    LoadModel(state, "crate.mdl");
}
BENCHMARK(BM_LoadSampleModel)->Unit(benchmark::kMicrosecond);

void BM_WriteSampleModelX(benchmark::State& state)
{
    WriteModel(state, "crate.mdl");
}
BENCHMARK(BM_WriteSampleModelX)->Unit(benchmark::kMicrosecond);

void BM_LoadLargeModel(benchmark::State& state)
{
    LoadModel(state, "boxes.mdl");
}
BENCHMARK(BM_LoadLargeModel)->Unit(benchmark::kMillisecond);

void BM_WriteLargeModelX(benchmark::State& state)
{
    WriteModel(state, "boxes.mdl");
}
BENCHMARK(BM_WriteLargeModelX)->Unit(benchmark::kMillisecond);

void BM_LoadMd5MeshPastTheMeshLimits(benchmark::State& state)
{
    // The bench comes first because it makes the folder the grid is written to. The grid is a
    // loose file there, outside the VPK, and goes when the bench is destroyed.
    ModelBench bench;
    std::string path = bench.OutputPath("grid.md5mesh");
    std::vector<uint8_t> bytes = WriteMd5Mesh(Md5GridFixture(BENCH_GRID_SIDE, BENCH_GRID_SIDE));
    platform::WriteRealFile(path, bytes.data(), bytes.size());
    LoadModel(state, bench, path);
}
BENCHMARK(BM_LoadMd5MeshPastTheMeshLimits)->Unit(benchmark::kMillisecond);

} // namespace
