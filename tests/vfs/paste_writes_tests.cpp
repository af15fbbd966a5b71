/*
 * These tests paste members of ZIP archives, and plain files through a conversion, into a folder
 * on disk, then compare the files found there with the counts and notes in the result. The source
 * is first put on a clipboard, and the paste then writes through a target. A progress object stops
 * a paste at a chosen question, while a removed folder, a symbolic link and a path with ".." make
 * writes fail. Together the tests pin that a stopped or failed paste leaves no partial file and
 * writes nothing outside the target.
 */
#include "tests/support/temp_folder.h"
#include "tools/fixtures/zip_writer.h"
#include "platform/file_writer.h"
#include "platform/real_file.h"
#include "vfs/clipboard.h"
#include "vfs/converted_paste.h"
#include "vfs/file_system.h"
#include "vfs/paste_target.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>

namespace {

// A progress that says nothing and asks the paste to stop from its count-th question on:
// between files or inside one, wherever that falls.
class CancelAfter : public CopyProgress {
public:
    explicit CancelAfter(uint32_t count) : count(count) {}
    void Begin(const std::string&, uint32_t) override {}
    void Step(const std::string&) override {}
    void End() override {}
    void Note(const std::string&, const std::string&) override {}
    // The counter goes up before it is compared, so a count of 3 answers no twice and yes from the
    // third question on. Once the answer is yes it stays yes.
    bool Cancelled() const override { return ++asked >= count; }

private:
    uint32_t count;
    // Mutable because the question is a const method, and atomic because a paste on several
    // threads may ask from more than one of them.
    mutable std::atomic<uint32_t> asked{0};
};

// Giving each file a letter of its own lets a test tell from the bytes alone that a file is whole
// and was not mixed with another.
std::vector<uint8_t> Filled(size_t size, char c)
{
    return std::vector<uint8_t>(size, static_cast<uint8_t>(c));
}

// A conversion of every name that writes the name itself as the output's bytes.
const PasteConversion NAME_CONVERSION = {
    "Write Names",
    ".out",
    [](const std::string&) { return true; },
    [](platform::FileWriter& files, const std::string& source, const std::string& output, LoadError&) {
        return files.WriteWhole(output, source.data(), source.size());
    },
};

// The file system is started before and shut down after each test, so no mounted archive carries
// over into the next one.
class PasteWritesTest : public ::testing::Test {
protected:
    void SetUp() override { fileSystem.Init(16, folder / "temp"); }
    void TearDown() override { fileSystem.Shutdown(); }

    // Declared before the file system and so destroyed after it, because the file system's own
    // temp folder lies inside this one.
    TempFolder folder;
    FileSystem fileSystem;
};

} // namespace

// Runs the same cancelled paste on one thread and on four, each into an output folder of its own,
// so that the second run does not meet the files of the first.
TEST_F(PasteWritesTest, ACancelledPasteKeepsTheWholeFilesAndLeavesNoOther)
{
    ZipWriter zip;
    for (char c = 'a'; c <= 'h'; ++c)
        zip.AddFile(std::string(1, c) + ".bin", Filled(300000, c));
    std::string archive = folder.Write("pack.zip", zip.Bytes());
    for (unsigned threads : {1u, 4u}) {
        const std::string out = folder / ("out" + std::to_string(threads));
        Clipboard clipboard(fileSystem);
        clipboard.CopyPath(archive);
        PasteTarget target(out, threads);
        // Eleven questions are answered no and the twelfth yes. The test fixes no number of
        // finished files, only that it is below the eight in the archive.
        CancelAfter progress(12);
        PasteResult result = clipboard.Paste(target, &progress);
        EXPECT_TRUE(result.cancelled) << threads;
        EXPECT_LT(result.copied, 8u) << threads;
        EXPECT_EQ(result.failed, 0u) << threads;
        size_t files = 0;
        for (const auto& item : std::filesystem::directory_iterator(out)) {
            std::string name = item.path().filename().string();
            // A finished name such as "a.bin" has five characters, so a leftover under a longer
            // temporary name would be caught here.
            ASSERT_EQ(name.size(), 5u) << "no partial file: " << name;
            EXPECT_EQ(ReadBytes(item.path().string()), Filled(300000, static_cast<char>(std::tolower(name[0]))));
            ++files;
        }
        // Disk and result must agree: a finished file that was not counted fails this check, and
        // so does a counted one that is missing.
        EXPECT_EQ(files, result.copied) << threads;
    }
}

