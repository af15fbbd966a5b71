#pragma once

#include "foundation/bounded_string.h"

#include <cstddef>
#include <string>
#include <string_view>

// The two roots under which map materials and models are found: the map's pak lump
// (".../maps/m.bsp/packfile.zip") and the game's main VPK (".../pack001.vpk"). The map loader
// sets them, in the context it loads with, for each map it loads; they keep their values until
// the next map and are empty before the first. A VMT's "include" always searches them.
struct MapRoots {
    char mapPakRoot[PATH_CAPACITY] = {};
    char gameVpkRoot[PATH_CAPACITY] = {};
};


// The folder that holds a game's maps; the game's own folder is the one above it.
constexpr char MAPS_FOLDER[] = "maps";

// The separator before the first MAPS_FOLDER component of a path, or npos.
size_t FindMapsFolder(std::string_view path);

// The folder of a Redemption game that holds its models and its first material folder; the
// game's own folder is the one above it.
constexpr char NOD_CONTENT_FOLDER[] = "3d";

// The game folder of a file at path: the part before the nearest NOD_CONTENT_FOLDER folder
// above it, "." when the path begins with that folder; empty when no such folder holds it.
std::string NodGameFolder(std::string_view path);

// The folder of the games whose models Assimp reads (Quake's "models/players/..."), whose
// names of textures and skins start at the game folder above it.
constexpr char MODEL_CONTENT_FOLDER[] = "models";

// The game folder of a file at path below the nearest folder named contentFolder, as
// NodGameFolder finds it below NOD_CONTENT_FOLDER.
std::string GameFolderAbove(std::string_view path, std::string_view contentFolder);
