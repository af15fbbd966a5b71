#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/bsp_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

std::vector<uint8_t> VpkOf(const std::vector<std::pair<std::string, std::string>>& members)
{
    VpkWriter vpk;
    for (const auto& [name, text] : members)
        vpk.Add(name, Bytes(text));
    return vpk.Bytes();
}

std::vector<uint8_t> MapWithPackFile(const std::string& textureText)
{
    ZipWriter packFile;
    packFile.AddFile("materials/b.vtf", Bytes(textureText));
    BspWriter map;
    map.SetLump(BSP_LUMP_ENTITIES, Bytes("{}"));
    map.SetLump(BSP_LUMP_PACKFILE, packFile.Bytes());
    return map.Bytes();
}

// The copy's path for a nested pack file: the outer path's separators, dots, colons and
// line breaks become '_' below the temp folder.
std::string NestedCopyPath(const FileSystem& fileSystem, const std::string& outerPack, const std::string& inner)
{
    std::string mangled = outerPack;
    for (char& c : mangled) {
        if (c == '/' || c == '\\' || c == '.' || c == ':' || c == '\r' || c == '\n')
            c = '_';
    }
    return fileSystem.TempFolderPath() + mangled + "/" + inner;
}

void SetModificationTime(const std::string& path, std::chrono::seconds fromNow)
{
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + fromNow);
}

} // namespace

TEST(FileSystemPacks, LookupsFoldNamesAndListingsShowDisplayNames)
{
    TempFolder folder;
    std::string pack = folder.Write("data/x.vpk", VpkOf({{"materials/walls/brick.vtf", "brick"},
                                                         {"A/BC.TXT", "bc"},
                                                         {"A/B/X.TXT", "x"},
                                                         {"C.TXT", "c"},
                                                         {"odd~name.txt", "tilde"}}));
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    PackEntry* entry = fileSystem.ResolveEntry(pack + "\\Materials/Walls\\Brick.VTF");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry, fileSystem.ResolveEntry(pack + "/materials/walls/brick.vtf"));
    EXPECT_EQ(entry->name, "MATERIALS\\WALLS\\BRICK.VTF");

    EXPECT_EQ(ListNames(fileSystem, pack), (std::vector<std::string>{"A/", "C.txt", "Materials/", "Odd^Name.txt"}));
    EXPECT_EQ(ListNames(fileSystem, pack + "/a"), (std::vector<std::string>{"Bc.txt", "B/"}));
    EXPECT_EQ(ListNames(fileSystem, pack + "\\A\\B"), (std::vector<std::string>{"X.txt"}));
    EXPECT_EQ(ReadText(fileSystem, pack + "/odd~name.txt"), "tilde");
    EXPECT_EQ(ReadText(fileSystem, pack + "/ODD^NAME.TXT"), "tilde");

    // The last component is never mounted: the pack file itself is a real file.
    EXPECT_EQ(fileSystem.FileSize(pack), ReadBytes(pack).size());
    EXPECT_EQ(ReadMember(fileSystem, pack), ReadBytes(pack));
    FindData data;
    EXPECT_EQ(fileSystem.FindFirst(pack + "/missing/*", data), -1);
}

TEST(FileSystemPacks, DottedFolderInsideAPackIsTakenForAPackFile)
{
    TempFolder folder;
    std::string pack = folder.Write("x.vpk", VpkOf({{"models/v1.0/a.txt", "a"}, {"models/b.txt", "b"}}));
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    EXPECT_EQ(ListNames(fileSystem, pack + "/models"), (std::vector<std::string>{"B.txt", "V1.0/"}));
    EXPECT_EQ(fileSystem.ResolveEntry(pack + "/models/v1.0/a.txt"), nullptr);
    EXPECT_EQ(fileSystem.FileSize(pack + "/models/v1.0/a.txt"), 0u);
    EXPECT_EQ(ReadText(fileSystem, pack + "/models/b.txt"), "b");
}

TEST(FileSystemPacks, LookupsSearchTheSiblingPackFiles)
{
    TempFolder folder;
    std::string first = folder.Write("game/pack000.vpk", VpkOf({{"a.txt", "in 000"}, {"shared.txt", "000"}}));
    folder.Write("game/pack001.vpk", VpkOf({{"b.txt", "in 001"}, {"shared.txt", "001"}}));
    std::string last = folder.Write("game/pack003.vpk", VpkOf({{"sound/c.wav", "in 003"}}));
    folder.Write("game/other.zip", Bytes("not a sibling"));
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");

    EXPECT_EQ(ReadText(fileSystem, first + "/sound/c.wav"), "in 003");
    EXPECT_EQ(ReadText(fileSystem, last + "/a.txt"), "in 000");
    EXPECT_EQ(ReadText(fileSystem, first + "/shared.txt"), "000");
    EXPECT_EQ(ReadText(fileSystem, folder / "game/pack001.vpk/shared.txt"), "001");
    EXPECT_EQ(fileSystem.ResolveEntry(first + "/missing.txt"), nullptr);

    ASSERT_TRUE(fileSystem.MountPackFile(first));
    EXPECT_EQ(fileSystem.Mount(0).siblings, (std::vector<std::string>{"pack001.vpk", "pack003.vpk"}));
    // A listing shows only the pack file named.
    EXPECT_EQ(ListNames(fileSystem, first), (std::vector<std::string>{"A.txt", "Shared.txt"}));
}

