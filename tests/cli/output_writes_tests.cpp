/*
 * Checks what extract, convert, thumbs and the reading of nested pack files do when output cannot
 * be written or already exists: full and read-only disks, a file-size limit, signals, earlier
 * files and unusable names. Conditions that must not touch the test process are set up in
 * CliChild, which forks, changes its environment and limits and then runs the command line.
 * SmallDisk supplies a tiny file system that can be filled or made read-only, and tests that
 * depend on it are skipped where it cannot be mounted. The checks look for the system's own reason
 * in the messages and for an exact list of files left, so that a partial file shows up.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/zip_bomb_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

// Bytes that deflate hardly at all, so that their archive is as large as they are.
std::vector<uint8_t> Noise(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 5;
    for (uint8_t& byte : bytes) {
        // Unsigned arithmetic wraps at 32 bits, which is what this generator needs, and the fixed
        // start gives the same bytes on each run. The result is taken from bits 16 to 23 because
        // the lowest bits repeat after very few steps. From 5 the state becomes 1222621274, and
        // the first byte is 223.
        state = state * 1103515245 + 12345;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

std::vector<uint8_t> Picture(uint16_t width, uint16_t height)
{
    TgaFixture tga;
    tga.width = width;
    tga.height = height;
    // Widening first matters: two 16-bit sizes multiplied as int could overflow. A 1024 by 1024
    // picture has 4 MiB of pixels, which is more than either the small disk or the file-size limit
    // takes.
    tga.pixels = Noise(size_t{width} * height * 4);
    return WriteTga(tga);
}

// How the command line runs as a child process: its environment's changes and its
// file-size limit.
struct ChildSetting {
    std::vector<std::pair<std::string, std::string>> environment;
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// The command line started as a child process, its output going to files beside it.
class CliChild {
public:
    CliChild(const TempFolder& folder, const std::vector<std::string>& arguments, const ChildSetting& setting)
        : outFile(folder / "child.out"), errFile(folder / "child.err")
    {
        // Both processes go on from here with the file names already set. The parent leaves at
        // once with the child's pid, and the rest of the constructor runs in the child, so the
        // test's own environment, limits and streams stay as they were.
        pid = ::fork();
        if (pid != 0)
            return;
        for (const auto& [name, value] : setting.environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        // The soft and the hard limit are set alike. They are kept across exec, so they bind the
        // command line that takes this process over.
        rlimit limit{setting.fileSizeLimit, setting.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::dup2(::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        // The child must not get past this point, or it would carry on as a second copy of the
        // test.
        ExecCli(arguments);
    }

    void Signal(int number) const { ::kill(pid, number); }
    // Whether the child holds a file of more than size bytes open in the folder, named or not yet.
    bool HoldsFileLargerThan(const std::string& folder, uintmax_t size) const
    {
        std::error_code error;
        // Looking through the open descriptors finds a file that has no name in the folder yet,
        // which a directory listing would miss. With the error code passed in, a child that has
        // gone gives an empty range and not an exception.
        for (const auto& item : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            std::string target = std::filesystem::read_symlink(item.path(), error).string();
            uintmax_t held = std::filesystem::file_size(item.path(), error);
            // The size is asked of the descriptor's entry, since the link's text may name no
            // existing path. Descriptors that are not regular files, such as pipes, set the error
            // and are passed over. The added slash keeps a folder "out" from matching a file in
            // "out2".
            if (!error && target.rfind(folder + "/", 0) == 0 && held > size)
                return true;
        }
        return false;
    }
    bool Running() const { return ::waitpid(pid, nullptr, WNOHANG) == 0; }
    // The exit status, or 128 and the signal's number for a child that a signal ended.
    CliRun Wait() const
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadText(outFile),
                ReadText(errFile)};
    }

private:
    // An exact copy of the bytes, so line ends can be compared as the child wrote them.
    static std::string ReadText(const std::string& path)
    {
        std::vector<uint8_t> bytes = ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }

    std::string outFile;
    std::string errFile;
    pid_t pid = -1;
};

// The output files have fixed names and are truncated at each start, so runs that share a folder
// must follow one another. They also stay in that folder, where a listing of it would include
// them.
CliRun RunChild(const TempFolder& folder, const std::vector<std::string>& arguments, const ChildSetting& setting)
{
    return CliChild(folder, arguments, setting).Wait();
}

// A 2 MiB tmpfs mounted for a test and unmounted after it; only root may mount one.
class SmallDisk {
public:
    // A failure is kept as text and not thrown, so that a test can skip with the reason or go on
    // without the disk. The folder at the path exists either way.
    explicit SmallDisk(std::string at) : path(std::move(at))
    {
        std::filesystem::create_directories(path);
        if (::geteuid() != 0)
            why = "mounting a 2 MiB tmpfs needs root";
        else if (::mount("vaultpeek-test", path.c_str(), "tmpfs", 0, "size=2m") != 0)
            why = std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
    }
    // Unmounts only what the constructor mounted, as an empty reason means success. A disk must be
    // declared after the TempFolder it lies in: it is then destroyed first, and the folder can be
    // removed afterwards. Detaching works even while something still holds a file open there.
    ~SmallDisk()
    {
        if (why.empty())
            ::umount2(path.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Empty when the disk is mounted; else why it is not.
    const std::string& NotMounted() const { return why; }
    // Whatever the test needs on the disk has to be made before this call, since nothing can be
    // created there afterwards.
    void MakeReadOnly() const { ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=2m"); }
    // Takes every block the disk has left.
    void Fill() const
    {
        // Writes until the system refuses. With 2 MiB and 4096 bytes at a time that takes at most
        // 512 successful writes. The file is left in place, as deleting it would give the space
        // back.
        int filler = ::open((path + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<uint8_t> chunk(4096, 0xff);
        while (::write(filler, chunk.data(), chunk.size()) > 0) {
        }
        ::close(filler);
    }

private:
    std::string path;
    std::string why;
};

// A file too large for the disk or the limit, and a small one, by extract and by convert:
// the large one fails with the system's reason and leaves nothing, the small one is written.
void ExpectLargeFilesFailWhole(const TempFolder& folder, const std::string& out, const ChildSetting& setting,
                               const std::string& reason)
{
    // The small member is empty, so that it takes no block of a full disk whichever copy
    // thread writes it first.
    ZipWriter zip;
    // 3 << 20 is 3 MiB, above both the 2 MiB disk and the 1 MiB limit used by the callers. The
    // archive itself goes to the surrounding folder and is written by the test process, to which
    // neither applies.
    zip.AddFile("Big.bin", Noise(3 << 20));
    zip.AddFile("Small.txt", {});
    std::string archive = folder.Write("pack.zip", zip.Bytes());
    std::string big = folder.Write("pictures/Big.tga", Picture(1024, 1024));
    folder.Write("pictures/Small.tga", Picture(1, 1));

    struct Case {
        std::vector<std::string> arguments;
        std::string summary;
        std::string failure;
        std::vector<std::string> written;
    };
    // The output folder must stay the last argument of each case, because the loop takes it from
    // there to list the files. The line end after the reason makes sure that nothing follows the
    // system's text.
    const Case cases[] = {
        {{"extract", archive, "-o", out + "/extracted"}, "1 files copied, 1 failed\n", "Big.bin: " + reason + "\n",
         {"Small.txt"}},
        {{"convert", folder / "pictures", "-o", out + "/converted"}, "1 written, 1 failed\n",
         "Big.tga: " + reason + "\n", {"Small.tga"}},
    };
    for (const Case& c : cases) {
        CliRun run = RunChild(folder, c.arguments, setting);
        EXPECT_EQ(run.status, 1) << c.arguments[0] << ": " << run.err;
        EXPECT_EQ(run.out, c.summary) << c.arguments[0];
        EXPECT_TRUE(Contains(run.err, c.failure)) << c.arguments[0] << ": " << run.err;
        EXPECT_EQ(FilesIn(c.arguments.back()), c.written) << c.arguments[0] << ": no partial file";
    }
}

} // namespace

TEST(OutputWrites, AFullDiskLeavesNoPartialFileAndSaysSo)
{
    TempFolder folder;
    SmallDisk disk(folder / "disk");
    if (!disk.NotMounted().empty())
        GTEST_SKIP() << disk.NotMounted();
    // The empty setting means no file-size limit, so the disk's own size is what stops the large
    // file.
    ExpectLargeFilesFailWhole(folder, folder / "disk", {}, "No space left on device");
}

TEST(OutputWrites, AReadOnlyFolderFailsEachFileWithTheReason)
{
    TempFolder folder;
    SmallDisk disk(folder / "disk");
    if (!disk.NotMounted().empty())
        GTEST_SKIP() << disk.NotMounted();
    // The output folder is made first; on a read-only disk extract would fail on the folder and
    // not on each member.
    std::filesystem::create_directories(folder / "disk/out");
    disk.MakeReadOnly();
    ZipWriter zip;
    zip.AddFile("One.txt", Bytes("one"));
    zip.AddFile("Two.txt", Bytes("two"));
    CliRun run = RunCliWith({"extract", folder.Write("pack.zip", zip.Bytes()), "-o", folder / "disk/out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "0 files copied, 2 failed\n");
    // Both names must appear, which shows that the first failure does not stop the run.
    for (const char* name : {"One.txt", "Two.txt"})
        EXPECT_TRUE(Contains(run.err, std::string(name) + ": Read-only file system\n")) << run.err;
}

TEST(OutputWrites, AFileOverTheSizeLimitFailsAloneAndLeavesNoPartialFile)
{
    TempFolder folder;
    ChildSetting limited;
    // 1 << 20 is 1 MiB. A write past this limit also raises SIGXFSZ, which ends a process by
    // default, so the expected status 1 with "File too large" holds only if the command line
    // survives that signal.
    limited.fileSizeLimit = 1 << 20;
    ExpectLargeFilesFailWhole(folder, folder / "out", limited, "File too large");
}

TEST(OutputWrites, ThumbnailsOfAFolderOnAFullDiskFailWithTheReason)
{
    TempFolder folder;
    SmallDisk disk(folder / "disk");
    if (!disk.NotMounted().empty())
        GTEST_SKIP() << disk.NotMounted();
    folder.Write("pictures/a.tga", Picture(64, 64));
    // The pictures lie outside the disk and stay readable; only the cache, which the setting below
    // points at the disk, meets the lack of space.
    disk.Fill();
    ChildSetting cacheOnTheDisk;
    cacheOnTheDisk.environment = {{"XDG_CACHE_HOME", folder / "disk"}};
    CliRun run = RunChild(folder, {"thumbs", folder / "pictures"}, cacheOnTheDisk);
    if (Contains(run.err, "no OpenGL context"))
        GTEST_SKIP() << run.err;
    // Wait reports a child ended by a signal as 128 or more, so a status of 1 means that it exited
    // by itself.
    EXPECT_EQ(run.status, 1) << "not ended by a signal: " << run.err;
    EXPECT_TRUE(Contains(run.err, folder / "pictures" + ": cannot write the thumbnail cache: No space left on device"))
        << run.err;
}

TEST(OutputWrites, InterruptingAnExtractRemovesThePartialFileAndSaysCancelled)
{
    for (int signal : {SIGINT, SIGTERM}) {
        TempFolder folder;
        ZipWriter small;
        // This archive comes first on the command line, so one whole file is there to be counted
        // and kept when the large one is interrupted.
        small.AddFile("Small.txt", Bytes("small"));
        std::string first = folder.Write("small.zip", small.Bytes());
        // 1 GiB once unpacked, from a small archive, so that the extract lasts long enough to be
        // caught in the middle.
        std::string huge = folder.Write("huge.zip", ZipBombBytes("Huge.bin", 1ull << 30));
        const std::string out = folder / "out";
        // The limit keeps a run that missed the signal from filling the disk: it fails instead.
        ChildSetting guarded;
        // 512 MiB is half of what the large member needs, so it can never be completed under this
        // limit.
        guarded.fileSizeLimit = 512ull << 20;
        CliChild child(folder, {"extract", first, huge, "-o", out}, guarded);
        // The signal comes once the large member is being written.
        while (child.Running() && !child.HoldsFileLargerThan(out, 1u << 20))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        child.Signal(signal);
        CliRun run = child.Wait();
        // Both signals must lead to the same status. A child killed outright by SIGTERM would give
        // 128 + 15 = 143, but one killed by SIGINT would give 128 + 2 = 130 as well; there the
        // summary below tells a clean end from a kill.
        EXPECT_EQ(run.status, 130) << strsignal(signal) << ": " << run.err;
        EXPECT_EQ(run.out, "1 files copied, 0 failed, cancelled\n") << strsignal(signal);
        EXPECT_EQ(FilesIn(out), std::vector<std::string>{"Small.txt"}) << strsignal(signal);
    }
}

TEST(OutputWrites, FilesOfEarlierRunsAreCountedAsReplacedOrSkipped)
{
    TempFolder folder;
    ZipWriter zip;
    zip.AddFile("One.txt", Bytes("one"));
    zip.AddFile("Two.txt", Bytes("two"));
    std::string archive = folder.Write("pack.zip", zip.Bytes());
    folder.Write("pictures/Wall.tga", Picture(2, 2));
    const std::vector<std::string> extract = {"extract", archive, "-o", folder / "out"};
    const std::vector<std::string> convert = {"convert", folder / "pictures", "-o", folder / "out"};
    // The arguments are taken by value, so the two base command lines stay unchanged and calls can
    // be nested to add several flags.
    auto with = [](std::vector<std::string> arguments, const char* flag) {
        arguments.push_back(flag);
        return arguments;
    };

    // Before each run the checked file, once there, is overwritten with the user's own bytes.
    struct Case {
        std::vector<std::string> arguments;
        std::string summary;
        std::string checked;
        bool keepsTheUsersBytes;
    };
    // The order matters, as each case starts from the files the one before it left. The first
    // extract finds nothing and reports no replacements, the second skips both files, and the
    // third replaces both. Convert then goes through the same three steps in the same folder,
    // where the extracted files do not count against it.
    const Case cases[] = {
        {extract, "2 files copied, 0 failed\n", "One.txt", false},
        {with(extract, "--skip-existing"), "0 files copied, 0 failed, 2 skipped\n", "One.txt", true},
        {extract, "2 files copied, 0 failed, 2 replaced\n", "One.txt", false},
        {convert, "1 written, 0 failed\n", "Wall.tga", false},
        {with(convert, "--skip-existing"), "0 written, 0 failed, 1 skipped\n", "Wall.tga", true},
        {convert, "1 written, 0 failed, 1 replaced\n", "Wall.tga", false},
    };
    for (const Case& c : cases) {
        const std::string checked = folder / "out" + "/" + c.checked;
        // Before the first run of each command the file is not there yet and must not be made
        // here, or the run would count it as replaced.
        if (std::filesystem::exists(checked))
            folder.Write("out/" + c.checked, Bytes("mine"));
        CliRun run = RunCliWith(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.summary);
        // Compares two truth values: the user's bytes must survive exactly when the case says so.
        EXPECT_EQ(ReadBytes(checked) == Bytes("mine"), c.keepsTheUsersBytes) << c.summary;
    }
    EXPECT_EQ(FilesIn(folder / "out"), (std::vector<std::string>{"One.txt", "Two.txt", "Wall.tga"}));

    CliRun run = RunCliWith(with(with(extract, "--with-dependencies"), "--skip-existing"));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "--skip-existing does not go with --with-dependencies")) << run.err;
    for (const char* command : {"extract", "convert"})
        EXPECT_TRUE(Contains(RunCliWith({command, "--help"}).out, "--skip-existing")) << command;
}

TEST(OutputWrites, MembersWithNoNameLeftAreCountedAsFailed)
{
    TempFolder folder;
    ZipWriter zip;
    zip.AddFile(".", Bytes("dot"));
    zip.AddFile("..", Bytes("dots"));
    // The length of 9 is given because the name starts with a NUL byte, at which a plain C string
    // would end. The message expected below shows the name as empty.
    zip.AddFile(std::string("\0lost.txt", 9), Bytes("nul"));
    zip.AddFile("C:", Bytes("drive"));
    zip.AddFile("Good.txt", Bytes("good"));
    std::string archive = folder.Write("nameless.zip", zip.Bytes());

    CliRun run = RunCliWith({"extract", archive, "-o", folder / "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1 files copied, 4 failed\n");
    for (const char* stored : {"\".\"", "\"..\"", "\"\"", "\"C:\""})
        EXPECT_TRUE(Contains(run.err, std::string("stored as ") + stored + ", which leaves no name to write it under"))
            << stored << ": " << run.err;
    // The four refused members may not leave files under substitute names either.
    EXPECT_EQ(FilesIn(folder / "out"), std::vector<std::string>{"Good.txt"});
}

TEST(OutputWrites, ConvertSaysWhenItConfinesAName)
{
    TempFolder folder;
    ZipWriter zip;
    zip.AddFile("../Pictures/Wall.tga", Picture(2, 2));
    std::string archive = folder.Write("escape.zip", zip.Bytes());

    CliRun run = RunCliWith({"convert", archive, "-o", folder / "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "stored as ../Pictures/Wall.tga, which would leave " + folder / "out" +
                                      "; written inside it"))
        << run.err;
    // The whole temp folder is listed and not just "out", so a file written beside it by following
    // the ".." would be seen.
    EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"escape.zip", "out/Pictures/Wall.tga"}));
}

// Where the copy of a nested pack file cannot be written, ls, info, extract and cat of a
// member inside it say why.
TEST(OutputWrites, ANestedPackFileWhoseCopyCannotBeWrittenSaysWhyWhereverItIsUsed)
{
    TempFolder folder;
    ZipWriter inner;
    // Stored and not deflated, the 2 MiB keep inner.zip above the 1 MiB limit of the second case.
    inner.AddFile("Big.bin", Noise(2 << 20), ZipMethod::Stored);
    ZipWriter outer;
    outer.AddFile("inner.zip", inner.Bytes(), ZipMethod::Stored);
    // The path goes on past the archive's own name to the member inside it, which is how the
    // command line addresses a nested pack file.
    const std::string nested = folder.Write("outer.zip", outer.Bytes()) + "/inner.zip";
    folder.Write("in the way", Bytes("a file where the cache folder would be"));
    SmallDisk disk(folder / "disk");

    struct Case {
        const char* what;
        ChildSetting setting;
        std::string reason;
    };
    // XDG_CACHE_HOME decides where the copy goes, so each case spoils that place in its own way
    // and expects the matching system error.
    std::vector<Case> cases = {
        {"a cache folder that cannot be made", {{{"XDG_CACHE_HOME", folder / "in the way"}}}, "File exists"},
        {"the file-size limit", {{{"XDG_CACHE_HOME", folder / "cache"}}, 1 << 20}, "File too large"},
    };
    // Where the disk cannot be mounted only this case is left out; the other two need no special
    // rights and still run.
    if (disk.NotMounted().empty()) {
        disk.Fill();
        cases.push_back({"a full disk", {{{"XDG_CACHE_HOME", folder / "disk"}}}, "No space left on device"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reason is worded once and used twice: ls, extract and cat put it on standard error
        // after the path, while info gives it on standard output as part of the description.
        const std::string why = "the copy of inner.zip in the temp folder cannot be written: " + c.reason;
        const std::string said = "vaultpeek-cli: " + nested + ": not opened as ZIP Archive: " + why + "\n";
        EXPECT_TRUE(Contains(RunChild(folder, {"ls", nested}, c.setting).err, said));
        EXPECT_TRUE(Contains(RunChild(folder, {"extract", nested, "-o", folder / "out"}, c.setting).err, said));
        EXPECT_TRUE(Contains(RunChild(folder, {"cat", nested + "/Big.bin"}, c.setting).err, said));
        CliRun info = RunChild(folder, {"info", nested}, c.setting);
        EXPECT_TRUE(Contains(info.out, "state: not opened as ZIP Archive\nreason: " + why + "\n"))
            << info.out;
    }
}
