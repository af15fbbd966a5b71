#pragma once

#include "foundation/bounded_string.h"

#include <cstddef>
#include <string_view>

// The two roots under which map materials and models are found: the map's pak lump
// (".../maps/m.bsp/packfile.zip") and the game's main VPK (".../pack001.vpk"). The map loader
// sets them for each map it loads; they keep their values until the next map and are empty
// before the first. A VMT's "include" always searches them.
struct MapRoots {
    char mapPakRoot[PATH_CAPACITY] = {};
    char gameVpkRoot[PATH_CAPACITY] = {};
};

MapRoots& CurrentMapRoots();

// The folder that holds a game's maps; the game's own folder is the one above it.
constexpr char MAPS_FOLDER[] = "maps";

// The separator before the first MAPS_FOLDER component of a path, or npos.
size_t FindMapsFolder(std::string_view path);
