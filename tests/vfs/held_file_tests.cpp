#include "tests/support/temp_folder.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/file_system.h"
#include "vfs/folder_listing.h"
#include "vfs/held_file.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The bytes a held file reads, or a note that it reads none.
std::vector<uint8_t> Read(const HeldFile& file)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadHeldFile(file, size);
    return bytes ? std::vector<uint8_t>(bytes.get(), bytes.get() + size) : Bytes("(none)");
}

// Named with the reads from many threads, which the ThreadSanitizer build runs.
TEST(ParallelReads, HeldListedFilesAreReadOnAnyThreadWhilePackFilesComeAndGo)
{
    TempFolder folder;
    ZipWriter zip;
    zip.AddFile("textures/wall.tga", Bytes("wall bytes"));
    zip.AddFile("textures/empty.tga", {});
    folder.Write("pack.zip", zip.Bytes());
    folder.Write("real/floor.tga", Bytes("floor bytes"));
    for (int i = 0; i < 16; ++i) {
        ZipWriter other;
        other.AddFile("x.txt", Bytes("x"));
        folder.Write("other" + std::to_string(i) + ".zip", other.Bytes());
    }
    FileSystem fileSystem;
    ASSERT_TRUE(fileSystem.Init(16, folder / "temp"));
    std::vector<ListedItem> members = TakeListing(fileSystem, folder / "pack.zip/textures");
    std::vector<ListedItem> files = TakeListing(fileSystem, folder / "real");
    ASSERT_EQ(members.size(), 2u);
    ASSERT_EQ(files.size(), 1u);
    // Sixteen other pack files push the listed one out of the mount list; holding a member
    // mounts it again.
    for (int i = 0; i < 16; ++i)
        fileSystem.FileSize(folder / ("other" + std::to_string(i) + ".zip/x.txt"));
    ASSERT_EQ(fileSystem.MountedPack(folder / "pack.zip"), nullptr);
    std::vector<HeldFile> held;
    for (const ListedItem& item : members)
        held.push_back(HoldListedFile(fileSystem, folder / "pack.zip/textures/" + item.name, item.member));
    held.push_back(HoldListedFile(fileSystem, folder / "real/floor.tga", files.front().member));
    held.push_back(HoldListedFile(fileSystem, folder / "real/gone.tga", MemberRef{}));
    // It stays readable while other pack files take its place again.
    std::vector<std::vector<uint8_t>> read(held.size());
    std::thread reader([&] {
        for (size_t i = 0; i < held.size(); ++i)
            read[i] = Read(held[i]);
    });
    for (int i = 0; i < 16; ++i)
        fileSystem.FileSize(folder / ("other" + std::to_string(i) + ".zip/x.txt"));
    reader.join();
    // The listing is in name order: empty.tga, then wall.tga.
    const std::vector<std::vector<uint8_t>> expected = {{}, Bytes("wall bytes"), Bytes("floor bytes"), Bytes("(none)")};
    EXPECT_EQ(read, expected);
    fileSystem.Shutdown();
}

} // namespace
