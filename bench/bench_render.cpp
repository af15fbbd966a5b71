// Frames of a large scene on the headless context, and material changes on a device that only
// keeps state.
#include <epoxy/gl.h>

#include "render/gpu/headless_context.h"
#include "render/render_view.h"
#include "scene/mesh_builder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t BENCH_SCENE_TRIANGLES = 200000;
constexpr uint32_t BENCH_SCENE_SUBSETS = 300;
constexpr uint32_t BENCH_SCENE_MESHES = 10;
constexpr uint32_t BENCH_SCENE_MATERIALS = 12;
constexpr uint32_t BENCH_SCENE_INSTANCES = 500;
constexpr uint32_t BENCH_APPLY_SUBSETS = 10000;

uint8_t BenchLitGeneric(RendererStores& stores)
{
    // The name is looked up in the vertex range of the shader table, while BenchMaterials looks up
    // its shader in the pixel range.
    return stores.shaders.Find("vs20_LitGeneric", SHADER_VERTEX_BASE);
}

int32_t BenchTexture(RendererStores& stores, uint32_t seed)
{
    // The seed is part of the name, so materials with different seeds ask the store for different
    // textures.
    std::string name = "bench/texture" + std::to_string(seed);
    int32_t handle = -1;
    Image* image = stores.textures.Acquire(name.c_str(), handle);
    LockedLevel locked;
    if (!image->Create(PF_ARGB8888, 64, 64) || !image->Lock(0, locked))
        return 0;
    for (uint32_t i = 0; i < 64 * 64; ++i) {
        // From i = 255 on, the sum can run past 24 bits into the top byte. The OR sets that byte
        // to 0xFF in any case, so every texel stays opaque.
        uint32_t texel = 0xFF000000u | (seed * 0x3B1F7u + i * 0x10101u);
        std::memcpy(locked.bits + i * 4, &texel, 4);
    }
    image->Unlock(0);
    return handle;
}

// Materials that differ in texture, filtering and blending, so that applying them in turn
// changes real state.
std::vector<int32_t> BenchMaterials(RendererStores& stores, uint32_t count)
{
    std::vector<int32_t> materials;
    uint8_t lit = stores.shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE);
    // The remainders by 2, 3 and 4 vary the states independently of each other, so a combination
    // returns only after 12 materials. Material 0 gets filter 2, addressing 3 and blend mode 0,
    // material 3 gets 1, 3 and 1. The texture differs for each material.
    for (uint32_t i = 0; i < count; ++i) {
        int32_t material = stores.materials.Append(lit);
        stores.materials.SetStageTexture(material, 0, BenchTexture(stores, i));
        stores.materials.SetStageFilters(material, 0, i % 2 == 0 ? 2 : 1, 2, 0);
        stores.materials.SetStageAddressing(material, 0, i % 3 == 0 ? 3 : 1, 1);
        stores.materials.SetBlendMode(material, i % 4 == 3 ? 1 : 0);
        materials.push_back(material);
    }
    return materials;
}

// A grid of quads in the XY plane, rippled in Z, triangles split evenly over the subsets.
int32_t BenchGridMesh(RendererStores& stores, const std::vector<int32_t>& materials, uint32_t meshNumber,
                      uint32_t triangles, uint32_t subsets)
{
    const uint32_t columns = 100;
    // Each cell holds two triangles, so a row takes 200: the 20 000 triangles of a scene mesh make
    // 100 rows. A count that is not a multiple of 200 is rounded down.
    const uint32_t rows = triangles / (2 * columns);
    std::vector<MeshVertex> vertices;
    for (uint32_t y = 0; y <= rows; ++y) {
        for (uint32_t x = 0; x <= columns; ++x) {
            MeshVertex vertex;
            float px = -30.0f + 60.0f * static_cast<float>(x) / columns;
            float py = -30.0f + 60.0f * static_cast<float>(y) / rows;
            // The mesh number sets the height, so the meshes lie one unit apart as rippled sheets
            // over the same square.
            vertex.position = {px, py, static_cast<float>(meshNumber) + std::sin(px * 0.3f) * std::cos(py * 0.3f)};
            vertex.normal = {0, 0, -1};
            vertex.u = static_cast<float>(x) / columns;
            vertex.v = static_cast<float>(y) / rows;
            vertices.push_back(vertex);
        }
    }
    std::vector<uint16_t> indices;
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < columns; ++x) {
            // Indices are 16 bits wide, so (rows + 1) * 101 vertices must not exceed 65 536. The
            // scene's meshes have 10 201 each; more than 647 rows would wrap the indices.
            uint16_t a = static_cast<uint16_t>(y * (columns + 1) + x);
            uint16_t b = static_cast<uint16_t>(a + columns + 1);
            indices.insert(indices.end(), {a, b, static_cast<uint16_t>(b + 1), a, static_cast<uint16_t>(b + 1),
                                           static_cast<uint16_t>(a + 1)});
        }
    }
    std::vector<MeshRange> ranges;
    const uint32_t total = static_cast<uint32_t>(indices.size() / 3);
    for (uint32_t s = 0; s < subsets; ++s) {
        // Each range ends where the next begins, so rounding leaves no gap or overlap. With 20 000
        // triangles in 30 subsets the first two cover 0 to 666 and 666 to 1333. A range takes its
        // start as an index, hence the factor of 3, but its length in triangles.
        uint32_t first = total * s / subsets;
        uint32_t last = total * (s + 1) / subsets;
        // The material sequence runs on across meshes: with 12 materials and 30 subsets, mesh 0
        // ends on material 5 and mesh 1 begins with 6.
        ranges.push_back({materials[(meshNumber * subsets + s) % materials.size()], first * 3, last - first});
    }
    int32_t meshIndex = stores.meshes.Allocate();
    BuildMesh(*stores.meshes.Get(meshIndex), BenchLitGeneric(stores), vertices, indices, ranges);
    return meshIndex;
}

