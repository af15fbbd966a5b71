/*
 * Writes the basic VPKs, map and ZIP of the sample folder, and lets other parts add to the VPKs
 * and the map afterwards. WriteSamplePackFiles has to run first, because the adding functions load
 * an existing file and return false without one. They all go through EditSampleFile, which holds
 * the whole file in a fixture writer while it is changed, so repeated calls on one file build on
 * each other.
 */
#include "tools/sample/sample_pack_files.h"

#include "platform/real_file.h"
#include "tools/fixtures/bsp_writer.h"
#include "tools/sample/sample_parts.h"

#include <iterator>
#include <string_view>

namespace {

std::vector<uint8_t> Text(std::string_view text)
{
    // A literal arrives as a view without its terminating zero, so no zero byte ends up in the
    // member.
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Bytes of every value, repeated, for members that are not text.
std::vector<uint8_t> Pattern(size_t size, uint8_t step)
{
    // An odd step, as in the calls here, reaches all 256 values in each run of 256 bytes. The i /
    // 256 term then shifts the next run by one: byte 0 is 0 and byte 256 is 1.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * step + i / 256);
    return bytes;
}

bool ReadSampleFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    platform::RealFile file;
    if (!file.Open(path))
        return false;
    // The buffer is sized before the read, so its content means nothing when the result is false.
    bytes.resize(static_cast<size_t>(file.Size()));
    return file.ReadExact(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Reads a pack file written by a fixture writer, lets edit change it, and writes it again
// when the edit succeeds.
template <typename Writer, typename Edit>
bool EditSampleFile(const std::string& path, Edit edit)
{
    std::vector<uint8_t> bytes;
    Writer writer;
    // The checks run in this order so that edit sees only a loaded writer. If any of them fails,
    // the file on disk stays as it was.
    if (!ReadSampleFile(path, bytes) || !writer.Load(bytes) || !edit(writer))
        return false;
    return WriteSampleFile(path, writer.Bytes());
}

// The game's data is spread over numbered pack files; a path into any one of them also
// finds the members of the others.
bool WriteSampleVpkFiles(const std::string& gameFolder)
{
    // One writer for each name in SAMPLE_VPK_FILES, matched by index: packs[1] is written as
    // pack001.vpk. A name added to the list needs members here too, or its pack is written without
    // any.
    VpkWriter packs[std::size(SAMPLE_VPK_FILES)];
    packs[0].Add("readme.txt", Text("Sample game data for Vaultpeek.\n"));
    packs[0].Add("scripts/game.cfg", Text("// game settings\nname \"Sample\"\nversion 1\n"));
    packs[0].Add("scripts/items/weapons.txt", Text("\"knife\" { damage 5 }\n\"pistol\" { damage 12 }\n"));
    packs[1].Add("sound/ambient/wind.bin", Pattern(4096, 7));
    packs[1].Add("scripts/dialog/intro.txt", Text("Welcome to the sample city.\n"));
    packs[2].Add("data/levels.txt", Text("room\n"));
    packs[2].Add("Materials/Walls/notes.txt", Text("Mixed-case member names are found in any case.\n"));
    for (size_t i = 0; i < std::size(SAMPLE_VPK_FILES); ++i) {
        if (!WriteSampleFile(gameFolder + SAMPLE_VPK_FILES[i], packs[i].Bytes()))
            return false;
    }
    return true;
}

// A map whose PackFile.zip lump holds files of its own.
bool WriteSampleMap(const std::string& gameFolder)
{
    ZipWriter packFile;
    packFile.AddFile("materials/room/readme.txt", Text("Files embedded in the map room.\n"));
    packFile.AddFile("materials/room/info.bin", Pattern(600, 3), ZipMethod::Stored);
    packFile.AddFile("scripts/room.cfg", Text("fog 0.5\nlight 200\n"));
    // The room map part later sets the version and the geometry of this map, and adds its VMTs to
    // the archive stored here.
    BspWriter map;
    map.SetLump(BSP_LUMP_ENTITIES, Text("{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_start\"\n"
                                        "\"origin\" \"0 0 16\"\n}\n"));
    map.SetLump(BSP_LUMP_PACKFILE, packFile.Bytes());
    return WriteSampleFile(gameFolder + SAMPLE_MAP_FILE, map.Bytes());
}

// A plain archive with stored and deflated members, a folder entry and comments.
bool WriteSampleZip(const std::string& gameFolder)
{
    ZipWriter zip;
    zip.AddFolder("docs");
    zip.AddFile("docs/manual.txt", Text("Press F1 for help.\nThe browser lists pack files as folders.\n"),
                ZipMethod::Deflated, "the manual");
    zip.AddFile("docs/license.txt", Text("Free sample data.\n"), ZipMethod::Stored);
    zip.AddFile("bin/table.bin", Pattern(20000, 1), ZipMethod::Deflated);
    zip.SetComment("Vaultpeek sample archive");
    return WriteSampleFile(gameFolder + SAMPLE_ZIP_FILE, zip.Bytes());
}

} // namespace

bool WriteSamplePackFiles(const std::string& gameFolder)
{
    // The VPKs and the map come before the ZIP, which no function here edits later.
    return WriteSampleVpkFiles(gameFolder) && WriteSampleMap(gameFolder) && WriteSampleZip(gameFolder);
}

bool AddToSampleVpk(const std::string& gameFolder, const std::string& vpkFile, const std::vector<VpkMember>& members)
{
    return EditSampleFile<VpkWriter>(gameFolder + vpkFile, [&](VpkWriter& vpk) {
        for (const VpkMember& member : members)
            vpk.Add(member.name, member.data);
        // There is nothing to refuse, so the pack is written again even when members is empty.
        return true;
    });
}

bool AddToSampleMapPackFile(const std::string& gameFolder, const std::string& mapFile,
                            const std::vector<ZipMember>& members)
{
    return EditSampleFile<BspWriter>(gameFolder + mapFile, [&](BspWriter& map) {
        ZipWriter packFile;
        // An empty lump means the map has no archive yet, and a new one is started. A lump that
        // has content but does not load stops the edit, so that content is not replaced.
        if (!map.Lump(BSP_LUMP_PACKFILE).empty() && !packFile.Load(map.Lump(BSP_LUMP_PACKFILE)))
            return false;
        for (const ZipMember& member : members)
            packFile.AddFile(member.name, member.data, member.method, member.comment);
        // The archive is built again as a whole, with the loaded members and the new ones.
        map.SetLump(BSP_LUMP_PACKFILE, packFile.Bytes());
        return true;
    });
}

bool SetSampleMapLumps(const std::string& gameFolder, const std::string& mapFile,
                       const std::vector<std::pair<size_t, std::vector<uint8_t>>>& lumps)
{
    return EditSampleFile<BspWriter>(gameFolder + mapFile, [&](BspWriter& map) {
        // Lumps that the list does not name keep the content loaded from the file.
        for (const auto& [index, data] : lumps)
            map.SetLump(index, data);
        return true;
    });
}
