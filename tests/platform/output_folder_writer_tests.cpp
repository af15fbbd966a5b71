/*
 * Gives OutputFolder full paths inside and outside its root and checks both the reason it reports
 * and what is left on disk. TakeRefusal is read after each refused call, so a reason is matched to
 * the call that caused it. Folders outside the root are made with CreateFolderTree, which does not
 * go through the OutputFolder under test.
 */
#include "platform/output_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

// Writers given an output folder name real paths; the folder takes those below it and
// refuses every other, saying why.
TEST(OutputFolderWriter, TakesRealPathsBelowItsRootAndRefusesTheOthers)
{
    TempFolder folder;
    ASSERT_TRUE(platform::CreateFolderTree(folder / "elsewhere"));
    platform::OutputFolder output(folder / "out");
    ASSERT_TRUE(output.MakeFolders(folder / "out")) << "the root itself";
    ASSERT_TRUE(output.MakeFolders(folder / "out/sub/deeper"));
    ASSERT_TRUE(output.WriteWhole(folder / "out/sub/deeper/a.bin", "ab", 2));
    EXPECT_EQ(ReadBytes(folder / "out/sub/deeper/a.bin"), Bytes("ab"));
    // No refusal may be pending after the successes, so the texts found below come from the
    // refused calls.
    EXPECT_TRUE(output.TakeRefusal().empty());

    struct Case {
        const char* path; // below the temporary folder
        const char* refusal;
    };
    // The third path begins with the root's own text and leaves it through "..", so it gets a
    // different reason from the two that never start at the root.
    const Case cases[] = {
        {"elsewhere/b.bin", "not a path inside the folder"},
        {"outside.bin", "not a path inside the folder"},
        {"out/../outside.bin", "not a name inside the folder"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(output.WriteWhole(folder / c.path, "x", 1)) << c.path;
        EXPECT_NE(output.TakeRefusal().find(c.refusal), std::string::npos) << c.path;
        // Both targets are checked on each pass; the third path would resolve to the same
        // outside.bin as the second.
        EXPECT_FALSE(std::filesystem::exists(folder / "outside.bin")) << c.path;
        EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere/b.bin")) << c.path;
    }
    EXPECT_FALSE(output.MakeFolders(folder / "elsewhere/new"));
    EXPECT_NE(output.TakeRefusal().find("not a path inside the folder"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere/new"));
}

TEST(OutputFolderWriter, ALinkBelowTheRootRefusesTheWrite)
{
    TempFolder folder;
    ASSERT_TRUE(platform::CreateFolderTree(folder / "elsewhere"));
    platform::OutputFolder output(folder / "out");
    ASSERT_TRUE(output.MakeFolders(folder / "out"));
    // The link leads to a folder that exists, so following it would let both calls below succeed;
    // only noticing the link itself can refuse them.
    ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), (folder / "out/linked").c_str()), 0);
    EXPECT_FALSE(output.MakeFolders(folder / "out/linked/sub"));
    EXPECT_NE(output.TakeRefusal().find("a symbolic link is in the way"), std::string::npos);
    EXPECT_FALSE(output.WriteWhole(folder / "out/linked/a.bin", "x", 1));
    EXPECT_NE(output.TakeRefusal().find("a symbolic link is in the way"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "elsewhere"));
}
