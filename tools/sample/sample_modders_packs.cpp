// A Valve VPK set, a Quake pack file, a Garry's Mod addon, a Doom WAD and a Half-Life
// texture WAD.
#include "tools/fixtures/doom_wad_writer.h"
#include "tools/fixtures/gma_writer.h"
#include "tools/fixtures/quake_pak_writer.h"
#include "tools/fixtures/valve_vpk_writer.h"
#include "tools/fixtures/wad3_writer.h"
#include "tools/sample/sample_parts.h"

#include <cstdio>
#include <string_view>

namespace {

// Builds small game archives in memory and writes each one below the game folder. Every archive
// function fills a writer object with named entries, takes the finished bytes and passes them to
// WriteSampleFile, returning its result. Text and Checks supply the contents: short strings for
// the pack files, palette indexes for the WAD pictures and textures. The archive functions share
// no state beyond these constant paths.
constexpr char SAMPLE_VALVE_VPK_FOLDER[] = "hl2/";
constexpr char SAMPLE_QUAKE_PAK_FILE[] = "quake/id1/pak0.pak";
constexpr char SAMPLE_GMA_FILE[] = "garrysmod/addons/sample.gma";
constexpr char SAMPLE_DOOM_WAD_FILE[] = "doom/sample.wad";
constexpr char SAMPLE_WAD3_FILE[] = "valve/halflife.wad";

// Copies just the characters, so an entry made from a literal has no terminating zero byte.
std::vector<uint8_t> Text(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A checkerboard of two palette indexes, side x side.
std::vector<uint8_t> Checks(uint32_t side, uint8_t first, uint8_t second)
{
    std::vector<uint8_t> indexes(side * side);
    // The squares are 8 pixels wide. With side 32, i = 8 is column 8, row 0: 1 + 0 is odd and
    // gives second. i = 264 is column 8, row 8: 1 + 1 is even and gives first.
    for (uint32_t i = 0; i < indexes.size(); ++i)
        indexes[i] = ((i % side) / 8 + (i / side) / 8) % 2 == 0 ? first : second;
    return indexes;
}

// A set of version 2 with a file in each chunk, one in the directory file and one whose
// bytes are all preload bytes.
bool WriteSampleValveVpk(const std::string& gameFolder)
{
    ValveVpkWriter vpk(2);
    vpk.Add("scripts/game_sounds.txt", Text("\"Sample.Wind\" { \"wave\" \"ambient/wind.wav\" }\n"), 0, 8);
    vpk.Add("resource/gameui.res", Text("\"GameUI\" { \"Title\" \"Sample\" }\n"), 1);
    vpk.Add("cfg/config.cfg", Text("sensitivity 3\n"));
    vpk.Add("readme.txt", Text("Sample Valve VPK set for Vaultpeek.\n"), VALVE_VPK_IN_DIRECTORY_FILE, 64);
    ValveVpkSet set = vpk.Bytes();
    std::string folder = gameFolder + SAMPLE_VALVE_VPK_FOLDER;
    for (const auto& [index, chunk] : set.chunks) {
        // Index 1 becomes pak01_001.vpk. Even a ten-digit index needs only 21 bytes with the
        // terminating zero, so the name can't be cut short.
        char name[32];
        std::snprintf(name, sizeof name, "pak01_%03u.vpk", static_cast<unsigned>(index));
        if (!WriteSampleFile(folder + name, chunk))
            return false;
    }
    // The directory file goes out last, after every chunk has been written; a failed chunk returns
    // before this point.
    return WriteSampleFile(folder + "pak01_dir.vpk", set.directory);
}

bool WriteSampleQuakePak(const std::string& gameFolder)
{
    QuakePakWriter pak;
    pak.Add("default.cfg", Text("bind w +forward\n"));
    pak.Add("maps/readme.txt", Text("Sample Quake pack file for Vaultpeek.\n"));
    return WriteSampleFile(gameFolder + SAMPLE_QUAKE_PAK_FILE, pak.Bytes());
}

bool WriteSampleGma(const std::string& gameFolder)
{
    GmaWriter gma;
    gma.Add("lua/autorun/sample.lua", Text("print(\"Sample Garry's Mod addon for Vaultpeek\")\n"));
    gma.Add("materials/sample/readme.txt", Text("Sample addon material folder.\n"));
    return WriteSampleFile(gameFolder + SAMPLE_GMA_FILE, gma.Bytes());
}

// A palette, a map, a sprite, a flat and a patch.
bool WriteSampleDoomWad(const std::string& gameFolder)
{
    // Cells the loops don't reach keep -1, which no palette index can equal. The loops fill
    // columns 4 to 11 of rows 2 to 13 with values from 66 (x 4, y 2) to 189 (x 11, y 13), so they
    // all fit in a byte.
    std::vector<int> sprite(16 * 16, -1);
    for (uint32_t y = 2; y < 14; ++y) {
        for (uint32_t x = 4; x < 12; ++x)
            sprite[y * 16 + x] = static_cast<int>(16 * x + y);
    }
    std::vector<uint8_t> checks = Checks(32, 40, 200);
    // Widened to int because DoomPicture also takes the sprite's cells, which need -1. This patch
    // has no such cell.
    std::vector<int> patch(checks.begin(), checks.end());
    DoomWadWriter wad("PWAD");
    wad.Add("PLAYPAL", TestPlaypal());
    // Entries added without data act as markers, so order matters: the map's lumps follow MAP01,
    // and the sprite, flat and patch each sit between their own start and end markers.
    wad.Add("MAP01");
    wad.Add("THINGS", std::vector<uint8_t>(10, 0));
    wad.Add("LINEDEFS", std::vector<uint8_t>(14, 0));
    wad.Add("S_START");
    wad.Add("SAMPA1", DoomPicture(16, 16, sprite));
    wad.Add("S_END");
    wad.Add("F_START");
    // A flat is stored as bare indexes, 64 x 64 = 4096 bytes, without the DoomPicture step.
    wad.Add("SAMPFLAT", Checks(64, 10, 250));
    wad.Add("F_END");
    wad.Add("P_START");
    wad.Add("SAMPWALL", DoomPicture(32, 32, patch));
    wad.Add("P_END");
    return WriteSampleFile(gameFolder + SAMPLE_DOOM_WAD_FILE, wad.Bytes());
}

// A plain texture and a transparent one, whose name starts with '{'.
bool WriteSampleWad3(const std::string& gameFolder)
{
    Wad3Writer wad;
    wad.Add("SAMPLEWALL", Miptex("SAMPLEWALL", 32, 32, Checks(32, 20, 120)));
    // Index 255 is the transparent one in textures of this kind, so the top left square and every
    // second one after it are see-through.
    wad.Add("{SAMPLEFENCE", Miptex("{SAMPLEFENCE", 32, 32, Checks(32, 255, 60)));
    return WriteSampleFile(gameFolder + SAMPLE_WAD3_FILE, wad.Bytes());
}

} // namespace

bool WriteSampleModdersPacks(const std::string& gameFolder)
{
    // Stops at the first archive that fails, leaving the files already written in place.
    return WriteSampleValveVpk(gameFolder) && WriteSampleQuakePak(gameFolder) && WriteSampleGma(gameFolder) &&
           WriteSampleDoomWad(gameFolder) && WriteSampleWad3(gameFolder);
}
