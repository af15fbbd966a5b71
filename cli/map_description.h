#pragma once

#include "foundation/load_error.h"

#include <string>

struct CommandContext;

// Whether info describes the path as a map: a .bsp file or the .blm header member inside one.
bool IsMapDescription(const std::string& path);
// "type: map", its version and what it holds: drawn faces of the world, materials (texture
// strings), static props and entities, and a warning when a lump is missing. False, with
// nothing printed and the reason in error, when the header is not that of an accepted map.
bool PrintMapDescription(CommandContext& context, const std::string& path, LoadError& error);
