// A BioWare resource set (a KEY file with its BIF files in the data folder, as the games
// lay them out), a Bethesda BSA archive and a PAK-signed .dat file.
#include "platform/real_file.h"
#include "tools/fixtures/bsa_writer.h"
#include "tools/fixtures/key_bif_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/tpk_writer.h"
#include "tools/sample/sample_parts.h"

#include <algorithm>
#include <string_view>

namespace {

// Ends in a slash because the BIF names and the KEY name are appended to it directly.
constexpr char SAMPLE_KEY_FOLDER[] = "bioware/";
constexpr char SAMPLE_KEY_FILE[] = "chitin.key";
constexpr char SAMPLE_BSA_FILE[] = "bethesda/Data/Sample - Meshes.bsa";
constexpr char SAMPLE_TPK_FILE[] = "tpk/game.dat";

// A resource in a KEY set has no extension in its name; the type number says what it is, so
// "readme" is a text only through this value.
constexpr uint16_t KEY_TYPE_TXT = 10;
constexpr uint16_t KEY_TYPE_WAV = 4;
constexpr uint16_t KEY_TYPE_2DA = 2017;
constexpr uint16_t KEY_TYPE_UTC = 2027;

std::vector<uint8_t> Text(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The i / 253 term shifts the sequence by one every 253 bytes, so it does not simply repeat after
// 256. With step 3, byte 253 is 759 + 1 = 760, which is stored as 248.
std::vector<uint8_t> Pattern(size_t size, uint8_t step)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * step + i / 253);
    return bytes;
}

// A small sky gradient, for a texture to preview inside the archive.
std::vector<uint8_t> SkyTexture()
{
    TgaFixture tga;
    tga.width = 16;
    tga.height = 16;
    for (uint16_t y = 0; y < tga.height; ++y) {
        for (uint16_t x = 0; x < tga.width; ++x) {
            // Over the 16 rows blue falls from 255 to 195 and green rises from 160 to 220, while
            // red goes from 90 to 120 across a row. No value leaves the range of a byte, so the
            // gradient has no jumps.
            tga.pixels.push_back(static_cast<uint8_t>(255 - y * 4));
            tga.pixels.push_back(static_cast<uint8_t>(160 + y * 4));
            tga.pixels.push_back(static_cast<uint8_t>(90 + x * 2));
            tga.pixels.push_back(255);
        }
    }
    return WriteTga(tga);
}

bool WriteSampleKeySet(const std::string& gameFolder)
{
    // The BIF files and the KEY are both made from this one list, so the KEY describes just the
    // files that are written beside it.
    std::vector<KeyBifFile> bifs = {
        {"data\\templates.bif",
         {{"appearance", KEY_TYPE_2DA, Text("2DA V2.0\n\n   LABEL   RACE\n0  Human   1\n1  Elf     2\n")},
          {"guard", KEY_TYPE_UTC, Pattern(600, 3)},
          {"readme", KEY_TYPE_TXT, Text("Sample BioWare resource set for Vaultpeek.\n")}}},
        {"data\\sounds.bif", {{"door_open", KEY_TYPE_WAV, Pattern(2000, 11)}, {"music_theme", 5, Pattern(300, 5)}}},
    };
    std::string folder = gameFolder + SAMPLE_KEY_FOLDER;
    for (const KeyBifFile& bif : bifs) {
        std::string name = bif.name;
        // Only the copy used as a path on disk gets forward slashes. The KEY keeps the
        // backslashes, so "data\templates.bif" is the name in the KEY and
        // bioware/data/templates.bif the file.
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!WriteSampleFile(folder + name, BifFileBytes(bif)))
            return false;
    }
    // Written last, so a new KEY is not written when one of its BIF files failed.
    return WriteSampleFile(folder + SAMPLE_KEY_FILE, KeyFileBytes(bifs));
}

// Compressed by default, as the games ship them, with one member stored by its own bit.
bool WriteSampleBsa(const std::string& gameFolder)
{
    BsaWriter bsa(BSA_ARCHIVE_FLAG_COMPRESSED);
    bsa.Add("meshes\\armor\\iron", "helmet.nif", Pattern(5000, 7));
    bsa.Add("meshes\\armor\\iron", "boots.nif", Pattern(3000, 13));
    bsa.Add("textures\\sky", "clouds.tga", SkyTexture());
    bsa.Add("textures\\sky", "readme.txt", Text("Sample Bethesda archive for Vaultpeek; this member is stored.\n"),
            true);
    return WriteSampleFile(gameFolder + SAMPLE_BSA_FILE, bsa.Bytes());
}

bool WriteSampleTpk(const std::string& gameFolder)
{
    TpkWriter tpk;
    // The order of calls gives the structure: members are added under the folder named last. Both
    // .wav files belong to "sound", and "empty" gets no member because "text" follows it at once.
    tpk.AddFolder("sound");
    tpk.Add("door.wav", Pattern(1500, 9));
    tpk.Add("wind.wav", Pattern(2500, 17));
    tpk.AddFolder("empty");
    tpk.AddFolder("text");
    tpk.Add("readme.txt", Text("Sample PAK-signed .dat file for Vaultpeek.\n"));
    return WriteSampleFile(gameFolder + SAMPLE_TPK_FILE, tpk.Bytes());
}

} // namespace

bool WriteSampleOtherPacksA(const std::string& gameFolder)
{
    // The three sets do not depend on each other, but a failure in one skips those after it.
    return WriteSampleKeySet(gameFolder) && WriteSampleBsa(gameFolder) && WriteSampleTpk(gameFolder);
}
