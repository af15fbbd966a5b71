/*
 * Measures the skinning of 20 000 vertices against 64 bone matrices on the CPU. SkinnedScene fills
 * an interleaved source buffer and the bones once, before timing. Each iteration then skins the
 * same source into a separate destination, so no pass works on the result of an earlier one.
 */
#include "scene/skinning.h"
#include "scene/vertex_programs.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t BENCH_VERTEX_COUNT = 20000;
constexpr uint32_t BENCH_BONE_COUNT = 64;

struct SkinnedScene {
    VertexLayout layout;
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    std::vector<Matrix43> bones;

    SkinnedScene()
    {
        // The layout comes first because the stride and element offsets it computes size and fill
        // the buffers below.
        layout.Build(PROGRAM_MASK_SKINNED_LIT_GENERIC);
        source.resize(static_cast<size_t>(layout.stride) * BENCH_VERTEX_COUNT);
        destination.resize(source.size());
        for (uint32_t v = 0; v < BENCH_VERTEX_COUNT; ++v) {
            uint8_t* at = source.data() + static_cast<size_t>(v) * layout.stride;
            WriteFloat3(at + layout.offsets[ELEMENT_POSITION], {std::sin(v * 0.1f), v * 0.001f, std::cos(v * 0.1f)});
            WriteFloat3(at + layout.offsets[ELEMENT_NORMAL], {0.0f, 1.0f, 0.0f});
            // Two to four bones per vertex, as in character models.
            const BoneInfluence pairs[4] = {{v % BENCH_BONE_COUNT, 0.5f},
                                            {(v + 1) % BENCH_BONE_COUNT, 0.3f},
                                            {(v + 7) % BENCH_BONE_COUNT, 0.15f},
                                            {(v + 13) % BENCH_BONE_COUNT, 0.05f}};
            // The influences are listed from heaviest to lightest, so taking the first two, three
            // or four by v % 3 drops the lightest. Their offsets 0, 1, 7 and 13 never meet modulo
            // 64: vertex 63 uses bones 63, 0, 6 and 12.
            PackedInfluences packed = PackInfluences(std::span(pairs).first(2 + v % 3));
            std::memcpy(at + layout.offsets[ELEMENT_BLEND_INDICES], &packed.indices, 4);
            std::memcpy(at + layout.offsets[ELEMENT_BLEND_WEIGHTS], &packed.weights, 4);
        }
        for (uint32_t b = 0; b < BENCH_BONE_COUNT; ++b) {
            // Bone 0 is the identity, and each later bone turns 0.05 radians further about Y and
            // sits 0.1 higher.
            Matrix43 lifted = Matrix43::FromTranslation({0.0f, b * 0.1f, 0.0f});
            bones.push_back(Matrix43::Multiply(Matrix43::RotationY(b * 0.05f), lifted));
        }
    }
};

void BM_SkinVertices(benchmark::State& state)
{
    SkinnedScene scene;
    for (auto _ : state) {
        SkinVertices(scene.layout, scene.source.data(), scene.destination.data(), BENCH_VERTEX_COUNT, scene.bones);
        // Nothing reads the destination, so the pointer is exposed and memory marked as used;
        // otherwise the compiler could drop the writes.
        benchmark::DoNotOptimize(scene.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BENCH_VERTEX_COUNT);
}

} // namespace

BENCHMARK(BM_SkinVertices);
