// Mounting a Bethesda archive of 50 000 members and reading every member through paths.
#include "bench/bench_support.h"
#include "tools/fixtures/bsa_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr uint32_t BENCH_BSA_MEMBERS = 50000;
constexpr uint32_t BENCH_BSA_FOLDERS = 500;

// Compressed by default with every fourth member stored, as the games ship meshes and
// textures; opening seeks to every compressed member for its size.
void WriteBenchBsa(BenchPackFile& file)
{
    BsaWriter bsa(BSA_ARCHIVE_FLAG_COMPRESSED);
    char folderName[64];
    char fileName[64];
    for (uint32_t i = 0; i < BENCH_BSA_MEMBERS; ++i) {
        std::snprintf(folderName, sizeof folderName, "meshes\\set%03u", i % BENCH_BSA_FOLDERS);
        std::snprintf(fileName, sizeof fileName, "part%05u.nif", i);
        std::vector<uint8_t> data(64 + (i * 37) % 1500);
        for (size_t b = 0; b < data.size(); ++b)
            data[b] = static_cast<uint8_t>((b * i) >> 3);
        bsa.Add(folderName, fileName, data, i % 4 == 0);
        file.AddMember(std::string(folderName) + "\\" + fileName, static_cast<uint32_t>(data.size()));
    }
    file.Write(bsa.Bytes());
}

const BenchPackFile& BenchBsa()
{
    static const BenchPackFile file("bench.bsa", WriteBenchBsa);
    return file;
}

void BM_MountBsa(benchmark::State& state)
{
    MeasureMount(state, BenchBsa());
}
BENCHMARK(BM_MountBsa)->Unit(benchmark::kMillisecond);

void BM_ReadEveryBsaMember(benchmark::State& state)
{
    MeasureReadEveryMember(state, BenchBsa());
}
BENCHMARK(BM_ReadEveryBsaMember)->Unit(benchmark::kMillisecond);

} // namespace
