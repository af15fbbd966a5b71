#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes a file of the sample folder, creating its folders.
bool WriteSampleFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Each part writes its files below the game folder (which exists, ending with '/') and
// returns false when a file cannot be written.
bool WriteSamplePackFiles(const std::string& gameFolder);
// A Steam cache file (with a ZIP archive inside) and a Gothic 3 pack file.
bool WriteSampleOtherPacksB(const std::string& gameFolder);
// A Valve VPK set, a Quake pack file, a Garry's Mod addon, a Doom WAD with a palette, a map,
// a sprite, a flat and a patch, and a Half-Life texture WAD with a transparent texture.
bool WriteSampleModdersPacks(const std::string& gameFolder);
// A KEY file with its BIF files, a BSA archive and a PAK-signed .dat file.
bool WriteSampleOtherPacksA(const std::string& gameFolder);
// Loose VTF, TTH/TTZ and Targa textures below materials/, and a VPK and a ZIP of textures.
bool WriteSampleTexturesA(const std::string& gameFolder);
// DDS, BMP, PNG, JPEG and Gothic 3 images below images/, one folder a format.
bool WriteSampleTexturesB(const std::string& gameFolder);
// The textured room of maps/room.bsp with its props and entities; their models, VMTs and
// textures go into the VPKs and the map's PackFile.zip.
bool WriteSampleRoomMap(const std::string& gameFolder);
// A textured MDL model with its VTX, VMT files and TTH textures in pack001.vpk.
bool WriteSampleModels(const std::string& gameFolder);
// A skinned Doom 3 character with two animations in doom3/base/pak000.pk4, and a Redemption
// statue with NAM and Targa materials in redemption/Resources.nob and extracted beside it.
bool WriteSampleSkinnedModels(const std::string& gameFolder);