TEST_F(PasteWritesTest, AnOutputFolderRemovedDuringARunFailsItsFilesWithTheReason)
{
    ZipWriter first;
    first.AddFile("sub/one.txt", Filled(10, '1'));
    ZipWriter second;
    second.AddFile("sub/two.txt", Filled(10, '2'));
    second.AddFile("three.txt", Filled(10, '3'));
    std::string firstArchive = folder.Write("first.zip", first.Bytes());
    std::string secondArchive = folder.Write("second.zip", second.Bytes());
    Clipboard clipboard(fileSystem);
    // One target serves both pastes. The first creates "out" and "out/sub", and the second runs
    // after both have been deleted behind the target's back, so folders it made earlier no longer
    // exist.
    PasteTarget target(folder / "out");
    clipboard.CopyPath(firstArchive);
    EXPECT_EQ(clipboard.Paste(target, nullptr).copied, 1u);
    std::filesystem::remove_all(folder / "out");

    clipboard.CopyPath(secondArchive);
    PasteResult result = clipboard.Paste(target, nullptr);
    EXPECT_EQ(result.copied, 0u);
    EXPECT_EQ(result.failed, 2u);
    // Both files fail, the one in the subfolder and the one directly in the output folder, and
    // each leaves a note with the system's reason.
    ASSERT_EQ(result.notes.size(), 2u);
    for (const PasteNote& note : result.notes)
        EXPECT_NE(note.text.find("No such file or directory"), std::string::npos) << note.name << ": " << note.text;
}

TEST_F(PasteWritesTest, ACancelledConversionStopsBetweenTwoFiles)
{
    for (char c = 'a'; c <= 'e'; ++c)
        folder.Write(std::string("game/") + c + ".txt", Filled(10, c));
    Clipboard clipboard(fileSystem);
    clipboard.CopyPath(folder / "game");
    // The conversion is asked about once for each file: a and b pass on the first two questions,
    // and the third stops the run before c.
    CancelAfter progress(3);
    PasteResult result = PasteConverted(clipboard, folder / "out", NAME_CONVERSION, &progress);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.copied, 2u);
    EXPECT_EQ(result.failed, 0u);
    std::vector<std::string> written;
    for (const auto& item : std::filesystem::directory_iterator(folder / "out"))
        written.push_back(item.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"a.out", "b.out"}));
}

namespace {

// Where the side file of an output goes: beside it in a folder of its own, or, for two names,
// through a link and above the output's folder.
std::string SideFileOf(const std::string& output)
{
    const std::string folder = output.substr(0, output.rfind('/'));
    const std::string name = output.substr(output.rfind('/') + 1);
    if (name == "linked.out")
        return folder + "/linked/side.bin";
    if (name == "outside.out")
        return folder + "/../side.bin";
    return folder + "/side/" + name;
}

const PasteConversion SIDE_FILE_CONVERSION = {
    "Write Side Files",
    ".out",
    [](const std::string&) { return true; },
    [](platform::FileWriter& files, const std::string& source, const std::string& output, LoadError&) {
        const std::string side = SideFileOf(output);
        // The chain stops at the first failure, so the output itself is written only after its
        // side file has been.
        return files.MakeFolders(side.substr(0, side.rfind('/'))) &&
               files.WriteWhole(side, source.data(), source.size()) &&
               files.WriteWhole(output, source.data(), source.size());
    },
};

} // namespace

TEST_F(PasteWritesTest, EveryFileAConversionWritesStaysInsideTheTarget)
{
    for (const char* name : {"plain.txt", "linked.txt", "outside.txt"})
        folder.Write(std::string("game/") + name, Filled(4, 'x'));
    std::filesystem::create_directory(folder / "elsewhere");
    // The output folder has to exist before the paste, because the link is planted inside it.
    ASSERT_TRUE(platform::CreateFolderTree(folder / "out"));
    std::filesystem::create_directory_symlink(folder / "elsewhere", folder / "out/linked");
    Clipboard clipboard(fileSystem);
    clipboard.CopyPath(folder / "game");
    PasteResult result = PasteConverted(clipboard, folder / "out", SIDE_FILE_CONVERSION, nullptr);
    EXPECT_EQ(result.copied, 1u);
    EXPECT_EQ(result.failed, 2u);
    // The conversion writes its source's name.
    EXPECT_EQ(ReadBytes(folder / "out/side/plain.out"), Bytes(folder / "game/plain.txt"));
    // The expected bytes are the text of the source path, not the four x characters the source
    // file holds.
    EXPECT_EQ(ReadBytes(folder / "out/plain.out"), Bytes(folder / "game/plain.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "elsewhere"));
    // This is where "out/../side.bin" would land if the ".." were followed.
    EXPECT_FALSE(std::filesystem::exists(folder / "side.bin"));
    // Notes are looked up by name, so their order does not matter. A missing note reads as an
    // empty string, which fails the search below instead of ending the test.
    std::map<std::string, std::string> reasons;
    for (const PasteNote& note : result.notes)
        reasons[note.name] = note.text;
    EXPECT_NE(reasons["linked.txt"].find("a symbolic link is in the way: linked"), std::string::npos)
        << reasons["linked.txt"];
    EXPECT_NE(reasons["outside.txt"].find("not a name inside the folder: .."), std::string::npos)
        << reasons["outside.txt"];
}
