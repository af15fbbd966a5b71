/*
 * Pastes pack files into real folders and checks that spreading the copying over several threads
 * changes neither the outcome nor the report. One test makes a copy thread throw and expects one
 * file to fail with the reason while the other is written. The other runs the same pastes with one
 * thread and with four, then compares everything reported, order included, and every file written.
 * The helpers turn a run into plain strings and a map of file contents, so that two runs compare
 * with ==.
 */
#include "tests/support/temp_folder.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/clipboard.h"
#include "vfs/file_system.h"
#include "vfs/paste_target.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

// Where the four-byte compressed size lies in a ZIP central directory record, counted from the
// record's start.
constexpr size_t CENTRAL_COMPRESSED_SIZE = 20;

// Every call a paste makes to its progress, in order.
class RecordedProgress : public CopyProgress {
public:
    void Begin(const std::string& title, uint32_t total) override
    {
        calls.push_back("begin " + title + " " + std::to_string(total));
    }
    void Step(const std::string& name) override { calls.push_back("step " + name); }
    void End() override { calls.push_back("end"); }
    void Note(const std::string& name, const std::string& text) override { calls.push_back(name + ": " + text); }

    // Filled without a lock, so the recorded calls must come from one thread at a time.
    std::vector<std::string> calls;
};

// What one run of pastes did: its progress, its counts and notes, and the files it wrote,
// with the output folder's path taken out of what it said.
struct PasteRun {
    // For each path its counts, notes and renamed members, then after all paths the progress calls
    // of every paste.
    std::vector<std::string> said;
    // Keyed by the path relative to the output folder, so that runs into different folders compare
    // equal.
    std::map<std::string, std::vector<uint8_t>> files;
};

// Repeatable bytes: every seventh, from the first, comes from the seeded generator and the rest
// cycle through 13 letters, so position 1 is 'b' and position 13 is 'a'. The seed advances at
// every position, used or not, and wraps at 32 bits.
std::vector<uint8_t> Numbered(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245 + 12345;
        bytes[i] = static_cast<uint8_t>(i % 7 == 0 ? seed >> 16 : 'a' + i % 13);
    }
    return bytes;
}

// Each search starts again from the front, so root must not be empty or occur in "OUT", or the
// loop would not end.
std::string Unrooted(std::string text, const std::string& root)
{
    for (size_t at; (at = text.find(root)) != std::string::npos;)
        text.replace(at, root.size(), "OUT");
    return text;
}

// The paths share one file system, clipboard, target and progress, so later pastes meet the files
// of earlier ones. The folder out must exist, as it is walked at the end.
PasteRun Paste(const std::vector<std::string>& paths, const std::string& out, unsigned threads,
               const std::string& temp)
{
    FileSystem fileSystem;
    fileSystem.Init(16, temp);
    Clipboard clipboard(fileSystem);
    PasteTarget target(out, threads);
    RecordedProgress progress;
    PasteRun run;
    for (const std::string& path : paths) {
        clipboard.CopyPath(path);
        PasteResult result = clipboard.Paste(target, &progress);
        run.said.push_back(std::to_string(result.copied) + " copied, " + std::to_string(result.failed) + " failed");
        for (const PasteNote& note : result.notes)
            run.said.push_back(note.name + ": " + note.text + (note.failed ? " (failed)" : ""));
        for (const std::string& name : result.madeSafe)
            run.said.push_back("made safe: " + name);
    }
    for (const std::string& call : progress.calls)
        run.said.push_back(call);
    for (std::string& line : run.said)
        line = Unrooted(line, out);
    // The iterator does not follow links to folders by default, so a link in out that leads back
    // to a parent is not walked.
    for (const auto& item : std::filesystem::recursive_directory_iterator(out)) {
        if (item.is_regular_file())
            run.files[std::filesystem::relative(item.path(), out).string()] = ReadBytes(item.path().string());
    }
    return run;
}

// A progress whose first question on a copy thread throws what it is given, as a copy that
// runs out of memory or meets a fault of the library does.
class ThrowingProgress : public RecordedProgress {
public:
    explicit ThrowingProgress(std::function<void()> fault) : fault(std::move(fault)) {}

    bool Cancelled() const override
    {
        // The thread test comes first, so a question from the pasting thread does not use up the
        // fault. The exchange lets just one copy thread through, even when several ask at once.
        if (std::this_thread::get_id() != pasting && !thrown.exchange(true))
            fault();
        return false;
    }

private:
    std::function<void()> fault;
    // Taken at construction, so the object must be made on the thread that calls Paste.
    std::thread::id pasting = std::this_thread::get_id();
    // Mutable because Cancelled is const, atomic because several copy threads may ask together.
    mutable std::atomic<bool> thrown = false;
};

size_t RegularFilesIn(const std::string& folder)
{
    size_t count = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
        count += item.is_regular_file() ? 1 : 0;
    return count;
}

} // namespace

