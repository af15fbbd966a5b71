/*
 * Exercises the platform file layer against real folders: path lookup without regard to case,
 * wildcard matching, listing, writing and the per-user cache folders. The file tests build a small
 * tree in a TempFolder and ask for it under other spellings, which tells most on a file system
 * that keeps case apart. The last test changes process-wide environment variables instead, so it
 * must not run beside code that reads them.
 */
#include "platform/real_file.h"
#include "platform/real_path.h"
#include "platform/user_folders.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(RealPath, FindsMixedCaseSpellingsComponentByComponent)
{
    TempFolder folder;
    folder.Write("Game/Materials/Brick.VTF", Bytes("pixels"));

    struct Case {
        std::string asked;
        std::string found;
    };
    // Backslashes count as separators. Where a component has no match, as with missing, it and
    // what follows stay as asked behind the part already corrected.
    const Case cases[] = {
        {"game/materials/brick.vtf", "Game/Materials/Brick.VTF"},
        {"GAME\\MATERIALS\\BRICK.vtf", "Game/Materials/Brick.VTF"},
        {"Game/Materials/Brick.VTF", "Game/Materials/Brick.VTF"},
        {"game/missing/brick.vtf", "Game/missing/brick.vtf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::HostPath(folder / c.asked), folder / c.found) << c.asked;

    platform::RealFile file;
    ASSERT_TRUE(file.Open(folder / "GAME\\materials\\brick.vtf"));
    char bytes[6];
    EXPECT_TRUE(file.ReadExact(0, bytes, 6));
    EXPECT_EQ(std::string(bytes, 6), "pixels");
    // Six bytes asked at offset 4 of a six-byte file leave only 2 to read. ReadAt reports the
    // short count, while ReadExact treats it as failure.
    EXPECT_EQ(file.ReadAt(4, bytes, 6), 2u);
    EXPECT_FALSE(file.ReadExact(4, bytes, 6));
}

TEST(RealPath, MatchesWildcardsWithoutRegardToCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // The pattern has to cover the whole name: *.vpk refuses a trailing .bak.
    const Case cases[] = {
        {"*", "anything", true},       {"*.vpk", "PACK000.VPK", true}, {"*.vpk", "pack000.vpk.bak", false},
        {"pack00?.vpk", "pack001.vpk", true}, {"*.bsp", "a.bs", false}, {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},    {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MatchWildcard(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(RealFolders, ListWriteAndCreate)
{
    TempFolder folder;
    folder.Write("b.txt", Bytes("bb"));
    folder.Write("A.txt", Bytes("a"));
    folder.Write("sub/c.dat", Bytes("c"));

    std::vector<platform::FolderItem> items;
    ASSERT_TRUE(platform::ListFolder(folder.Path(), "*.txt", items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "A.txt");
    EXPECT_EQ(items[1].name, "b.txt");
    EXPECT_EQ(items[1].size, 2u);
    EXPECT_FALSE(platform::ListFolder(folder / "none", "*", items));

    // Writing does not make missing parent folders, so the same call succeeds only once
    // CreateFolderTree has run.
    EXPECT_FALSE(platform::WriteRealFile(folder / "no/such/folder.bin", "x", 1));
    EXPECT_TRUE(platform::CreateFolderTree(folder / "no/such"));
    EXPECT_TRUE(platform::WriteRealFile(folder / "no/such/folder.bin", "x", 1));
    EXPECT_TRUE(platform::IsFile(folder / "no/such/folder.bin"));
    EXPECT_TRUE(platform::IsFolder(folder / "NO/Such"));
    EXPECT_GT(platform::ModificationTime(folder / "no/such/folder.bin"), 0);
    EXPECT_EQ(platform::ModificationTime(folder / "missing"), 0);
}

TEST(UserFolders, FollowTheXdgCacheFolder)
{
    const char* saved = std::getenv("XDG_CACHE_HOME");
    // The text is copied because a later setenv may invalidate the pointer from getenv.
    std::string restore = saved != nullptr ? saved : "";
    ::setenv("XDG_CACHE_HOME", "/var/cache/someone", 1);
    EXPECT_EQ(platform::TempFolder(), "/var/cache/someone/Vaultpeek/temp/");
    EXPECT_EQ(platform::ThumbnailFolder(), "/var/cache/someone/Vaultpeek/thumbnails/");
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", "/home/user", 1);
    EXPECT_EQ(platform::TempFolder(), "/home/user/.cache/Vaultpeek/temp/");
    if (saved != nullptr)
        ::setenv("XDG_CACHE_HOME", restore.c_str(), 1);
}
