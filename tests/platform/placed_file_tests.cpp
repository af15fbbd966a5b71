/*
 * Follows a PlacedFile from CreateFile through Write to Commit or Discard and lists the real
 * folder to see what each step leaves. The name must appear only at Commit, and no helper file may
 * remain afterwards. Further tests cover two writers of one name and a folder that vanishes before
 * the write.
 */
#include "platform/output_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    // Directory iteration has no defined order, so names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(PlacedFile, ItsNameHoldsNothingUntilItIsWhole)
{
    TempFolder folder;
    platform::OutputFolder output(folder / "out");
    platform::PlacedFile file;
    std::string reason;
    ASSERT_TRUE(output.CreateFile("a.txt", file, reason)) << reason;
    ASSERT_TRUE(file.Write("half", 4));
    EXPECT_FALSE(std::filesystem::exists(folder / "out/a.txt"));
    // Written without a name, or under a hidden one beside its place where the file system
    // makes no file without a name.
    std::vector<std::string> written = NamesIn(folder / "out");
    // Either nothing is listed or exactly one name starting with a dot; a second entry or a
    // visible name fails.
    EXPECT_TRUE(written.empty() || (written.size() == 1 && written[0].front() == '.'));
    // Commit is the step that gives the content its final name, so the folder is listed again
    // after it.
    ASSERT_TRUE(file.Commit(reason)) << reason;
    EXPECT_EQ(ReadBytes(folder / "out/a.txt"), Bytes("half"));
    EXPECT_EQ(NamesIn(folder / "out"), std::vector<std::string>{"a.txt"});

    platform::PlacedFile dropped;
    ASSERT_TRUE(output.CreateFile("b.txt", dropped, reason)) << reason;
    dropped.Write("never", 5);
    dropped.Discard();
    EXPECT_EQ(NamesIn(folder / "out"), std::vector<std::string>{"a.txt"}) << "a discarded file leaves nothing";
}

// Two runs write one name at once: the one that finishes second replaces the first one's
// file, or keeps it, as its folder says.
TEST(PlacedFile, TheLaterOfTwoWritersOfOneNameReplacesOrKeepsAsAsked)
{
    struct Case {
        platform::ExistingFiles existing;
        bool replaced;
        const char* left;
    };
    const Case cases[] = {
        {platform::ExistingFiles::Replace, true, "second"},
        {platform::ExistingFiles::Keep, false, "first"},
    };
    // Both files are created before either is committed, so x.txt does not exist when the second
    // one opens. The choice between replacing and keeping therefore has to be made in the second
    // Commit, by the setting of the folder that created that file.
    for (const Case& c : cases) {
        TempFolder folder;
        platform::OutputFolder one(folder / "out");
        platform::OutputFolder other(folder / "out", c.existing);
        platform::PlacedFile first;
        platform::PlacedFile second;
        std::string reason;
        ASSERT_TRUE(one.CreateFile("x.txt", first, reason)) << reason;
        ASSERT_TRUE(other.CreateFile("x.txt", second, reason)) << reason;
        first.Write("first", 5);
        second.Write("second", 6);
        ASSERT_TRUE(first.Commit(reason)) << reason;
        // Keeping the first writer's file still counts as success; Kept and Replaced tell the two
        // outcomes apart.
        ASSERT_TRUE(second.Commit(reason)) << reason;
        EXPECT_EQ(second.Replaced(), c.replaced) << c.left;
        EXPECT_EQ(second.Kept(), !c.replaced) << c.left;
        EXPECT_EQ(ReadBytes(folder / "out/x.txt"), Bytes(c.left));
        EXPECT_EQ(NamesIn(folder / "out"), std::vector<std::string>{"x.txt"}) << c.left;
    }
}

TEST(PlacedFile, AFolderRemovedWhileWritingFailsWithTheSystemsReason)
{
    TempFolder folder;
    platform::OutputFolder output(folder / "out");
    std::string reason;
    ASSERT_TRUE(output.CreateFolders("sub", reason)) << reason;
    // Takes away the root as well as "sub" after both were made, so the write meets a missing
    // folder that the OutputFolder has already created once.
    std::filesystem::remove_all(folder / "out");
    EXPECT_FALSE(output.WriteFile("sub/a.txt", [](platform::WritableFile& file) { return file.Write("a", 1); }, reason));
    EXPECT_EQ(reason, "No such file or directory");
}
