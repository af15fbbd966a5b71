#pragma once

#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The pack files that WriteSamplePackFiles puts below the game folder. Sample parts whose
// rows follow it in the table add their members to these files with the functions below.
constexpr const char* SAMPLE_VPK_FILES[] = {"pack000.vpk", "pack001.vpk", "pack002.vpk"};
constexpr char SAMPLE_MAP_FILE[] = "maps/room.bsp";
constexpr char SAMPLE_ZIP_FILE[] = "data.zip";

// Each reads a pack file below the game folder, adds to it and writes it again; false
// when the file is missing or cannot be written.
bool AddToSampleVpk(const std::string& gameFolder, const std::string& vpkFile, const std::vector<VpkMember>& members);
// Adds members to the PackFile.zip lump of a map.
bool AddToSampleMapPackFile(const std::string& gameFolder, const std::string& mapFile,
                            const std::vector<ZipMember>& members);
// Sets lumps of a map (index, content), for geometry and entities.
bool SetSampleMapLumps(const std::string& gameFolder, const std::string& mapFile,
                       const std::vector<std::pair<size_t, std::vector<uint8_t>>>& lumps);
