#include "tests/cli/cli_test_support.h"
#include "tests/cli/sample_game_test.h"
#include "tests/support/shell.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int READERS = 8;
constexpr size_t LARGE_MEMBER = 3 * 1024 * 1024 + 1234;

bool IsMounted(const std::string& path)
{
    std::ifstream mounts("/proc/self/mounts");
    std::string device;
    std::string point;
    std::string rest;
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        if (point == path)
            return true;
    }
    return false;
}

// Bytes that differ at every offset within 251 and from one 64 KiB step to the next, so that a
// read from the wrong place shows.
std::vector<uint8_t> Numbered(size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>((i % 251) ^ (i >> 16) ^ seed);
    return bytes;
}

// A folder to mount at, and the mount, ended when the test ends.
class MountTest : public SampleGameTest {
protected:
    void SetUp() override
    {
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no /dev/fuse here: FUSE mounts cannot be tried";
        mountPoint = output / "mnt";
        std::filesystem::create_directories(mountPoint);
    }

    void TearDown() override
    {
        if (IsMounted(mountPoint))
            Shell("fusermount3 -u " + Quoted(mountPoint));
    }

    // vaultpeek-cli mount in the background; it returns once the mount is ready.
    int Mount(const std::string& arguments, const std::string& path)
    {
        return Shell(std::string(VAULTPEEK_CLI) + " mount " + arguments + " " + Quoted(path) + " " + Quoted(mountPoint));
    }

    std::string Mounted(const std::string& path) const { return mountPoint + "/" + path; }

    // A ZIP of a large deflated member and READERS smaller ones, and their contents by name.
    std::string WriteZip(std::vector<std::pair<std::string, std::vector<uint8_t>>>& members)
    {
        members.emplace_back("Large/Member.BIN", Numbered(LARGE_MEMBER, 0));
        for (int i = 0; i < READERS; ++i)
            members.emplace_back("readers/r" + std::to_string(i) + ".bin", Numbered(400000 + 1000 * i, uint8_t(i + 1)));
        ZipWriter zip;
        for (const auto& [name, data] : members)
            zip.AddFile(name, data, ZipMethod::Deflated);
        zip.AddFile("notes/stored.txt", Bytes("stored as it is"), ZipMethod::Stored);
        // Gothic 3's extension starts ".p": only registered pack-file extensions make folders.
        zip.AddFile("notes/picture.png", Bytes("a picture"), ZipMethod::Stored);
        return output.Write("archive.zip", zip.Bytes());
    }

    std::string mountPoint;
};

TEST_F(MountTest, TheSampleFolderReadsAsExtractWritesIt)
{
    std::string extracted = output / "extracted";
    ASSERT_EQ(Shell(std::string(VAULTPEEK_CLI) + " extract " + Quoted(Game("")) + " -o " + Quoted(extracted) +
                    " >/dev/null"),
              0);
    ASSERT_EQ(Mount("--no-nested", Game("")), 0);
    EXPECT_TRUE(IsMounted(mountPoint));
    EXPECT_EQ(Shell("diff -r " + Quoted(mountPoint) + " " + Quoted(extracted)), 0);
    EXPECT_EQ(Shell("test -f " + Quoted(Mounted("maps/room.bsp"))), 0);
    EXPECT_EQ(Shell("fusermount3 -u " + Quoted(mountPoint)), 0);
    EXPECT_FALSE(IsMounted(mountPoint));
}

TEST_F(MountTest, PackFilesInsideAreFoldersAndNamesAreFoundWhateverTheirCase)
{
    ASSERT_EQ(Mount("", Game("")), 0);
    EXPECT_EQ(Shell("test -d " + Quoted(Mounted("maps/room.bsp/PackFile.zip/materials"))), 0);
    EXPECT_EQ(Shell("ls " + Quoted(Mounted("maps/room.bsp/PackFile.zip")) + " | grep -qx materials"), 0);
    EXPECT_EQ(Shell("cmp " + Quoted(Mounted("MATERIALS/Walls/BRICK.vtf")) + " " +
                    Quoted(Game("materials/walls/brick.vtf"))),
              0);
    EXPECT_EQ(Shell("cmp " + Quoted(Mounted("Maps/ROOM.bsp/packfile.ZIP/Scripts/Room.cfg")) + " " +
                    Quoted(Mounted("maps/room.bsp/PackFile.zip/scripts/room.cfg"))),
              0);
    // Listings show the stored spellings only.
    EXPECT_EQ(Shell("ls " + Quoted(mountPoint) + " | grep -q MATERIALS"), 1);
    EXPECT_NE(Shell("test -e " + Quoted(Mounted("materials/walls/missing.vtf"))), 0);
}

