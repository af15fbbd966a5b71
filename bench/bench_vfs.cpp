// Mounting, lookups, listings and extraction through the file system's pack-file drivers.
#include "bench/bench_support.h"
#include "tools/fixtures/byte_writer.h"
#include "tools/fixtures/deflate.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/clipboard.h"
#include "vfs/file_system.h"
#include "vfs/paste_target.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t VPK_FOLDERS = 100;
constexpr size_t VPK_FILES_PER_FOLDER = 999;
constexpr size_t VPK_ROOT_FILES = 100;
constexpr uint32_t VPK_MEMBER_BYTES = 64;
constexpr uint64_t ZIP_ARCHIVE_BYTES = 200ull << 20;
constexpr size_t EXTRACT_MEMBERS = 200000;
constexpr size_t EXTRACT_FOLDERS = 200;
constexpr uint32_t EXTRACT_MEMBER_BYTES = 16;
constexpr uint32_t ZIP_MEMBER_BYTES = 1u << 20;
constexpr size_t MILLION_FOLDERS = 1000;
constexpr size_t MILLION_MEMBERS = 1000000;
constexpr size_t ZIP_DIRECTORY_MEMBERS = 200000;
constexpr size_t FLAT_MEMBERS = 16000;
constexpr uint32_t FLAT_SMALLEST_MEMBER = 64;
constexpr uint32_t FLAT_LARGEST_MEMBER = 4096;

void WriteBenchVpk(BenchPackFile& file)
{
    VpkWriter vpk;
    std::vector<uint8_t> data(VPK_MEMBER_BYTES, 'v');
    char name[64];
    for (size_t i = 0; i < VPK_ROOT_FILES; ++i) {
        std::snprintf(name, sizeof name, "readme%03zu.txt", i);
        vpk.Add(name, data);
        file.AddMember(name, VPK_MEMBER_BYTES);
    }
    for (size_t f = 0; f < VPK_FOLDERS; ++f) {
        for (size_t i = 0; i < VPK_FILES_PER_FOLDER; ++i) {
            std::snprintf(name, sizeof name, "set%03zu/materials/Texture%05zu.vtf", f, i);
            vpk.Add(name, data);
            file.AddMember(name, VPK_MEMBER_BYTES);
        }
    }
    file.Write(vpk.Bytes());
}

// A million members in a thousand folders, listed folder after folder in turn as the worst
// order for sorting, all sharing the bytes at the start of the file.
void WriteMillionVpk(BenchPackFile& file)
{
    static const char data[] = "member bytes\n";
    ByteWriter vpk;
    vpk.Text(data);
    char name[64];
    for (size_t i = 0; i < MILLION_MEMBERS; ++i) {
        int length = std::snprintf(name, sizeof name, "models/set%03zu/props/Prop_%06zu.mdl", i % MILLION_FOLDERS, i);
        vpk.U32(static_cast<uint32_t>(length));
        vpk.Text(std::string_view(name, static_cast<size_t>(length)));
        vpk.U32(0);
        vpk.U32(sizeof data - 1);
        if (i == 7)
            file.AddMember(name, sizeof data - 1);
    }
    vpk.U32(MILLION_MEMBERS);
    vpk.U32(sizeof data - 1);
    vpk.U8(0);
    file.Write(vpk.bytes);
}

// Members of text-like bytes (six bits each), deflated once and written many times,
// so the archive is made without holding it in memory.
void WriteBenchZip(BenchPackFile& file)
{
    std::mt19937 random(5);
    std::vector<uint8_t> data(ZIP_MEMBER_BYTES);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>('0' + random() % 64);
    std::vector<uint8_t> stored = DeflateRaw(data);
    uint32_t crc = ZipCrc(data);
    std::ofstream out(file.Path(), std::ios::binary);
    ZipStream zip(out);
    for (uint64_t written = 0; written < ZIP_ARCHIVE_BYTES; written += stored.size()) {
        std::string name = "data/block" + std::to_string(file.Members().size()) + ".bin";
        zip.Add(name, ZipMethod::Deflated, stored, crc, ZIP_MEMBER_BYTES);
        file.AddMember(name, ZIP_MEMBER_BYTES);
    }
    if (!zip.Finish())
        std::abort();
}

