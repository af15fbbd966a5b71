/*
 * Drives extract, convert, cat, ls and info through difficult input: damaged members, names that
 * collide, links, shared data, nested archives and members larger than memory. Most tests build an
 * archive, run the program in-process through RunCliWith, and then check three things together:
 * the status, the count of files done and failed, and the files on disk. The memory test instead
 * starts the program as a child process, so that a limit can be set on it and not on the test. A
 * failed member gives status 1 while the rest of the run goes on.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/bsp_writer.h"
#include "tools/fixtures/png_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_bomb_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Offset of the compressed size in a central directory record: the signature, versions, flags,
// method, time, date and CRC-32 before it take 4 + 4 + 2 + 2 + 2 + 2 + 4 bytes.
constexpr size_t CENTRAL_COMPRESSED_SIZE = 20;

// Text that deflates well but not to nothing.
std::vector<uint8_t> Prose(size_t size)
{
    static const char* const words[] = {"brick ", "wall ", "texture ", "map ", "model ", "light ", "room\n"};
    std::string text;
    // A fixed start makes the text the same in every run, so the sizes of the damaged archive do
    // not vary.
    uint32_t state = 11;
    while (text.size() < size) {
        // The 32-bit unsigned product wraps around, which is defined and is the generator's
        // modulus.
        state = state * 1103515245 + 12345;
        // The upper bits choose the word because the low bits of such a generator repeat after few
        // steps.
        text += words[(state >> 16) % std::size(words)];
    }
    // The last word may run over the wanted size and is cut, so the result is exactly that long.
    text.resize(size);
    return Bytes(text);
}

// Runs the command-line program as its own process with its address space limited (not
// under AddressSanitizer, which reserves terabytes), standard output going to a file.
int RunLimited(const std::vector<std::string>& arguments, [[maybe_unused]] uint64_t addressSpace, const std::string& outputFile)
{
    // The child sets its limit and output before it becomes the program; both stay in force across
    // the exec. The parent keeps its own memory and standard output.
    pid_t child = ::fork();
    if (child == 0) {
#ifndef __SANITIZE_ADDRESS__
        // The soft and the hard limit are equal, so the program cannot raise its own limit again.
        rlimit limit{addressSpace, addressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        // The file is emptied first, so that it holds the output of this run alone. Errors still
        // go to the test's own standard error.
        int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        // Does not return: either the program takes over the process or the child ends with status
        // 127, so the child cannot run on into the rest of the tests.
        ExecCli(arguments);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A death by signal is given as 128 plus its number, as shells do: signal 9 gives 137. A crash
    // therefore cannot pass for the status 0 or 1 that the callers expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(ExtractFaults, DamagedMembersAreWrittenAsFarAsTheyReadAndCountedAsFailed)
{
    TempFolder folder;
    std::vector<uint8_t> content = Prose(50000);
    ZipWriter zip;
    zip.AddFile("good.txt", Bytes("good"));
    zip.AddFile("cut.txt", content);
    zip.AddFile("flipped.txt", content, ZipMethod::Stored);
    std::vector<MemberExtent> extents;
    // The extents come in the order the files were added: 1 is cut.txt and 2 is flipped.txt.
    std::vector<uint8_t> bytes = zip.Bytes(&extents);
    // Half the deflate stream, and one changed byte in the stored copy.
    uint32_t storedSize = 0;
    // Copied with memcpy because the field may lie at any byte offset, where reading it through a
    // uint32_t pointer would not be allowed.
    std::memcpy(&storedSize, &bytes[extents[1].recordBegin + CENTRAL_COMPRESSED_SIZE], 4);
    storedSize /= 2;
    std::memcpy(&bytes[extents[1].recordBegin + CENTRAL_COMPRESSED_SIZE], &storedSize, 4);
    // One bit is changed 100 bytes before the end of the stored data. The length stays right and
    // nothing needs inflating, so the CRC-32 is what reveals it.
    bytes[extents[2].dataEnd - 100] ^= 0x20;
    std::string archive = folder.Write("damaged.zip", bytes);

    CliRun run = RunCliWith({"extract", archive, "-o", folder / "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1 files copied, 2 failed\n");
    // How much half a deflate stream yields depends on the compressor, so the size is read from
    // the file and checked to lie between nothing and the full 50000. The message must then name
    // the same number.
    uint64_t cutSize = std::filesystem::file_size(folder / "out/cut.txt");
    EXPECT_GT(cutSize, 0u);
    EXPECT_LT(cutSize, content.size());
    EXPECT_TRUE(Contains(run.err, "cut.txt: damaged: " + std::to_string(cutSize) + " of 50000 bytes")) << run.err;
    EXPECT_TRUE(Contains(run.err, "flipped.txt: damaged: CRC mismatch")) << run.err;
    EXPECT_EQ(ReadBytes(folder / "out/good.txt"), Bytes("good"));

    // Reading a single damaged member also ends with status 1, so a pipeline can notice it, while
    // the undamaged one of the same archive gives 0.
    for (const char* member : {"cut.txt", "flipped.txt"}) {
        CliRun cat = RunCliWith({"cat", archive + "/" + member});
        EXPECT_EQ(cat.status, 1) << member;
        EXPECT_TRUE(Contains(cat.err, "damaged")) << member;
    }
    EXPECT_EQ(RunCliWith({"cat", archive + "/good.txt"}).status, 0);
}

TEST(ExtractFaults, PicturesConvertedOrDescribedFromDamagedMembersSaySo)
{
    TempFolder folder;
    TgaFixture tga;
    tga.width = 16;
    tga.height = 16;
    // 16 x 16 pixels of 4 bytes are 1024 bytes, so the byte changed below, 100 from the end, lies
    // well inside the picture and its header stays whole.
    tga.pixels.assign(16 * 16 * 4, 0x80);
    ZipWriter zip;
    zip.AddFile("good.tga", WriteTga(tga), ZipMethod::Stored);
    zip.AddFile("flipped.tga", WriteTga(tga), ZipMethod::Stored);
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = zip.Bytes(&extents);
    // One pixel changed: the picture still reads, but is not what was stored.
    bytes[extents[1].dataEnd - 100] ^= 0x20;
    std::string archive = folder.Write("damaged.zip", bytes);

    CliRun run = RunCliWith({"convert", archive, "-o", folder / "out"});
    EXPECT_EQ(run.status, 1);
    // The damaged picture counts as failed although the message says it was converted from the
    // bytes there were.
    EXPECT_EQ(run.out, "1 written, 1 failed\n");
    EXPECT_TRUE(Contains(run.err, "flipped.tga: damaged: CRC mismatch; converted from its bytes as they read\n"))
        << run.err;

    CliRun info = RunCliWith({"info", archive + "/flipped.tga"});
    EXPECT_EQ(info.status, 1);
    // The size comes from an unharmed header and is still printed; the warning follows it, and the
    // status is 1.
    EXPECT_TRUE(Contains(info.out, "width: 16\nheight: 16\nwarning: damaged: CRC mismatch\n")) << info.out;
    info = RunCliWith({"info", archive + "/good.tga"});
    EXPECT_EQ(info.status, 0);
    EXPECT_FALSE(Contains(info.out, "warning")) << info.out;
}

TEST(ExtractFaults, NoFileOfARunIsWrittenOverAnother)
{
    TempFolder folder;
    ZipWriter cases;
    // Two kinds of near collision are prepared: names that differ in case within one archive, and
    // one equal name in two archives of the same run.
    cases.AddFile("dup.txt", Bytes("lower"), ZipMethod::Stored);
    cases.AddFile("DUP.TXT", Bytes("upper"), ZipMethod::Stored);
    cases.AddFile("readme.txt", Bytes("first archive"), ZipMethod::Stored);
    ZipWriter other;
    other.AddFile("readme.txt", Bytes("second archive"), ZipMethod::Stored);
    std::string first = folder.Write("first.zip", cases.Bytes());
    std::string second = folder.Write("second.zip", other.Bytes());

    CliRun run = RunCliWith({"extract", first, second, "-o", folder / "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "4 files copied, 0 failed\n");
    // Names that differ in case are two files; only names that are equal are numbered.
    EXPECT_EQ(FilesIn(folder / "out"),
              (std::vector<std::string>{"DUP.TXT", "dup.txt", "readme (2).txt", "readme.txt"}));
    EXPECT_EQ(ReadBytes(folder / "out/dup.txt"), Bytes("lower"));
    EXPECT_EQ(ReadBytes(folder / "out/DUP.TXT"), Bytes("upper"));
    // The number goes to the later archive; the file of the first keeps its plain name.
    EXPECT_EQ(ReadBytes(folder / "out/readme (2).txt"), Bytes("second archive"));
    EXPECT_TRUE(Contains(run.err, "written as readme (2).txt")) << run.err;

    // A later run writes over the files of an earlier one, as a copy does, and counts them.
    run = RunCliWith({"extract", second, "-o", folder / "out"});
    // The second run replaces the first archive's readme.txt and does not number it. The third
    // count appears only here: the first run, which replaced nothing, printed two.
    EXPECT_EQ(run.out, "1 files copied, 0 failed, 1 replaced\n");
    EXPECT_EQ(ReadBytes(folder / "out/readme.txt"), Bytes("second archive"));
}

TEST(ExtractFaults, NamesAreWrittenAsAskedBesideOthersOfAnotherCase)
{
    TempFolder folder;
    VpkWriter vpk;
    vpk.Add("readme.txt", Bytes("new readme"));
    vpk.Add("materials/brick.tth", Bytes("new brick"));
    std::string pack = folder.Write("pack.vpk", vpk.Bytes());
    // The output folder already holds the same names in capitals, for a file at the top and for
    // one in a subfolder.
    folder.Write("out/README.TXT", Bytes("old readme"));
    folder.Write("out/MATERIALS/BRICK.TTH", Bytes("old brick"));
    folder.Write("OTHER/keep.txt", Bytes("keep"));

    CliRun run = RunCliWith({"extract", pack, "-o", folder / "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The files there have other names as far as case goes, so nothing is counted as replaced.
    // Both spellings stand side by side afterwards, each with its own content.
    EXPECT_EQ(run.out, "2 files copied, 0 failed\n");
    EXPECT_EQ(FilesIn(folder / "out"), (std::vector<std::string>{"MATERIALS/BRICK.TTH", "README.TXT",
                                                                  "materials/brick.tth", "readme.txt"}));
    EXPECT_EQ(ReadBytes(folder / "out/readme.txt"), Bytes("new readme"));
    EXPECT_EQ(ReadBytes(folder / "out/materials/brick.tth"), Bytes("new brick"));
    EXPECT_EQ(ReadBytes(folder / "out/README.TXT"), Bytes("old readme"));
    EXPECT_EQ(ReadBytes(folder / "out/MATERIALS/BRICK.TTH"), Bytes("old brick"));

    // The output folder too is the one named, not one of another case beside it.
    run = RunCliWith({"extract", pack, "-o", folder / "other"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(folder / "other"), (std::vector<std::string>{"materials/brick.tth", "readme.txt"}));
    EXPECT_EQ(FilesIn(folder / "OTHER"), (std::vector<std::string>{"keep.txt"}));
}

TEST(ExtractFaults, ConversionsToOneNameKeepTheirSourceExtension)
{
    TempFolder folder;
    PngFixture png;
    png.width = 1;
    png.rows = {{10, 20, 30}};
    // x.png and x.tga lie in one folder and would both become x.tga.
    folder.Write("game/icons/x.png", WritePng(png));
    TgaFixture tga;
    tga.pixels = {1, 2, 3, 255};
    folder.Write("game/icons/x.tga", WriteTga(tga));
    CliRun run = RunCliWith({"convert", folder / "game", "-o", folder / "out", "--to", "tga"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 written, 0 failed\n");
    // The source that was a Targa file keeps the plain name and the PNG has its old extension put
    // before the new one, so both results remain and the names tell where they came from.
    EXPECT_EQ(FilesIn(folder / "out"), (std::vector<std::string>{"icons/x.png.tga", "icons/x.tga"}));
}

TEST(ExtractFaults, LinksInTheOutputFolderAreNeverFollowed)
{
    TempFolder folder;
    VpkWriter vpk;
    vpk.Add("scripts/x.txt", Bytes("script"));
    vpk.Add("a.txt", Bytes("member"));
    vpk.Add("icons/wall.tga", [] {
        TgaFixture tga;
        tga.pixels = {1, 2, 3, 255};
        return WriteTga(tga);
    }());
    std::string pack = folder.Write("game/pack.vpk", vpk.Bytes());
    // A file in the target folder makes the folder exist and gives the later checks something to
    // compare: the listing must still hold just this one.
    folder.Write("elsewhere/.keep", {});
    folder.Write("victim.txt", Bytes("victim"));
    std::filesystem::create_directories(folder / "out");
    // The link's target is relative to the folder that holds the link, so from out/ it leads to
    // elsewhere/ beside it.
    std::filesystem::create_directory_symlink("../elsewhere", folder / "out/scripts");
    std::filesystem::create_directory_symlink("../elsewhere", folder / "out/icons");
    // A link can stand where a folder is needed, as above, or where the file itself goes, as here;
    // both cases are tried.
    std::filesystem::create_symlink("../victim.txt", folder / "out/a.txt");

    CliRun run = RunCliWith({"extract", pack, "-o", folder / "out"});
    EXPECT_EQ(run.status, 1);
    // Each of the three members meets a link, so none is written. The message names the part of
    // the path that is the link: scripts for scripts/x.txt, but a.txt for the file itself.
    EXPECT_EQ(run.out, "0 files copied, 3 failed\n");
    EXPECT_TRUE(Contains(run.err, "a symbolic link is in the way: scripts")) << run.err;
    EXPECT_TRUE(Contains(run.err, "a symbolic link is in the way: icons")) << run.err;
    EXPECT_TRUE(Contains(run.err, "a symbolic link is in the way: a.txt")) << run.err;
    // Besides the messages, the places the links lead to are checked, for a write through a link
    // would show there.
    EXPECT_EQ(FilesIn(folder / "elsewhere"), (std::vector<std::string>{".keep"}));
    EXPECT_EQ(ReadBytes(folder / "victim.txt"), Bytes("victim"));

    // Conversion writes its results by another command but must keep the same rule. wall.tga, the
    // picture among the members, meets the link at icons.
    run = RunCliWith({"convert", pack, "-o", folder / "out", "--to", "tga"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "a symbolic link is in the way: icons")) << run.err;
    EXPECT_EQ(FilesIn(folder / "elsewhere"), (std::vector<std::string>{".keep"}));
}

TEST(ExtractFaults, WhatIsInTheWayOfAFileIsSaidOnceWithItsName)
{
    TempFolder folder;
    VpkWriter vpk;
    vpk.Add("a.txt", Bytes("member"));
    vpk.Add("scripts/x.txt", Bytes("script"));
    std::string pack = folder.Write("game/pack.vpk", vpk.Bytes());
    // The two opposite obstacles: a folder where a file is to go, and a file where a folder is
    // needed.
    std::filesystem::create_directories(folder / "out/a.txt");
    folder.Write("out/scripts", Bytes("a file where a folder goes"));

    CliRun run = RunCliWith({"extract", pack, "-o", folder / "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "vaultpeek-cli: a.txt: a folder of that name is in the way\n")) << run.err;
    // The message names the member first and then the part of its path that stopped it. "Not a
    // directory" is the system's own text for that error.
    EXPECT_TRUE(Contains(run.err, "vaultpeek-cli: scripts/x.txt: scripts: Not a directory\n")) << run.err;
}

TEST(ExtractFaults, APackFileInsideAPackFileIsExtractedAsATree)
{
    TempFolder folder;
    ZipWriter packFile;
    packFile.AddFile("materials/b.vtf", Bytes("texture"));
    packFile.AddFile("readme.txt", Bytes("read me"));
    BspWriter map;
    map.SetLump(BSP_LUMP_ENTITIES, Bytes("{}"));
    // A map file holds a whole ZIP archive in one of its lumps, which the program shows as
    // PackFile.zip inside the map.
    map.SetLump(BSP_LUMP_PACKFILE, packFile.Bytes());
    std::string room = folder.Write("maps/room.bsp", map.Bytes());
    CliRun run = RunCliWith({"extract", room + "/PackFile.zip", "-o", folder / "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 files copied, 0 failed\n");
    // The inner archive is treated as a tree of its own: its folders are kept, and neither
    // room.bsp nor PackFile.zip appears in the output paths.
    EXPECT_EQ(FilesIn(folder / "out"), (std::vector<std::string>{"materials/b.vtf", "readme.txt"}));
    EXPECT_EQ(ReadBytes(folder / "out/materials/b.vtf"), Bytes("texture"));
}

TEST(ExtractFaults, ListingsCannotBeSpoofedByNames)
{
    TempFolder folder;
    ZipWriter zip;
    // Each name holds one control character that would break a line or steer a terminal if it were
    // printed as it is.
    zip.AddFile("line\nbreak.txt", Bytes("1"), ZipMethod::Stored);
    zip.AddFile("carriage\rreturn.txt", Bytes("2"), ZipMethod::Stored);
    zip.AddFile("colour\x1b[31m.txt", Bytes("3"), ZipMethod::Stored);
    zip.AddFile("tab\there.txt", Bytes("4"), ZipMethod::Stored);
    std::string archive = folder.Write("names.zip", zip.Bytes());
    CliRun run = RunCliWith({"ls", archive});
    EXPECT_EQ(run.status, 0) << run.err;
    // Names are shown as stored, their control characters escaped.
    EXPECT_EQ(run.out, "carriage\\rreturn.txt\ncolour\\033[31m.txt\nline\\nbreak.txt\ntab\\there.txt\n");
    // With -0 the names are given raw and end with a zero byte instead of a newline, so a program
    // reading them can split them again whatever they contain. The array's own closing zero serves
    // as the end of the last name, which is why sizeof, and not the string's length, is compared.
    static const char raw[] = "carriage\rreturn.txt\0colour\x1b[31m.txt\0line\nbreak.txt\0tab\there.txt";
    for (const char* option : {"-0", "--null"}) {
        run = RunCliWith({"ls", option, archive});
        EXPECT_EQ(run.out, std::string(raw, sizeof raw)) << option;
    }
    run = RunCliWith({"ls", "-l0", archive});
    // 31 characters are the size column of ten, a space, the name of 19 and its zero byte. The
    // length has to be given, or the string would stop before that zero.
    EXPECT_EQ(run.out.substr(0, 31), std::string("         1 carriage\rreturn.txt\0", 31));
}

TEST(ExtractFaults, MembersThatShareTheirDataAreRefusedAndNamed)
{
    TempFolder folder;
    // Every entry names the one deflate stream of a megabyte, as overlapping bombs do.
    ZipWriter zip;
    zip.AddFile("Data/A.bin", std::vector<uint8_t>(1 << 20, 0));
    // The number is the index of the entry whose data is shared, so B and C both point at the
    // stream of A.
    zip.AddAlias("Data/B.bin", 0);
    zip.AddAlias("Data/C.bin", 0);
    std::string archive = folder.Write("overlap.zip", zip.Bytes());
    const std::string warning = "vaultpeek-cli: " + archive +
                                ": read only in part: members whose data overlaps an earlier member's are "
                                "refused: 2 of 3\n";

    // Listing only warns: all three names are shown and the status is 0, since nothing had to be
    // read from the refused members.
    CliRun run = RunCliWith({"ls", "-R", archive});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Data/\nData/A.bin\nData/B.bin\nData/C.bin\n");
    EXPECT_EQ(run.err, warning);

    run = RunCliWith({"extract", archive, "-o", folder / "out"});
    EXPECT_EQ(run.status, 1);
    // The first member to use the data is extracted whole, and only those that come after it are
    // refused. Each refusal names the member it overlaps.
    EXPECT_EQ(run.out, "1 files copied, 2 failed\n");
    EXPECT_TRUE(run.err.starts_with(warning)) << run.err;
    for (const char* refused : {"Data/B.bin", "Data/C.bin"})
        EXPECT_TRUE(Contains(run.err, std::string(refused) + ": its data overlaps Data/A.bin: refused")) << run.err;
    EXPECT_EQ(std::filesystem::file_size(folder / "out/Data/A.bin"), 1u << 20);

    // Nothing may reach standard output from a refused member, so a reader of the pipe does not
    // take A's bytes for those of C.
    run = RunCliWith({"cat", archive + "/Data/C.bin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(Contains(run.err, "its data overlaps Data/A.bin: refused")) << run.err;
}

TEST(ExtractFaults, SymbolicLinkMembersAreWrittenAsFilesAndSaySo)
{
    TempFolder folder;
    ZipWriter zip;
    zip.AddLink("Links/Up", "../../etc/passwd");
    zip.AddFile("Links/Plain.txt", Bytes("plain"));
    std::string archive = folder.Write("links.zip", zip.Bytes());
    const std::string goLinks = "/usr/share/go-1.19/src/archive/zip/testdata/symlink.zip";
    // The second archive comes from an installed package and was made by another tool than the
    // writer used here. The test stops if it is absent, and the message says what installs it.
    ASSERT_TRUE(std::filesystem::exists(goLinks)) << "scripts/packages.sh installs golang-1.19-src";

    CliRun run = RunCliWith({"extract", archive, goLinks, "-o", folder / "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Two members of the first archive and one of the second. A link member is a success with a
    // note, so the status stays 0.
    EXPECT_EQ(run.out, "3 files copied, 0 failed\n");
    EXPECT_TRUE(Contains(run.err, "Links/Up: stored as a symbolic link to ../../etc/passwd; written as a file\n"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, ": stored as a symbolic link to ../target; written as a file\n")) << run.err;
    EXPECT_FALSE(Contains(run.err, "Plain.txt")) << run.err;
    // No link may come into being, even one that leads nowhere. The file holds the link's target
    // as its text, which is how a ZIP stores a link.
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "out/Links/Up"));
    EXPECT_EQ(ReadBytes(folder / "out/Links/Up"), Bytes("../../etc/passwd"));
}

TEST(ExtractFaults, AZipBombIsStreamedUnderAMemoryLimit)
{
    TempFolder folder;
    // 512 MiB is more than three times the 160 MiB of address space allowed, so a program that
    // kept the whole member in memory would fail.
    constexpr uint64_t MEMBER = 512ull << 20;
    constexpr uint64_t LIMIT = 160ull << 20;
    std::vector<uint8_t> bomb = ZipBombBytes("zeros.bin", MEMBER);
    ASSERT_LT(bomb.size(), 4u << 20);
    std::string archive = folder.Write("bomb.zip", bomb);
    ZipWriter picture;
    picture.AddFile("huge.tga", bomb);
    // Success here means that the data went from the archive to the file piece by piece.
    EXPECT_EQ(RunLimited({"extract", archive, "-o", folder / "out"}, LIMIT, folder / "extract.txt"), 0);
    EXPECT_EQ(std::filesystem::file_size(folder / "out/zeros.bin"), MEMBER);
    {
        std::ifstream written(folder / "out/zeros.bin", std::ios::binary);
        std::vector<char> chunk(1 << 20);
        bool zeros = true;
        // The last piece is usually short, and read() then reports failure although bytes did
        // arrive; gcount() keeps them from being skipped. Only that many bytes of the buffer are
        // looked at, as the rest is left from the piece before.
        while (written.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || written.gcount() > 0) {
            zeros = zeros && std::all_of(chunk.begin(), chunk.begin() + written.gcount(), [](char c) { return c == 0; });
        }
        EXPECT_TRUE(zeros);
    }
    // Frees the half gigabyte on disk before the next runs.
    std::filesystem::remove(folder / "out/zeros.bin");
    // The same limit for cat, whose output is thrown away because its status is what matters.
    EXPECT_EQ(RunLimited({"cat", archive + "/zeros.bin"}, LIMIT, "/dev/null"), 0);

    // A picture too large for the memory there is fails as a file of its own; the run goes on.
    std::string tga = folder.Write("pictures/huge.zip", ZipBombBytes("huge.tga", MEMBER));
    folder.Write("pictures/small.tga", [] {
        TgaFixture small;
        small.pixels = {1, 2, 3, 255};
        return WriteTga(small);
    }());
    // The picture that cannot be read is named first, so the small one is written only if the run
    // continues after the failure. Status 1, and not 128 or more, shows that running short of
    // memory was reported and did not kill the process.
    EXPECT_EQ(RunLimited({"convert", tga, folder / "pictures/small.tga", "-o", folder / "converted", "--to", "tga"},
                         LIMIT, folder / "convert.txt"),
              1);
    EXPECT_TRUE(std::filesystem::exists(folder / "converted/small.tga"));
    // The child's standard output went into this file, so the summary is read back from it.
    std::ifstream summary(folder / "convert.txt");
    std::string line;
    std::getline(summary, line);
    EXPECT_EQ(line, "1 written, 1 failed");
}

TEST(ExtractFaults, FoldersThatHoldNothingAreWrittenAsTheArchiveListsThem)
{
    TempFolder folder;
    ZipWriter zip;
    // Four kinds of folder entry are tried: one that stays empty, one that also holds a file, one
    // whose parent has no entry of its own, and one whose name starts with a step upwards.
    zip.AddFolder("Empty/");
    zip.AddFolder("maps/");
    zip.AddFile("maps/room.txt", Bytes("room"));
    zip.AddFolder("Deep/er/");
    zip.AddFolder("../outside/");
    std::string archive = folder.Write("folders.zip", zip.Bytes());
    CliRun run = RunCliWith({"ls", "-R", archive});
    // Deep/ is listed although the archive names only Deep/er/, and the step upwards is dropped
    // from ../outside/, which leaves outside/ at the top.
    EXPECT_EQ(run.out, "Deep/\nDeep/er/\nEmpty/\nmaps/\nmaps/room.txt\noutside/\n");
    run = RunCliWith({"extract", archive, "-o", folder / "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Folders are made but not counted, so room.txt is the one file copied.
    EXPECT_EQ(run.out, "1 files copied, 0 failed\n");
    for (const char* made : {"out/Empty", "out/Deep/er", "out/outside"})
        EXPECT_TRUE(std::filesystem::is_directory(folder / made)) << made;
    // Taken literally from out/, ../outside/ would have been made here, beside the output folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "outside"));
}
