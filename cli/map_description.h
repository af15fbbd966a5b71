#pragma once

#include <string>

struct CommandContext;

// Whether info describes the path as a map: a .bsp file or the .blm header member inside one.
bool IsMapDescription(const std::string& path);
// "type: map", its version and what it holds: drawn faces of the world, materials (texture
// strings), static props and entities. False, with nothing printed, when the header is not
// that of an accepted map.
bool PrintMapDescription(CommandContext& context, const std::string& path);
