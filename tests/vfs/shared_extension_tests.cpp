/*
 * These tests check how a file is matched to a format when two formats claim its extension. The
 * first writes a file for each of six formats, two apiece for .pak, .vpk and .wad, and compares
 * the probed driver with the expected one. The second offers a file that neither .wad format takes
 * and checks how their reasons are joined.
 */
#include "tests/vfs/pack_test_support.h"
#include "tools/fixtures/doom_wad_writer.h"
#include "tools/fixtures/g3_pak_writer.h"
#include "tools/fixtures/quake_pak_writer.h"
#include "tools/fixtures/valve_vpk_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/wad3_writer.h"
#include "vfs/pack_failure.h"

#include <gtest/gtest.h>

// Formats that share an extension are asked in turn; the file's content decides.
TEST(SharedExtensions, TheContentDecidesWhichFormatOpensAFile)
{
    QuakePakWriter quake;
    quake.Add("progs.dat", Bytes("progs"));
    ValveVpkWriter valve(1);
    valve.Add("scripts/a.txt", Bytes("a"));
    VpkWriter bloodlines;
    bloodlines.Add("scripts/a.txt", Bytes("a"));
    DoomWadWriter doom;
    doom.Add("DEMO1", Bytes("demo"));
    Wad3Writer halfLife;
    halfLife.Add("FONT", Bytes("font"), 0x46);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* driver;
    };
    // Drivers are named by their icon, and the probe's result is compared with the index found for
    // that icon, so the test does not depend on the order of the drivers.
    const Case cases[] = {
        {"pak0.pak", quake.Bytes(), "DirPAK"},
        {"templates.pak", WriteG3Pak({{"a.txt", Bytes("a"), false}}), "DirG3"},
        {"pak01_dir.vpk", valve.Bytes().directory, "DirValveVPK"},
        {"pack000.vpk", bloodlines.Bytes(), "DirVPK"},
        {"doom.wad", doom.Bytes(), "DirWAD"},
        {"halflife.wad", halfLife.Bytes(), "DirWAD3"},
    };
    PackFolder pack;
    for (const Case& c : cases)
        EXPECT_EQ(pack.fileSystem.ProbeDriver(pack.Write(c.name, c.bytes)), DriverIndexOfIcon(c.driver)) << c.name;
}

TEST(SharedExtensions, AFileNoFormatTakesIsRefusedWithTheReasonOfEach)
{
    PackFolder pack;
    std::string path = pack.Write("x.wad", Bytes("neither kind of WAD"));
    std::vector<PackType> types = PackTypesOfExtension(pack.fileSystem, path);
    ASSERT_EQ(types.size(), 2u);
    // The reasons are joined with "; " in the order of the types, here without a format name in
    // front.
    EXPECT_EQ(ListPackFile(pack.fileSystem, path, types).failure,
              "no Doom WAD signature (IWAD or PWAD) at the start; no WAD3 signature (WAD3) at the start");
    // With names set, each reason is preceded by its format's name and a colon.
    types[0].name = "Doom WAD File";
    types[1].name = "Half-Life Texture WAD";
    EXPECT_EQ(ListPackFile(pack.fileSystem, path, types).failure,
              "Doom WAD File: no Doom WAD signature (IWAD or PWAD) at the start; Half-Life Texture WAD: no WAD3 "
              "signature (WAD3) at the start");
    // A single type gives its bare reason even though it has a name, since there is nothing to
    // tell apart.
    EXPECT_EQ(ListPackFile(pack.fileSystem, path, {types[1]}).failure, "no WAD3 signature (WAD3) at the start");
}
