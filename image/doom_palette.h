#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"

#include <array>
#include <cstdint>

// The 256 colours of Doom's pictures: the first palette of the PLAYPAL lump of the WAD that a
// picture lies in.
using DoomPalette = std::array<uint8_t, 256 * 3>;

// The PLAYPAL of the picture's folder, or of the folder above it (the WAD's top, for a sprite,
// flat or patch in its folder), read through the context's file system (or the one the
// context was handed); false, with why, when neither holds one.
bool FindDoomPalette(const LoadContext& context, const char* name, DoomPalette& palette, LoadError& error);