TEST_F(MountTest, AZipReadsAsExtractWritesItAtAnyOffsetAndFromManyReadersAtOnce)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    std::string zip = WriteZip(members);
    std::string extracted = output / "extracted";
    ASSERT_EQ(Shell(std::string(VAULTPEEK_CLI) + " extract " + Quoted(zip) + " -o " + Quoted(extracted) + " >/dev/null"),
              0);
    ASSERT_EQ(Mount("", zip), 0);
    EXPECT_EQ(Shell("diff -r " + Quoted(mountPoint) + " " + Quoted(extracted)), 0);
    // Members show the time the archive stores (the fixture's is noon on 1 January 2024) as
    // this zone's wall clock, and their sizes.
    EXPECT_EQ(Shell("test \"$(date -r " + Quoted(Mounted("notes/stored.txt")) + " '+%Y-%m-%d %H:%M')\" = "
                    "'2024-01-01 12:00'"),
              0);
    EXPECT_EQ(Shell("test \"$(stat -c %s " + Quoted(Mounted("large/member.bin")) + ")\" = " +
                    std::to_string(LARGE_MEMBER)),
              0);

    // dd at offsets inside the deflated member, its end last.
    const std::vector<uint8_t>& large = members[0].second;
    struct Range {
        size_t block;
        size_t skip;
        size_t count;
    };
    const Range ranges[] = {{4096, 700, 3}, {1, 1048570, 20}, {65536, 2, 5}, {4096, 0, 1}, {1000, 3146, 10}};
    for (const Range& range : ranges) {
        std::string piece = output / "piece";
        ASSERT_EQ(Shell("dd status=none if=" + Quoted(Mounted("large/member.bin")) + " of=" + Quoted(piece) +
                        " bs=" + std::to_string(range.block) + " skip=" + std::to_string(range.skip) +
                        " count=" + std::to_string(range.count)),
                  0);
        size_t from = std::min(large.size(), range.block * range.skip);
        size_t to = std::min(large.size(), from + range.block * range.count);
        EXPECT_EQ(ReadBytes(piece), std::vector<uint8_t>(large.begin() + from, large.begin() + to))
            << "bs=" << range.block << " skip=" << range.skip;
    }

    // READERS processes read READERS members at once.
    std::string readers;
    for (int i = 0; i < READERS; ++i)
        readers += "cat " + Quoted(Mounted(members[i + 1].first)) + " > " + Quoted(output / ("read" + std::to_string(i))) + " & ";
    ASSERT_EQ(Shell(readers + "wait"), 0);
    for (int i = 0; i < READERS; ++i)
        EXPECT_EQ(ReadBytes(output / ("read" + std::to_string(i))), members[i + 1].second) << members[i + 1].first;
}

// In the foreground the mount runs until Ctrl+C, which unmounts it; a damaged member fails
// its reads with EIO and is named on standard error.
TEST_F(MountTest, DamagedMembersFailTheirReadsAndCtrlCEndsAForegroundMount)
{
    ZipWriter zip;
    zip.AddFile("good.txt", Bytes("good"), ZipMethod::Stored);
    zip.AddFile("bad.bin", Numbered(200000, 9), ZipMethod::Deflated);
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = zip.Bytes(&extents);
    // The deflated stream's middle, overwritten.
    size_t middle = (extents[1].dataBegin + extents[1].dataEnd) / 2;
    std::fill(bytes.begin() + static_cast<ptrdiff_t>(middle), bytes.begin() + static_cast<ptrdiff_t>(middle + 64), 0xFF);
    std::string path = output.Write("damaged.zip", bytes);
    std::string said = output / "said.txt";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        ExecCli({"mount", "-f", path, mountPoint});
    }
    for (int i = 0; i < 500 && !IsMounted(mountPoint); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(IsMounted(mountPoint));
    EXPECT_EQ(Shell("grep -qx good " + Quoted(Mounted("good.txt"))), 0);
    EXPECT_NE(Shell("cat " + Quoted(Mounted("bad.bin")) + " >/dev/null 2>" + Quoted(output / "cat.txt")), 0);
    EXPECT_EQ(Shell("grep -q 'Input/output error' " + Quoted(output / "cat.txt")), 0);
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(IsMounted(mountPoint));
    std::vector<uint8_t> saidBytes = ReadBytes(said);
    std::string told(saidBytes.begin(), saidBytes.end());
    EXPECT_TRUE(Contains(told, "/bad.bin: damaged from byte ")) << told;
    // Nothing else is said, FUSE's own notes included.
    EXPECT_EQ(Shell("grep -qv '^vaultpeek-cli: ' " + Quoted(said)), 1) << told;
}

// A member named as a pack file is a folder until entering it fails; then it is the file it is.
TEST_F(MountTest, AMemberNamedAsAPackFileThatIsNoneReadsAsAFile)
{
    ZipWriter zip;
    zip.AddFile("notes/fake.dat", Bytes("not a pack file\n"), ZipMethod::Stored);
    std::string path = output.Write("named.zip", zip.Bytes());
    // Without the kernel's caches, the next look-up sees what the first listing found.
    ASSERT_EQ(Mount("-o attr_timeout=0,entry_timeout=0", path), 0);
    EXPECT_EQ(Shell("test -d " + Quoted(Mounted("notes/fake.dat"))), 0);
    EXPECT_NE(Shell("ls " + Quoted(Mounted("notes/fake.dat")) + " 2>/dev/null"), 0);
    EXPECT_EQ(Shell("grep -qx 'not a pack file' " + Quoted(Mounted("notes/fake.dat"))), 0);
    EXPECT_EQ(Shell("test -f " + Quoted(Mounted("notes/fake.dat"))), 0);
}

TEST_F(MountTest, APathThatIsNoFolderOrPackFileIsRefused)
{
    CliRun run = RunCliWith({"mount", Game("materials/walls/brick.vtf"), mountPoint});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "not a folder or pack file")) << run.err;
    run = RunCliWith({"mount", Game("")});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(IsMounted(mountPoint));
}

} // namespace
