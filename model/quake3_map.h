#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"

#include <cstdint>
#include <string>

// "IBSP" and version 46, from the first 8 bytes of a Quake 3 map or its .blm header.
bool IsQuake3MapHeader(const uint8_t* bytes, uint32_t size);

// Builds the Quake 3 map whose lumps lie below the mounted .bsp that holds name (its .blm
// header member) into one model of the context's stores: polygon and mesh faces and Bézier
// patches (8 segments a side), one subset per shader, each with its texture (the first stage
// of a shader script that defines it, else the picture of its name, found as the games find
// them); sky, nodraw and common/ tool shaders are left out. Each misc_model entity places its
// model as a scene instance. Axes as for Source maps. The model index, or -1 for a missing
// geometry lump, a map without a drawn face or a full table.
int32_t LoadQuake3Map(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                      LoadError& error);

// What `vaultpeek-cli info` tells of a Quake 3 map, read from its lumps.
struct Quake3MapSummary {
    uint32_t faces = 0;     // drawn polygon, mesh and patch faces
    uint32_t patches = 0;   // of which Bézier patches
    uint32_t materials = 0; // shaders
    uint32_t models = 0;    // misc_model entities
    uint32_t entities = 0;
};

// The summary of the map stored as mapPath (the .bsp) or its .blm header; false, with the
// reason, when it is not a Quake 3 map or its geometry lumps are missing.
bool ReadQuake3MapSummary(const LoadContext& context, const std::string& mapPath, Quake3MapSummary& summary,
                          LoadError& error);