// The words of the flat archive's text members, which deflate to about a third.
constexpr const char* FLAT_WORDS[] = {"brick", "wall", "texture", "map", "model", "light", "room", "floor",
                                      "door", "stone", "metal", "wood", "glass", "water", "shadow", "vertex"};

// Small members of text, 64 to 4096 bytes, deflated, all in the archive's root: one folder
// takes every file.
std::vector<std::vector<uint8_t>> FlatMemberBytes()
{
    std::mt19937 random(2);
    std::vector<std::vector<uint8_t>> members;
    for (size_t i = 0; i < FLAT_MEMBERS; ++i) {
        std::uniform_real_distribution<double> logSize(std::log(FLAT_SMALLEST_MEMBER), std::log(FLAT_LARGEST_MEMBER));
        size_t size = static_cast<size_t>(std::exp(logSize(random)));
        std::string text;
        while (text.size() < size)
            text += std::string(FLAT_WORDS[random() % std::size(FLAT_WORDS)]) + " ";
        members.emplace_back(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
    }
    return members;
}

std::string FlatMemberName(size_t i)
{
    char name[32];
    std::snprintf(name, sizeof name, "member%06zu.txt", i);
    return name;
}

void WriteFlatZip(BenchPackFile& file)
{
    ZipWriter zip;
    std::vector<std::vector<uint8_t>> members = FlatMemberBytes();
    for (size_t i = 0; i < members.size(); ++i) {
        zip.AddFile(FlatMemberName(i), members[i]);
        file.AddMember(FlatMemberName(i), static_cast<uint32_t>(members[i].size()));
    }
    file.Write(zip.Bytes());
}

// How the directory of a ZIP of tiny members lists them.
enum class ZipDirectoryOrder {
    InOrder,  // as the members lie in the file
    Reversed, // from the last in the file to the first
    // reversed, with one more entry that names the first member's data: the members' data no
    // longer lies apart, and every member is checked against those listed before it
    ReversedSharing,
};

void WriteZipDirectory(BenchPackFile& file, ZipDirectoryOrder order)
{
    ZipWriter zip;
    std::vector<uint8_t> data(EXTRACT_MEMBER_BYTES, 'z');
    char name[64];
    for (size_t i = 0; i < ZIP_DIRECTORY_MEMBERS; ++i) {
        std::snprintf(name, sizeof name, "folder%03zu/member%06zu.txt", i % EXTRACT_FOLDERS, i);
        zip.AddFile(name, data, ZipMethod::Stored);
        file.AddMember(name, EXTRACT_MEMBER_BYTES);
    }
    if (order == ZipDirectoryOrder::ReversedSharing)
        zip.AddAlias("shared.txt", 0);
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = zip.Bytes(&extents);
    if (order == ZipDirectoryOrder::InOrder) {
        file.Write(bytes);
        return;
    }
    auto at = [&bytes](size_t offset) { return bytes.begin() + static_cast<std::ptrdiff_t>(offset); };
    std::vector<uint8_t> turned(bytes.begin(), at(extents.front().recordBegin));
    for (auto extent = extents.rbegin(); extent != extents.rend(); ++extent)
        turned.insert(turned.end(), at(extent->recordBegin), at(extent->recordEnd));
    turned.insert(turned.end(), at(extents.back().recordEnd), bytes.end());
    file.Write(turned);
}

// Tiny members in a few folders, as a game's sound or script pack holds them.
void WriteExtractVpk(BenchPackFile& file)
{
    VpkWriter vpk;
    std::vector<uint8_t> data(EXTRACT_MEMBER_BYTES, 'e');
    char name[64];
    for (size_t i = 0; i < EXTRACT_MEMBERS; ++i) {
        std::snprintf(name, sizeof name, "folder%03zu/member%06zu.txt", i % EXTRACT_FOLDERS, i);
        vpk.Add(name, data);
        file.AddMember(name, EXTRACT_MEMBER_BYTES);
    }
    file.Write(vpk.Bytes());
}

const BenchPackFile& BenchVpk()
{
    static const BenchPackFile file("pack000.vpk", WriteBenchVpk);
    return file;
}

const BenchPackFile& BenchZip()
{
    static const BenchPackFile file("archive.zip", WriteBenchZip);
    return file;
}

void BM_MountVpkOf100000Members(benchmark::State& state)
{
    MeasureMount(state, BenchVpk());
}
BENCHMARK(BM_MountVpkOf100000Members)->Unit(benchmark::kMillisecond);

// What `vaultpeek-cli cat pack.vpk/MEMBER` does with a VPK of a million members: mount it on
// a fresh file system and read one member.
void BM_MountVpkOf1000000MembersAndReadOne(benchmark::State& state)
{
    static const BenchPackFile vpk("million.vpk", WriteMillionVpk);
    const BenchMember& member = vpk.Members().front();
    for (auto _ : state) {
        FileSystem fileSystem;
        fileSystem.Init(16, vpk.TempFolder());
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> content = fileSystem.ReadWholeFile(vpk.Path() + "/" + member.name, &size);
        if (size != member.size)
            state.SkipWithError("short member");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * MILLION_MEMBERS));
}
BENCHMARK(BM_MountVpkOf1000000MembersAndReadOne)->Unit(benchmark::kMillisecond);

