/*
 * Runs the command line on pack files that the fixture writers build in a temp folder: a Valve VPK
 * set with one damaged and one missing part, a Doom WAD and a GMA addon. The archives are put
 * together in memory, written out, and then listed, extracted, read with cat, described or
 * converted. Results are checked by exit status, by text on both output streams and by the bytes
 * of the files written.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/doom_wad_writer.h"
#include "tools/fixtures/gma_writer.h"
#include "tools/fixtures/valve_vpk_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ModdersPacksCli, AValveSetIsExtractedWithEveryMemberCheckedAndItsChunksNamed)
{
    TempFolder folder;
    ValveVpkWriter vpk(2);
    vpk.Add("scripts/good.txt", Bytes("good in chunk 0"), 0, 4);
    vpk.Add("scripts/flipped.txt", Bytes("flipped in chunk 0"), 0);
    vpk.Add("scripts/lost.txt", Bytes("in the missing chunk"), 1);
    vpk.Add("readme.txt", Bytes("in the directory file"), VALVE_VPK_IN_DIRECTORY_FILE, 6);
    // The chunks come back as separate buffers beside the directory file, so one can be damaged
    // and another left off the disk.
    ValveVpkSet set = vpk.Bytes();
    // 15 - 4 + 2 = 13: good.txt takes 11 bytes of chunk 0, so offset 13 is the third byte of
    // flipped.txt, whose "i" becomes "I". good.txt stays intact and must still pass its check.
    set.chunks[0][std::string("good in chunk 0").size() - 4 + 2] ^= 0x20;
    std::string directory = folder.Write("pak01_dir.vpk", set.directory);
    // Chunk 1 is not written, which leaves lost.txt listed in the directory file but without data.
    folder.Write("pak01_000.vpk", set.chunks[0]);

    // The listing must come before the extract below, which makes "out" in this same folder and
    // would add lines to the exact match.
    CliRun ls = RunCliWith({"ls", "-R", folder.Path()});
    EXPECT_EQ(ls.out, "pak01_000.vpk\npak01_dir.vpk/\npak01_dir.vpk/readme.txt\npak01_dir.vpk/scripts/\n"
                      "pak01_dir.vpk/scripts/flipped.txt\npak01_dir.vpk/scripts/good.txt\n"
                      "pak01_dir.vpk/scripts/lost.txt\n");
    CliRun run = RunCliWith({"extract", directory, "-o", folder / "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "2 files copied, 2 failed\n");
    EXPECT_TRUE(Contains(run.err, "flipped.txt: damaged: CRC mismatch")) << run.err;
    EXPECT_TRUE(Contains(run.err, "lost.txt: its data lies in pak01_001.vpk, which is missing")) << run.err;
    EXPECT_EQ(ReadBytes(folder / "out/scripts/good.txt"), Bytes("good in chunk 0"));
    EXPECT_EQ(ReadBytes(folder / "out/readme.txt"), Bytes("in the directory file"));
    // As an encrypted ZIP member is, a member that cannot be read is written as far as it reads.
    EXPECT_TRUE(ReadBytes(folder / "out/scripts/lost.txt").empty());
    EXPECT_EQ(RunCliWith({"cat", directory + "/scripts/good.txt"}).out, "good in chunk 0");
    // The directory file is described as the format that opens it, a chunk as a file of data.
    CliRun info = RunCliWith({"info", directory});
    EXPECT_TRUE(Contains(info.out, "description: Valve Pack File\ntype: pack file\nformat: ValveVPK\n")) << info.out;
    info = RunCliWith({"info", folder / "pak01_000.vpk"});
    EXPECT_TRUE(Contains(info.out, "description: Valve Pack File Data\ntype: file\n")) << info.out;
    EXPECT_FALSE(Contains(info.out, "state:")) << info.out;
    EXPECT_EQ(ls.err, "");
    EXPECT_EQ(RunCliWith({"cat", directory + "/scripts/flipped.txt"}).status, 1);
}

TEST(ModdersPacksCli, DoomLumpsAndAddonFilesAreWrittenUnderTheirListedNames)
{
    TempFolder folder;
    DoomWadWriter wad;
    wad.Add("PLAYPAL", TestPlaypal());
    wad.Add("DEMO1", Bytes("first"));
    // A second lump of the same name is legal in a WAD; it has to come out as "DEMO1 (2)" and not
    // overwrite the first.
    wad.Add("DEMO1", Bytes("second"));
    wad.Add("S_START");
    // Lying between S_START and S_END puts the lump in the sprites folder, and the backslash, a
    // path separator on some systems, becomes "^" in the file name.
    wad.Add("VILE\\1", DoomPicture(2, 2, {1, 2, -1, 4}));
    wad.Add("S_END");
    std::string doom = folder.Write("mod.wad", wad.Bytes());
    GmaWriter gma;
    gma.Add("lua/autorun/a.lua", Bytes("print(1)"));
    gma.Add("../outside.lua", Bytes("kept inside"));
    std::string addon = folder.Write("addon.gma", gma.Bytes());

    CliRun run = RunCliWith({"extract", doom, "-o", folder / "doom"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(folder / "doom/DEMO1 (2)"), Bytes("second"));
    EXPECT_EQ(ReadBytes(folder / "doom/sprites/VILE^1.dpic"), DoomPicture(2, 2, {1, 2, -1, 4}));
    EXPECT_EQ(ReadBytes(folder / "doom/PLAYPAL"), TestPlaypal());
    run = RunCliWith({"extract", addon, "-o", folder / "addon"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(folder / "addon/lua/autorun/a.lua"), Bytes("print(1)"));
    EXPECT_EQ(ReadBytes(folder / "addon/outside.lua"), Bytes("kept inside"));
    // This is where "addon/../outside.lua" would land if the stored name were followed as it
    // stands.
    EXPECT_FALSE(std::filesystem::exists(folder / "outside.lua"));

    CliRun convert = RunCliWith({"convert", doom + "/sprites", "-o", folder / "pictures"});
    EXPECT_EQ(convert.status, 0) << convert.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "pictures/VILE^1.tga")) << convert.out;
}
