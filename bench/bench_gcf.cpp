// Mounting a Steam cache file of 50 000 members and reading every member through paths.
#include "bench/bench_support.h"
#include "tools/fixtures/gcf_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr uint32_t BENCH_GCF_MEMBERS = 50000;
constexpr uint32_t BENCH_GCF_FOLDERS = 250;

// Small members in folders, their blocks scattered and the larger ones split into
// several block entries, as in a cache file Steam has updated many times.
void WriteBenchGcf(BenchPackFile& file)
{
    std::vector<GcfMember> members;
    members.reserve(BENCH_GCF_MEMBERS);
    char name[64];
    for (uint32_t i = 0; i < BENCH_GCF_MEMBERS; ++i) {
        std::snprintf(name, sizeof name, "dir%03u/file%05u.dat", i % BENCH_GCF_FOLDERS, i);
        std::vector<uint8_t> data(64 + (i * 37) % 1500, static_cast<uint8_t>(i));
        file.AddMember(name, static_cast<uint32_t>(data.size()));
        members.push_back({name, std::move(data)});
    }
    GcfOptions options;
    options.blockSize = 512;
    options.blocksPerEntry = 2;
    options.scatter = true;
    file.Write(WriteGcf(members, options).bytes);
}

const BenchPackFile& BenchGcf()
{
    static const BenchPackFile file("bench.gcf", WriteBenchGcf);
    return file;
}

void BM_MountGcf(benchmark::State& state)
{
    MeasureMount(state, BenchGcf());
}
BENCHMARK(BM_MountGcf)->Unit(benchmark::kMillisecond);

void BM_ReadEveryGcfMember(benchmark::State& state)
{
    MeasureReadEveryMember(state, BenchGcf());
}
BENCHMARK(BM_ReadEveryGcfMember)->Unit(benchmark::kMillisecond);

} // namespace
