#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"

#include <cstdint>

constexpr uint32_t MDL_SMALLEST_FILE = 728;

// A Bloodlines MDL model with its .dx80.vtx companion (read through the context's FileSystem) as
// one static mesh of the context's stores, one subset per mesh, materials from VMT files under
// the front mount path. The model index or -1. Every offset and index of both files is checked:
// parts that lie outside them are left out.
int32_t LoadMdlModel(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                     LoadError& error);
