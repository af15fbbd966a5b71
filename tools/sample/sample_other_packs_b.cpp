// A Steam cache file and a Gothic 3 pack file.
#include "platform/real_file.h"
#include "tools/fixtures/g3_pak_writer.h"
#include "tools/fixtures/gcf_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "tools/sample/sample_parts.h"

#include <string_view>

namespace {

constexpr char SAMPLE_GCF_FILE[] = "steam/sample.gcf";
constexpr char SAMPLE_G3_PAK_FILE[] = "gothic3/Data/templates.pak";

std::vector<uint8_t> Text(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The i / 251 term keeps the sequence from repeating every 256 bytes: byte 251 is 1757 + 1 = 1758,
// stored as 222.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Blocks lie out of order and the larger member spans several block entries, as in
// cache files that Steam has updated many times.
bool WriteSampleGcf(const std::string& gameFolder)
{
    // This archive is never written to disk by itself. It becomes the member resource/extra.zip,
    // so docs/inside.txt can be reached only through two pack files.
    ZipWriter zip;
    zip.AddFile("docs/inside.txt", Text("A ZIP archive inside the Steam cache file, inside the game folder.\n"));
    GcfOptions options;
    options.scatter = true;
    // With the format's usual blocks of 8192 bytes, the 40000 bytes of wind.raw need five blocks
    // and so three entries.
    options.blocksPerEntry = 2;
    // The other folders follow from the member paths; one without files has to be named here.
    options.emptyFolders = {"logs"};
    GcfImage image = WriteGcf({{"readme.txt", Text("Sample Steam cache file for Vaultpeek.\n")},
                               {"cfg/server.cfg", Text("hostname \"Sample\"\nmaxplayers 8\n")},
                               {"sound/ambience/wind.raw", Pattern(40000)},
                               {"resource/extra.zip", zip.Bytes()}},
                              options);
    return WriteSampleFile(gameFolder + SAMPLE_GCF_FILE, image.bytes);
}

bool WriteSampleG3Pak(const std::string& gameFolder)
{
    // Folders appear only through the slashes in the names, so tiny.txt lies at the top level.
    std::vector<G3PakMember> members = {
        {"Strings/info.txt", Text("Sample Gothic 3 pack file for Vaultpeek.\n"), false},
        {"Strings/de/info.txt", Text("Beispiel einer Gothic-3-Packdatei, Beispiel einer Packdatei.\n"), true},
        {"Templates/hero.tple", Pattern(12000), true},
        {"tiny.txt", Text("ab"), true},
    };
    return WriteSampleFile(gameFolder + SAMPLE_G3_PAK_FILE, WriteG3Pak(members));
}

} // namespace

bool WriteSampleOtherPacksB(const std::string& gameFolder)
{
    // The two files are independent, but the second is skipped when the first fails.
    return WriteSampleGcf(gameFolder) && WriteSampleG3Pak(gameFolder);
}