TEST(ParallelPaste, ACopyThatThrowsFailsItsFileWithTheReasonAndTheOthersAreWritten)
{
    TempFolder folder;
    ZipWriter zip;
    zip.AddFile("a/one.txt", Bytes("one"), ZipMethod::Stored);
    zip.AddFile("b/two.txt", Bytes("two"), ZipMethod::Stored);
    std::string archive = folder.Write("data.zip", zip.Bytes());
    struct Case {
        const char* what;
        std::function<void()> fault;
        const char* reason;
    };
    // The memory case expects a fixed text, while the other expects the exception's own words
    // after a prefix.
    const Case cases[] = {
        {"memory", [] { throw std::bad_alloc(); }, "not enough memory"},
        {"another fault", [] { throw std::runtime_error("the disk went away"); },
         "cannot be written: the disk went away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, so that the file count at the end sees just this case's output.
        std::string out = folder / ("out-" + std::string(c.what));
        std::filesystem::create_directories(out);
        FileSystem fileSystem;
        fileSystem.Init(16, folder / "temp");
        Clipboard clipboard(fileSystem);
        clipboard.CopyPath(archive);
        // More than one thread is asked for because the fault is thrown only off the pasting
        // thread; without it both members would be copied.
        PasteTarget target(out, 4);
        ThrowingProgress progress(c.fault);
        PasteResult result = clipboard.Paste(target, &progress);
        EXPECT_EQ(result.copied, 1u);
        EXPECT_EQ(result.failed, 1u);
        // Which of the two members fails depends on scheduling, so the note's name is not checked.
        ASSERT_EQ(result.notes.size(), 1u);
        EXPECT_TRUE(result.notes[0].failed);
        EXPECT_EQ(result.notes[0].text, c.reason);
        // Only the good file may remain: the failed copy leaves no partial file behind.
        EXPECT_EQ(RegularFilesIn(out), 1u);
    }
}

TEST(ParallelPaste, WritesWhatOneThreadWritesAndSaysItInTheSameOrder)
{
    TempFolder folder;
    // Many folders of small members, large members that stream, members that are damaged,
    // names that clash or would leave the folder, and a folder blocked by a link.
    ZipWriter zip;
    for (int f = 0; f < 60; ++f) {
        for (int i = 0; i < 10; ++i) {
            std::string name = "set" + std::to_string(f) + "/item" + std::to_string(i) + ".txt";
            // Items 0, 3, 6 and 9 are stored and the other six deflated, so both ways of reading
            // are mixed in every folder.
            ZipMethod method = i % 3 == 0 ? ZipMethod::Stored : ZipMethod::Deflated;
            // Sizes run from 100 bytes, where i or f is 0, to 19747 at f = 59 and i = 9, and each
            // member has its own seed.
            zip.AddFile(name, Numbered(100 + 37 * i * f, f * 100 + i), method);
        }
    }
    zip.AddFile("large/stored.bin", Numbered(3 << 19, 5), ZipMethod::Stored);
    zip.AddFile("large/deflated.bin", Numbered(3 << 19, 6));
    zip.AddFile("damage/cut.txt", Numbered(50000, 7));
    zip.AddFile("damage/flipped.txt", Numbered(5000, 8), ZipMethod::Stored);
    zip.AddFile("clash/name.txt", Bytes("lower"), ZipMethod::Stored);
    zip.AddFile("CLASH/NAME.TXT", Bytes("upper"));
    zip.AddFile("../../escaped.txt", Bytes("escaped"), ZipMethod::Stored);
    zip.AddFile("blocked/x.txt", Bytes("blocked"));
    zip.AddFile("empty.txt", {});
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = zip.Bytes(&extents);
    // Nine members follow the 600 small ones, so of 609 extents this is index 602, damage/cut.txt,
    // and the next is damage/flipped.txt. Adding a member after these two means changing the 7.
    size_t cut = extents.size() - 7;
    uint32_t storedSize = 0;
    std::memcpy(&storedSize, &bytes[extents[cut].recordBegin + CENTRAL_COMPRESSED_SIZE], 4);
    // The directory now claims half the compressed bytes, so the deflate stream stops before its
    // end.
    storedSize /= 2;
    std::memcpy(&bytes[extents[cut].recordBegin + CENTRAL_COMPRESSED_SIZE], &storedSize, 4);
    // One bit changes inside stored data: the sizes still agree, but the content no longer matches
    // its CRC-32.
    bytes[extents[cut + 1].dataEnd - 10] ^= 0x20;
    std::string archive = folder.Write("game/data.zip", bytes);
    VpkWriter vpk;
    for (int i = 0; i < 50; ++i)
        vpk.Add("sounds/s" + std::to_string(i) + ".wav", Numbered(1000 + i, i));
    // The archive holds a member of this same path, with other content.
    vpk.Add("set1/item1.txt", Bytes("a second of one name"));
    std::string pack = folder.Write("game/pack000.vpk", vpk.Bytes());
    folder.Write("loose/notes.txt", Bytes("notes"));

    std::vector<std::string> paths = {archive, pack, folder / "loose"};
    PasteRun runs[2];
    unsigned threads[] = {1, 4};
    for (int k = 0; k < 2; ++k) {
        std::string out = folder / ("out" + std::to_string(threads[k]));
        std::filesystem::create_directories(out);
        // Made before the paste, so that the name is already taken by a link to the parent folder
        // when blocked/x.txt is reached.
        std::filesystem::create_directory_symlink(folder.Path(), out + "/blocked");
        runs[k] = Paste(paths, out, threads[k], folder / "temp");
    }
    // The one-thread run is the reference.
    EXPECT_EQ(runs[1].said, runs[0].said);
    EXPECT_EQ(runs[1].files, runs[0].files);
    ASSERT_GE(runs[0].said.size(), 3u);
    // The first line belongs to the archive, pasted first: 60 * 10 small members and 9 others make
    // 609, which is 606 + 3.
    EXPECT_EQ(runs[0].said[0], "606 copied, 3 failed");
    EXPECT_EQ(runs[0].files.size(), 660u);
}
