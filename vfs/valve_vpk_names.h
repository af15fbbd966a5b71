#pragma once

#include <string>
#include <string_view>

// The names of a Valve VPK set: its tree lies in NAME_dir.vpk, its data in NAME_000.vpk,
// NAME_001.vpk and so on beside it.

// What a chunk is called where files are described.
constexpr const char* VALVE_VPK_CHUNK_DESCRIPTION = "Valve Pack File Data";

// The name of the directory file of the set a chunk's file name belongs to ("pak01_dir.vpk" of
// "pak01_003.vpk", spelled as the chunk is); empty for a name that is no chunk's.
std::string ValveVpkDirectoryOf(std::string_view chunkName);

// The file name of a set's chunk, from its directory file's name: "pak01_dir.vpk" and 3 give
// "pak01_003.vpk"; a directory file named otherwise ("addon.vpk") gives "addon_003.vpk".
std::string ValveVpkChunkName(std::string_view directoryName, unsigned archiveIndex);

// Whether a real file is a chunk of a set whose directory file lies beside it.
bool IsValveVpkChunk(const std::string& path);