int32_t BenchModel(RendererStores& stores, const char* name, const std::vector<int32_t>& meshes)
{
    int32_t model = stores.models.Claim();
    stores.models.Get(model)->Init(name, static_cast<uint32_t>(meshes.size()), 1, -1);
    for (int32_t mesh : meshes)
        stores.models.Get(model)->AddMesh(0, mesh);
    // The index is advanced here by hand, after the model has been initialised and given its
    // meshes.
    ++stores.models.nextIndex;
    return model;
}

// Kept to the end of the process: ending it unloads Mesa's driver, which leaves a block of its
// first draw behind for the leak checker of sanitizer builds.
gpu::HeadlessContext& BenchContext()
{
    static gpu::HeadlessContext* context = new gpu::HeadlessContext();
    return *context;
}

void BM_FrameOfALargeScene(benchmark::State& state)
{
    gpu::HeadlessContext& context = BenchContext();
    // The library may call a benchmark several times while it looks for an iteration count. The
    // context outlives those calls, so it is created only if it is not valid yet.
    if (!context.Valid() && !context.Create()) {
        state.SkipWithError("EGL gives no headless OpenGL 3.3 context");
        return;
    }
    auto view = std::make_unique<RenderView>();
    if (!view->Start()) {
        state.SkipWithError("the renderer does not start");
        return;
    }
    RendererStores& stores = *view->Renderer();
    // The scene is built from the bottom up, since each step needs handles from the one before:
    // materials, then the meshes whose ranges name them, then models, then instances.
    std::vector<int32_t> materials = BenchMaterials(stores, BENCH_SCENE_MATERIALS);
    std::vector<int32_t> meshes;
    for (uint32_t m = 0; m < BENCH_SCENE_MESHES; ++m)
        meshes.push_back(BenchGridMesh(stores, materials, m, BENCH_SCENE_TRIANGLES / BENCH_SCENE_MESHES,
                                       BENCH_SCENE_SUBSETS / BENCH_SCENE_MESHES));
    view->currentModel = BenchModel(stores, "scene", meshes);
    std::vector<MeshVertex> cube = CubeVertices({0, 0, 0}, 0.5f);
    std::vector<uint16_t> cubeIndices = CubeIndices();
    // A cube has six faces of two triangles, hence 12. The range starts at index 0 and uses one
    // material for all of it.
    const MeshRange cubeRange = {materials[0], 0, 12};
    int32_t cubeMesh = stores.meshes.Allocate();
    BuildMesh(*stores.meshes.Get(cubeMesh), BenchLitGeneric(stores), cube, cubeIndices, std::span(&cubeRange, 1));
    int32_t prop = BenchModel(stores, "prop", {cubeMesh});
    // The 500 props stand in 20 rows of 25, from -30 to 27.6 along x and from -30 to 27 along y,
    // each turned 0.1 further than the one before.
    for (uint32_t i = 0; i < BENCH_SCENE_INSTANCES; ++i) {
        Vector3 position = {static_cast<float>(i % 25) * 2.4f - 30.0f, static_cast<float>(i / 25) * 3.0f - 30.0f,
                            -2.0f};
        stores.instances.AddStatic(prop, position, {0.1f * static_cast<float>(i), 0.0f, 0.0f});
    }
    view->SetProjection(1024, 1024, 1.0f, 750.0f);
    view->showBoundingSphere = false;
    for (auto _ : state) {
        view->Tick();
        // OpenGL may queue its commands and return early. Waiting here makes each iteration
        // include the drawing itself and not just its submission.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
    // A rate counter is divided by the elapsed time, which UseRealTime makes wall time, so this
    // reads as frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    view->Shutdown();
}
BENCHMARK(BM_FrameOfALargeScene)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MaterialApplyOverSubsets(benchmark::State& state)
{
    RenderView view;
    // Only the stores and the state-keeping device are needed, so this benchmark makes no OpenGL
    // context.
    if (!view.StartOffline()) {
        state.SkipWithError("the renderer's stores do not start");
        return;
    }
    RendererStores& stores = *view.Renderer();
    std::vector<int32_t> materials = BenchMaterials(stores, 40);
    // Runs of subsets share a material, as the subsets of one mesh often do.
    std::vector<int32_t> subsets;
    // Integer division gives runs of three, and the factor 7 changes the material at each new run:
    // subsets 0 to 2 use material 0, 3 to 5 use 7, 6 to 8 use 14. As 7 and 40 share no factor, all
    // 40 materials come up before the order repeats.
    for (uint32_t i = 0; i < BENCH_APPLY_SUBSETS; ++i)
        subsets.push_back(materials[(i / 3 * 7) % materials.size()]);
    for (auto _ : state) {
        for (int32_t material : subsets)
            stores.materialStates.Apply(material);
        benchmark::DoNotOptimize(stores.device.Counts());
    }
    state.SetItemsProcessed(state.iterations() * BENCH_APPLY_SUBSETS);
    view.Shutdown();
}
BENCHMARK(BM_MaterialApplyOverSubsets);

} // namespace
