/*
 * Runs the convert and info commands in-process through RunCliWith and checks exit status, output
 * and written files. The convert tests share a small tree that is built anew for each test in a
 * temporary folder, and they tell failed files, status 1, from wrong arguments, status 2. The info
 * tests build their own files and compare the printed lines with tables of cases. Damaged and
 * oversized pictures are included, so the reasons given for a refusal are checked as well as the
 * successes.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/bmp_writer.h"
#include "tools/fixtures/dds_writer.h"
#include "tools/fixtures/jpeg_writer.h"
#include "tools/fixtures/png_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vtf_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// DXT1 packs each block of 4 x 4 pixels into 8 bytes, half a byte per pixel: 8 x 4 pixels take 16
// bytes. The formula is exact for sides that are multiples of 4, as the callers here pass. The
// size_t comes first so that the product is not worked out in 32 bits.
std::vector<uint8_t> Dxt1Dds(uint32_t width, uint32_t height)
{
    DdsFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.pixels.assign(size_t{width} * height / 2, 0x33);
    return WriteDds(fixture);
}

// One row of two RGB pixels, three bytes each; the row's length has to match the width of 2.
std::vector<uint8_t> RgbPng()
{
    PngFixture fixture;
    fixture.width = 2;
    fixture.rows = {{1, 2, 3, 4, 5, 6}};
    return WritePng(fixture);
}

// A small game folder: loose images in folders, a text file, a damaged picture and a ZIP
// with images inside.
class ConvertTest : public ::testing::Test {
protected:
    // The same kinds of picture lie loose and inside the ZIP, so the tests can compare how folders
    // and pack files are walked. broken.bmp has the extension of a picture but not its content,
    // which makes it a failure and not a file to pass over.
    void SetUp() override
    {
        folder.Write("game/tex/wall.dds", Dxt1Dds(8, 4));
        folder.Write("game/tex/deep/sky.png", RgbPng());
        folder.Write("game/readme.txt", Bytes("read me"));
        folder.Write("game/broken.bmp", Bytes("BM broken"));
        ZipWriter zip;
        zip.AddFile("materials/floor.dds", Dxt1Dds(4, 4));
        zip.AddFile("materials/notes.txt", Bytes("notes"));
        zip.AddFile("textures/sky.png", RgbPng());
        folder.Write("pack.zip", zip.Bytes());
    }

    // Names are relative to the temporary folder, so an output is asked for as "out/...".
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder / name); }

    TempFolder folder;
};

// A PNG whose header claims side x side pixels while it holds one short row; zeros after its
// end make the file long enough that such rows could come out of it.
std::vector<uint8_t> ClaimedPng(uint32_t side)
{
    // The single row of three bytes is one RGB pixel, far less than a header of side x side
    // promises. Reading the header works; decoding the pixels could not.
    PngFixture fixture;
    fixture.width = side;
    fixture.height = side;
    fixture.rows = {{1, 2, 3}};
    std::vector<uint8_t> png = WritePng(fixture);
    png.resize(png.size() + 1024 * 1024);
    return png;
}

} // namespace

TEST_F(ConvertTest, EveryImageBelowAFolderBecomesATargaFile)
{
    // One refused picture is enough for status 1, although the two others are written; the run
    // does not stop at the failure. The output repeats the folders below the one named, so
    // game/tex/deep/sky.png becomes out/tex/deep/sky.tga.
    CliRun run = RunCliWith({"convert", folder / "game", "-o", folder / "out"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "2 written, 1 failed\n");
    EXPECT_TRUE(Exists("out/tex/wall.tga"));
    EXPECT_TRUE(Exists("out/tex/deep/sky.tga"));
    EXPECT_FALSE(Exists("out/readme.tga")) << "names that are no images are passed over";
    EXPECT_FALSE(Exists("out/broken.tga"));
    EXPECT_NE(run.err.find("broken.bmp: BMP: the file does not start with"), std::string::npos)
        << "a refused picture is named with the reader's reason: " << run.err;

    std::vector<uint8_t> written = ReadBytes(folder / "out/tex/wall.tga");
    // A Targa header takes 18 bytes and 8 x 4 pixels of 4 bytes take 128, so the file is 146
    // bytes, with nothing after the pixels.
    ASSERT_EQ(written.size(), 18u + 8 * 4 * 4);
    // Bytes 12 and 14 are the low bytes of the little-endian width and height, and byte 16 is the
    // number of bits per pixel.
    EXPECT_EQ(written[12], 8);
    EXPECT_EQ(written[14], 4);
    EXPECT_EQ(written[16], 32);
}

// The path inside the archive takes the part that the path below a folder has in the test above.
// notes.txt is passed over and not counted, so the status is 0.
TEST_F(ConvertTest, ImagesInsidePackFilesKeepTheirFolders)
{
    CliRun run = RunCliWith({"convert", folder / "pack.zip", "--to", "tga", "-o", folder / "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 written, 0 failed\n");
    EXPECT_TRUE(Exists("out/materials/floor.tga"));
    EXPECT_TRUE(Exists("out/textures/sky.tga"));
}

TEST_F(ConvertTest, SingleFilesAreWrittenBesideEachOtherAndNonImagesFail)
{
    // A file named by itself loses its folders: game/tex/wall.dds is written as out/wall.tga. The
    // second argument shows that a path may run on through a pack file to one of its members.
    CliRun run = RunCliWith({"convert", folder / "game/tex/wall.dds", folder / "pack.zip/materials/floor.dds",
                             "-o", folder / "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 written, 0 failed\n");
    EXPECT_TRUE(Exists("out/wall.tga"));
    EXPECT_TRUE(Exists("out/floor.tga"));

    // The same text file was passed over when its folder was converted. Named directly it counts
    // as failed, because the user asked for it.
    run = RunCliWith({"convert", folder / "game/readme.txt", "-o", folder / "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "0 written, 1 failed\n");
    EXPECT_NE(run.err.find("cannot convert: " + folder / "game/readme.txt" +
                           ": no conversion of this run (tga, x) takes files of its type"),
              std::string::npos)
        << run.err;
}

TEST_F(ConvertTest, BadArgumentsAreUsageErrors)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // None of these runs gets as far as converting, so the status is 2 and not the 1 of a file
    // that failed. The three rows are an unknown target format, a missing output option and a
    // source that does not exist.
    const Case cases[] = {
        {{"convert", folder / "game", "--to", "bmp", "-o", folder / "out"}, "unknown conversion: bmp (known: tga, x, gltf, wav)"},
        {{"convert", folder / "game"}, "usage: vaultpeek-cli convert"},
        {{"convert", folder / "missing", "-o", folder / "out"}, "no such file or folder"},
    };
    for (const Case& c : cases) {
        CliRun run = RunCliWith(c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST(Info, PicturesAreDescribedFromTheirHeadersAlone)
{
    // Decoding any of these would fail on their missing pixels, or take 1 GiB first.
    TempFolder folder;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int status;
        const char* lines;
    };
    // The sides lie on both sides of the limit: 16384 x 16384 pixels of 4 bytes are exactly 1 GiB
    // and are described with status 0, while 16385 is refused with status 1. The refused picture
    // still has its size printed, but no pixel format.
    const Case cases[] = {
        {"huge.png", ClaimedPng(16384), 0, "type: PNG image\npixel format: PF_ARGB8888\nwidth: 16384\nheight: 16384\n"},
        {"huge.jpg", WriteJpegClaimingSide(JpegFixture{}, 16384, 2), 0,
         "type: JPEG image\npixel format: PF_XRGB8888\nwidth: 16384\nheight: 16384\n"},
        {"over.png", ClaimedPng(16385), 1,
         "type: PNG image\nwidth: 16385\nheight: 16385\nstate: the picture cannot be decoded\n"
         "reason: the picture is 16385 x 16385 pixels; pictures of more than 16384 x 16384 pixels (1 GiB) are not "
         "read\n"},
    };
    for (const Case& c : cases) {
        std::string path = folder.Write(c.name, c.bytes);
        CliRun run = RunCliWith({"info", path});
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
        // The expected lines are looked for inside the output, since info also prints the path and
        // description around them.
        EXPECT_NE(run.out.find(c.lines), std::string::npos) << c.name << "\n" << run.out;
    }
}

TEST(Info, TellsWhatAFileIs)
{
    TempFolder folder;
    VtfFixture vtf;
    vtf.width = 8;
    vtf.height = 8;
    // Two frames and four levels, 8, 4, 2 and 1 pixels wide, must reach the payload in the same
    // numbers as the header, or the texture would not fit its description.
    vtf.frames = 2;
    vtf.mipCount = 4;
    vtf.payload = VtfFixturePayload(vtf.format, 8, 8, 4, 2, std::vector<uint8_t>(8 * 8 * 4, 1), 0);
    folder.Write("wall.vtf", WriteVtf(vtf));
    TthFixture tth;
    // Of three levels one is marked as missing, so info must report two, and the size of the
    // largest level there is, 4 x 4. The payload is made for just those two levels.
    tth.vtf.mipCount = 3;
    tth.levelCount = 3;
    tth.missingLevels = 1;
    tth.payload = VtfFixturePayload(VTF_FIXTURE_BGRA8888, 4, 4, 2, 1, std::vector<uint8_t>(64, 2), 0);
    TthFiles tthFiles = WriteTth(tth);
    folder.Write("brick.tth", tthFiles.tth);
    // The .ttz file lies beside the .tth under the same base name, since the texture is written as
    // a pair.
    folder.Write("brick.ttz", tthFiles.ttz);
    folder.Write("wall.dds", Dxt1Dds(8, 4));
    // The eight signature bytes are right and what follows is no chunk, so the file is taken for a
    // PNG and then refused for its missing IHDR.
    folder.Write("broken.png", Bytes("\x89PNG\r\n\x1a\n broken"));
    folder.Write("notes.txt", Bytes("text"));
    ZipWriter zip;
    zip.AddFile("a.txt", Bytes("a"));
    std::vector<uint8_t> packBytes = zip.Bytes();
    folder.Write("pack.zip", packBytes);
    // Twenty bytes are too few for a ZIP. An end record takes 22 and the fixed part of a central
    // directory entry 46, which with one byte of name makes the 69 in the expected reason.
    folder.Write("half.zip", std::vector<uint8_t>(packBytes.begin(), packBytes.begin() + 20));

    struct Case {
        std::string path;
        int status;
        std::string lines;
    };
    // The status differs by kind of damage: a broken picture gives 1, while a pack file that
    // cannot be opened is described as a plain file with its reason and gives 0.
    const Case cases[] = {
        {"wall.dds", 0,
         "description: DirectDraw Surface Image\ntype: DDS image\npixel format: PF_DXT1\nwidth: 8\nheight: 4\n"},
        {"wall.vtf", 0,
         "description: Valve Texture\ntype: VTF image\npixel format: PF_ARGB8888\nwidth: 8\nheight: 8\n"
         "mip levels: 4\nframes: 2\n"},
        {"brick.tth", 0,
         "description: Bloodlines Texture\ntype: TTH image\npixel format: PF_ARGB8888\nwidth: 4\nheight: 4\n"
         "mip levels: 2\nframes: 1\n"},
        {"broken.png", 1,
         "description: PNG Image\ntype: PNG image\nstate: the picture cannot be decoded\n"
         "reason: PNG: no IHDR chunk after the signature\n"},
        {"notes.txt", 0, "description: Text Document\ntype: file\nsize: 4\n"},
        {"pack.zip", 0, "description: ZIP Archive\ntype: pack file\nformat: ZIP\n"},
        {"half.zip", 0,
         "description: ZIP Archive\ntype: file\nsize: 20\nstate: not opened as ZIP Archive\n"
         "reason: the file is 20 bytes, shorter than the 69 bytes of an end record and one central directory "
         "entry\n"},
        {"", 0, "type: folder\n"},
    };
    for (const Case& c : cases) {
        // An empty path stands for the temporary folder itself, which gives the row for a folder.
        std::string path = c.path.empty() ? folder.Path() : folder / c.path;
        CliRun run = RunCliWith({"info", path});
        EXPECT_EQ(run.status, c.status) << c.path << run.err;
        // The whole output is compared, so an additional or reordered line fails the test.
        EXPECT_EQ(run.out, "path: " + path + "\n" + c.lines) << c.path;
    }
    // A path that does not exist and a call without a path are both errors of usage, unlike a file
    // that exists but is damaged.
    EXPECT_EQ(RunCliWith({"info", folder / "missing.dds"}).status, 2);
    EXPECT_EQ(RunCliWith({"info"}).status, 2);
}