// Reading the directory finds the members whose data overlaps another's: the argument is the
// ZipDirectoryOrder.
void BM_MountZipOf200000Members(benchmark::State& state)
{
    using Order = ZipDirectoryOrder;
    static const BenchPackFile inOrder("in-order.zip",
                                       [](BenchPackFile& file) { WriteZipDirectory(file, Order::InOrder); });
    static const BenchPackFile reversed("reversed.zip",
                                        [](BenchPackFile& file) { WriteZipDirectory(file, Order::Reversed); });
    static const BenchPackFile sharing("sharing.zip",
                                       [](BenchPackFile& file) { WriteZipDirectory(file, Order::ReversedSharing); });
    const BenchPackFile* files[] = {&inOrder, &reversed, &sharing};
    MeasureMount(state, *files[state.range(0)]);
}
BENCHMARK(BM_MountZipOf200000Members)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Arg(2);

void BM_LookUp100000Paths(benchmark::State& state)
{
    const BenchPackFile& vpk = BenchVpk();
    std::vector<std::string> paths;
    for (const BenchMember& member : vpk.Members())
        paths.push_back(vpk.Path() + "/" + member.name);
    std::shuffle(paths.begin(), paths.end(), std::mt19937(9));
    FileSystem fileSystem;
    fileSystem.Init(16, vpk.TempFolder());
    for (auto _ : state) {
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(fileSystem.ResolveEntry(path));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paths.size()));
}
BENCHMARK(BM_LookUp100000Paths)->Unit(benchmark::kMillisecond);

void BM_ListPackRoot(benchmark::State& state)
{
    const BenchPackFile& vpk = BenchVpk();
    FileSystem fileSystem;
    fileSystem.Init(16, vpk.TempFolder());
    std::string pattern = vpk.Path() + "/*";
    for (auto _ : state) {
        size_t items = fileSystem.List(pattern).items.size();
        if (items != VPK_ROOT_FILES + VPK_FOLDERS)
            state.SkipWithError("wrong listing");
    }
}
BENCHMARK(BM_ListPackRoot)->Unit(benchmark::kMillisecond);