TEST(FileSystemPacks, SixteenPackFilesStayMountedMostRecentFirst)
{
    TempFolder folder;
    std::vector<std::string> packs;
    for (int i = 0; i < 17; ++i) {
        std::string name = "f" + std::to_string(i);
        packs.push_back(folder.Write(name + "/" + name + ".vpk", VpkOf({{"file.txt", name}})));
    }
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    for (size_t i = 0; i < packs.size(); ++i)
        EXPECT_EQ(ReadText(fileSystem, packs[i] + "/file.txt"), "f" + std::to_string(i));
    ASSERT_EQ(fileSystem.MountCount(), 16u);
    EXPECT_EQ(fileSystem.Mount(0).path, packs[16]);
    EXPECT_EQ(fileSystem.Mount(15).path, packs[1]);

    // Re-reading a mounted pack file moves it to the front without reading its directory.
    EXPECT_EQ(ReadText(fileSystem, packs[5] + "/file.txt"), "f5");
    EXPECT_EQ(fileSystem.Mount(0).path, packs[5]);
    EXPECT_EQ(fileSystem.Mount(15).path, packs[1]);

    // The unmounted one is mounted again from its new directory.
    folder.Write("f0/f0.vpk", VpkOf({{"new.txt", "rewritten"}}));
    EXPECT_EQ(ReadText(fileSystem, packs[0] + "/new.txt"), "rewritten");
    EXPECT_EQ(fileSystem.Mount(0).path, packs[0]);
    EXPECT_EQ(fileSystem.MountCount(), 16u);
    for (uint32_t i = 0; i < fileSystem.MountCount(); ++i)
        EXPECT_NE(fileSystem.Mount(i).path, packs[1]);
}

TEST(FileSystemPacks, NestedPackFileIsCopiedOnceAndAgainWhenTheOuterIsNewer)
{
    TempFolder folder;
    std::string map = folder.Write("maps/a.bsp", MapWithPackFile("first"));
    std::string copy;
    {
        FileSystem fileSystem;
        fileSystem.Init(16, folder / "temp");
        copy = NestedCopyPath(fileSystem, map, "PackFile.zip");
        EXPECT_FALSE(platform::IsFile(copy));
        EXPECT_EQ(ReadText(fileSystem, map + "/PackFile.zip/materials/b.vtf"), "first");
        EXPECT_EQ(fileSystem.Mount(0).path, copy);
        EXPECT_TRUE(platform::IsFile(copy));
    }
    // A later run reuses the copy while it is newer than the map.
    SetModificationTime(map, std::chrono::seconds(-20));
    SetModificationTime(copy, std::chrono::seconds(-10));
    int64_t copied = platform::ModificationTime(copy);
    {
        FileSystem fileSystem;
        fileSystem.Init(16, folder / "temp");
        EXPECT_EQ(ReadText(fileSystem, map + "\\packfile.zip\\materials\\B.VTF"), "first");
        EXPECT_EQ(platform::ModificationTime(copy), copied);
    }
    // A map changed since is copied again.
    folder.Write("maps/a.bsp", MapWithPackFile("second version"));
    {
        FileSystem fileSystem;
        fileSystem.Init(16, folder / "temp");
        EXPECT_EQ(ReadText(fileSystem, map + "/PackFile.zip/materials/b.vtf"), "second version");
        EXPECT_NE(platform::ModificationTime(copy), copied);
    }
}

TEST(FileSystemPacks, ProbeRemembersTheLastAcceptedPath)
{
    TempFolder folder;
    std::string first = folder.Write("first.vpk", VpkOf({{"a.txt", "a"}}));
    std::string second = folder.Write("second.vpk", VpkOf({{"b.txt", "b"}}));
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    EXPECT_EQ(fileSystem.ProbeDriver(first), VPK_DRIVER_INDEX);
    // Accepted again without the file being read.
    folder.Write("first.vpk", Bytes("no longer a pack file"));
    EXPECT_EQ(fileSystem.ProbeDriver(first), VPK_DRIVER_INDEX);
    EXPECT_EQ(fileSystem.ProbeDriver(second), VPK_DRIVER_INDEX);
    EXPECT_EQ(fileSystem.ProbeDriver(first), -1);
    EXPECT_FALSE(fileSystem.MountPackFile(first));
    EXPECT_FALSE(fileSystem.MountPackFile(folder / "missing.vpk"));
}
