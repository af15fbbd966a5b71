/*
 * Exercises FileSystem and Clipboard on real files and folders, without any pack file, after two
 * checks of the name folding that lookups depend on. Each test fills a TempFolder of its own and
 * gives the file system a temp folder inside it. Covered are reads that are whole, partial or
 * short, listings that leave out dot folders, and pastes that must not leave their target.
 */
#include "tests/support/temp_folder.h"
#include "vfs/canonical_name.h"
#include "vfs/clipboard.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Marks folders with a trailing slash and keeps the order of the listing, so the tests check the
// kind and the order too.
std::vector<std::string> ListNames(FileSystem& fileSystem, const std::string& pattern)
{
    std::vector<std::string> names;
    for (const ListedItem& item : fileSystem.List(pattern).items)
        names.push_back(item.name + (item.isFolder ? "/" : ""));
    return names;
}

} // namespace

TEST(CanonicalNames, Fold)
{
    EXPECT_EQ(CanonicalName("Materials/Walls\\brick~{x}.vtf"), "MATERIALS\\WALLS\\BRICK^[X].VTF");
    // Only ASCII letters are folded: the byte 0xE9 stays as it is on both sides of the T.
    EXPECT_EQ(CanonicalName("\xe9t\xe9"), "\xe9T\xe9");
    EXPECT_TRUE(CanonicalLess("AB", "ABC"));
    // Bytes compare as unsigned: the backslash is 0x5C and comes before 0xE9. As signed characters
    // 0xE9 would be negative and come first.
    EXPECT_TRUE(CanonicalLess("A\\", "A\xe9"));
}

TEST(FileSystemRealFiles, ReadsSizesAndListsRealFolders)
{
    TempFolder folder;
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    folder.Write("game/readme.txt", Bytes("hello"));
    folder.Write("game/empty.txt", {});
    folder.Write("game/.hidden/x", Bytes("x"));
    folder.Write("game/sub/y", Bytes("y"));

    EXPECT_EQ(fileSystem.FileSize(folder / "game/readme.txt"), 5u);
    EXPECT_EQ(fileSystem.FileSize(folder / "game/missing.txt"), 0u);
    uint32_t size = 99;
    auto content = fileSystem.ReadWholeFile(folder / "GAME/README.TXT", &size);
    ASSERT_TRUE(content);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(content.get()), size), "hello");
    // An empty file gives a buffer and the size 0, while a missing one gives null, so the pointer
    // is what tells success.
    EXPECT_TRUE(fileSystem.ReadWholeFile(folder / "game/empty.txt", &size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(fileSystem.ReadWholeFile(folder / "game/missing.txt", &size));
    EXPECT_EQ(size, 0u);

    uint8_t buffer[3] = {};
    // Asking for fewer bytes than the file has succeeds and gives its beginning.
    EXPECT_TRUE(fileSystem.ReadIntoBuffer(folder / "game/readme.txt", buffer, 3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "hel");
    EXPECT_FALSE(fileSystem.ReadIntoBuffer(folder / "game/missing.txt", buffer, 3));

    EXPECT_EQ(ListNames(fileSystem, folder / "game/*"), (std::vector<std::string>{"empty.txt", "readme.txt", "sub/"}));
    EXPECT_EQ(ListNames(fileSystem, folder / "game\\*.txt"), (std::vector<std::string>{"empty.txt", "readme.txt"}));
    // A dot folder is left out of its parent's listing but can be listed when the path names it.
    EXPECT_FALSE(ListNames(fileSystem, folder / "game/.hidden/../.hidden/*").empty());
    EXPECT_TRUE(fileSystem.List("no-separator").items.empty());
}

TEST(FileSystemRealFiles, FolderWithOnlyDotFoldersListsNothing)
{
    TempFolder folder;
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    folder.Write("dots/.git/config", Bytes("x"));
    EXPECT_TRUE(ListNames(fileSystem, folder / "dots/*").empty());
}

TEST(FileSystemRealFiles, AFileThatReadsShortOfItsSizeIsNotTakenAsWhole)
{
    // A kernel attribute file gives a page for its size and fewer bytes when it is read.
    const std::string attribute = "/sys/devices/system/cpu/online";
    std::ifstream stream(attribute, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::error_code error;
    uint64_t stated = std::filesystem::file_size(attribute, error);
    if (error || bytes.empty() || bytes.size() >= stated)
        GTEST_SKIP() << attribute << " reads as much as its size says";
    TempFolder folder;
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    uint32_t size = fileSystem.FileSize(attribute);
    ASSERT_EQ(size, stated);
    std::vector<uint8_t> buffer(size);
    // The buffer has the stated size, which the file cannot fill, so the read has to fail rather
    // than leave the rest of the buffer unfilled.
    EXPECT_FALSE(fileSystem.ReadIntoBuffer(attribute, buffer.data(), size));
    // Read whole, it gives the bytes it has and their count.
    uint32_t read = 0;
    std::unique_ptr<uint8_t[]> content = fileSystem.ReadWholeFile(attribute, &read);
    ASSERT_TRUE(content);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(content.get()), read), bytes);
}

TEST(FileSystemRealFiles, PasteRecreatesFoldersAndStaysInsideTheTarget)
{
    TempFolder folder;
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    folder.Write("game/a.txt", Bytes("a"));
    folder.Write("game/deep/er/b.txt", Bytes("bb"));

    Clipboard clipboard(fileSystem);
    clipboard.CopyFolderTree(folder / "game");
    // The paths are relative to the copied folder, which is what lets Paste build deep/er again
    // below another target.
    EXPECT_EQ(clipboard.clipboard, (std::vector<std::string>{"a.txt", "deep/er/b.txt"}));
    PasteResult result = clipboard.Paste(folder / "out", nullptr);
    EXPECT_EQ(result.copied, 2u);
    EXPECT_EQ(result.failed, 0u);
    EXPECT_EQ(ReadBytes(folder / "out/deep/er/b.txt"), Bytes("bb"));

    // Starts the clipboard anew: the paste below counts three files, one copied and two failed,
    // with nothing left of the earlier two.
    clipboard.CopyFile(folder / "game", "a.txt");
    clipboard.AddFile("missing.txt", "");
    // This folder climbs out of the target with its two steps up, so Paste must count the file as
    // failed.
    clipboard.AddFile("a.txt", "..\\..\\game");
    result = clipboard.Paste(folder / "out2", nullptr);
    EXPECT_EQ(result.copied, 1u);
    EXPECT_EQ(result.failed, 2u);
}
