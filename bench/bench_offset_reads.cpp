// Reads of a 256 MiB deflated ZIP member at offsets, as a mount serves them: front to back in
// the kernel's 128 KiB requests, small reads at scattered offsets, and the last bytes first.
#include "bench/bench_support.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/member_offset_reader.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fstream>

namespace {

constexpr uint64_t BENCH_MEMBER_SIZE = 256ull * 1024 * 1024;
// WriteBenchZip advances by whole chunks and ends the stream only when a step lands exactly on
// BENCH_MEMBER_SIZE, so this must divide it. Here that makes 256 steps.
constexpr uint32_t BENCH_CHUNK = 1024 * 1024;
constexpr uint32_t BENCH_KERNEL_READ = 128 * 1024;
constexpr uint32_t BENCH_SMALL_READ = 4096;
constexpr int BENCH_SCATTERED_READS = 64;

// Text-like bytes that deflate to about a third, written a mebibyte at a time.
void WriteBenchZip(BenchPackFile& file)
{
    z_stream stream{};
    // Negative window bits give raw deflate without the zlib header and trailer, which is the form
    // a ZIP member holds.
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> chunk(BENCH_CHUNK);
    std::vector<uint8_t> out(1 << 16);
    uint32_t crc = 0;
    uint32_t state = 7;
    for (uint64_t from = 0; from < BENCH_MEMBER_SIZE; from += BENCH_CHUNK) {
        for (uint8_t& byte : chunk) {
            // The unsigned product wraps by design, and the fixed start value gives the same bytes
            // in every run. The remainder by 14 reaches each of the string's 14 characters but not
            // its closing zero.
            state = state * 1103515245u + 12345u;
            byte = static_cast<uint8_t>("etaoin shrdlu\n"[(state >> 16) % 14]);
        }
        // A ZIP entry records the CRC of the inflated bytes, so it runs over the chunk and not
        // over the output of deflate.
        crc = static_cast<uint32_t>(crc32(crc, chunk.data(), BENCH_CHUNK));
        stream.next_in = chunk.data();
        stream.avail_in = BENCH_CHUNK;
        int flush = from + BENCH_CHUNK == BENCH_MEMBER_SIZE ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean that deflate still holds bytes, so it is called until it
        // leaves room. After the last chunk this also drains the end of the stream.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            compressed.insert(compressed.end(), out.data(), out.data() + out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    std::ofstream zipFile(file.Path(), std::ios::binary);
    ZipStream zip(zipFile);
    zip.Add("member.bin", ZipMethod::Deflated, compressed, crc, static_cast<uint32_t>(BENCH_MEMBER_SIZE));
    if (!zip.Finish())
        std::abort();
    file.AddMember("member.bin", static_cast<uint32_t>(BENCH_MEMBER_SIZE));
}

const BenchPackFile& BenchZip()
{
    // Built on the first call, which comes from the constructor of MountedMember, so generating
    // the archive stays outside the timed loops.
    static const BenchPackFile file("offsets.zip", WriteBenchZip);
    return file;
}

struct MountedMember {
    FileSystem fileSystem;
    std::shared_ptr<const MountSlot> slot;

    MountedMember()
    {
        fileSystem.Init(16, BenchZip().TempFolder());
        if (!fileSystem.MountPackFile(BenchZip().Path()))
            std::abort();
        slot = fileSystem.MountedPack(BenchZip().Path());
    }
};

void Read(benchmark::State& state, MemberOffsetReader& reader, uint64_t offset, uint32_t count,
          std::vector<uint8_t>& buffer)
{
    // A read that reaches past the end should give only what is left. The offset must not exceed
    // the member size, or the subtraction below wraps.
    OffsetRead read = reader.Read(offset, buffer.data(), count);
    if (read.damaged || read.count != std::min<uint64_t>(count, BENCH_MEMBER_SIZE - offset))
        state.SkipWithError("the member did not read whole");
}

void BM_ReadDeflatedMemberFrontToBack(benchmark::State& state)
{
    MountedMember mounted;
    std::vector<uint8_t> buffer(BENCH_KERNEL_READ);
    for (auto _ : state) {
        // A new reader in every iteration starts without anything the previous one retained, while
        // the mount is shared.
        MemberOffsetReader reader(mounted.slot, 0);
        for (uint64_t offset = 0; offset < BENCH_MEMBER_SIZE; offset += BENCH_KERNEL_READ)
            Read(state, reader, offset, BENCH_KERNEL_READ, buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BENCH_MEMBER_SIZE));
}
BENCHMARK(BM_ReadDeflatedMemberFrontToBack)->Unit(benchmark::kMillisecond);

// The end first, which notes the restart points, then small reads anywhere.
void BM_ReadDeflatedMemberAtScatteredOffsets(benchmark::State& state)
{
    MountedMember mounted;
    std::vector<uint8_t> buffer(BENCH_SMALL_READ);
    for (auto _ : state) {
        MemberOffsetReader reader(mounted.slot, 0);
        Read(state, reader, BENCH_MEMBER_SIZE - BENCH_SMALL_READ, BENCH_SMALL_READ, buffer);
        // The step of 37 has no factor in common with 64, so each of the 64 slots of 4 MiB is read
        // once, out of order: i = 0, 1, 2 reads at 0, 148 and 40 MiB.
        for (int i = 0; i < BENCH_SCATTERED_READS; ++i)
            Read(state, reader, (BENCH_MEMBER_SIZE / BENCH_SCATTERED_READS) * ((i * 37) % BENCH_SCATTERED_READS),
                 BENCH_SMALL_READ, buffer);
        // Each iteration overwrites the counter, so the report shows what the last reader held
        // after all its reads.
        state.counters["retained_MiB"] = static_cast<double>(reader.RetainedBytes()) / (1024 * 1024);
    }
}
BENCHMARK(BM_ReadDeflatedMemberAtScatteredOffsets)->Unit(benchmark::kMillisecond);

} // namespace
