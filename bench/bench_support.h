#pragma once

#include "platform/real_file.h"
#include "vfs/file_system.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// One member of a generated pack file: its path inside it and the size it reads as.
struct BenchMember {
    std::string name;
    uint32_t size = 0;
};

// A pack file generated once per run in a folder of its own, which goes at the end of the
// run, and the members it holds.
class BenchPackFile {
public:
    // write fills the file at Path() and names its members with AddMember.
    BenchPackFile(const std::string& fileName, void (*write)(BenchPackFile& file))
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vaultpeek-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        path = folder + "/" + fileName;
        write(*this);
    }

    ~BenchPackFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    BenchPackFile(const BenchPackFile&) = delete;
    BenchPackFile& operator=(const BenchPackFile&) = delete;

    const std::string& Path() const { return path; }
    // The file system's temp folder, beside the pack file.
    std::string TempFolder() const { return folder + "/temp"; }
    const std::vector<BenchMember>& Members() const { return members; }

    void Write(const std::vector<uint8_t>& bytes) const
    {
        if (!platform::WriteRealFile(path, bytes.data(), bytes.size()))
            std::abort();
    }
    void AddMember(std::string name, uint32_t size) { members.push_back({std::move(name), size}); }

private:
    std::string folder;
    std::string path;
    std::vector<BenchMember> members;
};

// Reads every member through its path, as extracting the whole pack file does; the bytes
// read. A member that reads as another size than it was written with ends the benchmark.
inline uint64_t ReadEveryMember(benchmark::State& state, FileSystem& fileSystem, const BenchPackFile& file)
{
    uint64_t bytes = 0;
    for (const BenchMember& member : file.Members()) {
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> content = fileSystem.ReadWholeFile(file.Path() + "/" + member.name, &size);
        if (size != member.size)
            state.SkipWithError("short member");
        bytes += size;
    }
    return bytes;
}

// Mounts the pack file on a fresh file system in every iteration.
inline void MeasureMount(benchmark::State& state, const BenchPackFile& file)
{
    for (auto _ : state) {
        FileSystem fileSystem;
        fileSystem.Init(16, file.TempFolder());
        fileSystem.MountPackFile(file.Path());
        benchmark::DoNotOptimize(fileSystem.Mount(0).entries.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.Members().size()));
}

// Reads every member of the pack file, mounted once, in every iteration.
inline void MeasureReadEveryMember(benchmark::State& state, const BenchPackFile& file)
{
    FileSystem fileSystem;
    fileSystem.Init(16, file.TempFolder());
    fileSystem.MountPackFile(file.Path());
    uint64_t bytes = 0;
    for (auto _ : state)
        bytes += ReadEveryMember(state, fileSystem, file);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.Members().size()));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