void BM_ReadZipOf200MiB(benchmark::State& state)
{
    const BenchPackFile& zip = BenchZip();
    uint64_t decoded = 0;
    for (auto _ : state) {
        FileSystem fileSystem;
        fileSystem.Init(16, zip.TempFolder());
        decoded += ReadEveryMember(state, fileSystem, zip);
    }
    state.SetBytesProcessed(static_cast<int64_t>(decoded));
}
BENCHMARK(BM_ReadZipOf200MiB)->Unit(benchmark::kMillisecond);

// What `vaultpeek-cli extract PACK -o DIR` does, in every iteration: one listing walk, then
// every member read by its entry and written to a fresh folder, by as many threads as the
// benchmark's argument says. What an iteration wrote is removed outside the time measured.
void MeasureExtract(benchmark::State& state, const BenchPackFile& pack)
{
    static uint32_t run = 0;
    for (auto _ : state) {
        FileSystem fileSystem;
        fileSystem.Init(16, pack.TempFolder());
        Clipboard clipboard(fileSystem);
        clipboard.CopyPath(pack.Path());
        PasteTarget target(pack.TempFolder() + "/out" + std::to_string(run++), static_cast<unsigned>(state.range(0)));
        PasteResult result = clipboard.Paste(target, nullptr);
        if (result.copied != pack.Members().size() || result.failed != 0)
            state.SkipWithError("not every member was extracted");
        state.PauseTiming();
        std::error_code ignored;
        std::filesystem::remove_all(target.Folder(), ignored);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pack.Members().size()));
}

const BenchPackFile& BenchFlatZip()
{
    static const BenchPackFile file("flat.zip", WriteFlatZip);
    return file;
}

const BenchPackFile& BenchExtractVpk()
{
    static const BenchPackFile file("extract.vpk", WriteExtractVpk);
    return file;
}

// Tiny members in 200 folders: making the files is nearly all of it.
void BM_Extract200000Members(benchmark::State& state)
{
    MeasureExtract(state, BenchExtractVpk());
}
BENCHMARK(BM_Extract200000Members)->Unit(benchmark::kMillisecond)->Iterations(2)->Arg(1)->Arg(8)->UseRealTime();

// The 200 MiB ZIP of deflated members of a megabyte each, all in one folder: inflating is
// nearly all of it.
void BM_ExtractZipOf200MiB(benchmark::State& state)
{
    MeasureExtract(state, BenchZip());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BenchZip().Members().size() * ZIP_MEMBER_BYTES));
}
BENCHMARK(BM_ExtractZipOf200MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(8)->UseRealTime();

} // namespace

namespace {

// 16 000 small deflated members into one folder, beside its floor below.
void BM_Extract16000MembersIntoOneFolder(benchmark::State& state)
{
    MeasureExtract(state, BenchFlatZip());
}
BENCHMARK(BM_Extract16000MembersIntoOneFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(8)->UseRealTime();

// The floor of the one folder: the same bytes, held inflated in memory, written by a plain loop
// of open, write and close into a fresh folder.
void BM_Write16000FilesIntoOneFolderFromMemory(benchmark::State& state)
{
    const BenchPackFile& pack = BenchFlatZip();
    const std::vector<std::vector<uint8_t>> members = FlatMemberBytes();
    static uint32_t run = 0;
    for (auto _ : state) {
        const std::string folder = pack.TempFolder() + "/floor" + std::to_string(run++);
        std::filesystem::create_directories(folder);
        for (size_t i = 0; i < members.size(); ++i) {
            std::FILE* out = std::fopen((folder + "/" + FlatMemberName(i)).c_str(), "wb");
            if (out == nullptr || std::fwrite(members[i].data(), 1, members[i].size(), out) != members[i].size())
                state.SkipWithError("a file cannot be written");
            if (out != nullptr)
                std::fclose(out);
        }
        state.PauseTiming();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * members.size()));
}
BENCHMARK(BM_Write16000FilesIntoOneFolderFromMemory)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
