#pragma once

#include <cstdint>

constexpr uint32_t MDL_SMALLEST_FILE = 728;

// A Bloodlines MDL model with its .dx80.vtx companion (read through the FileSystem) as one
// static mesh of the current stores, one subset per mesh, materials from VMT files under the
// front mount path. The model index or -1. Every offset and index of both files is checked:
// parts that lie outside them are left out.
int32_t LoadMdlModel(const char* name, const uint8_t* bytes, uint32_t size);
