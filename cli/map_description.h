#pragma once

#include "foundation/load_error.h"
#include "vfs/path_kind.h"

#include <string>

struct CommandContext;
class InfoReport;

// Whether info describes the path as a map: a .bsp that opened as a pack file, or a .blm file
// (the header member inside one). A .bsp that did not open is a file named as a pack file.
bool IsMapDescription(const std::string& path, PathKind kind);
// "type: map", its version and what it holds: drawn faces of the world, materials (texture
// strings), static props and entities, and a warning when a lump is missing. False, with
// nothing printed and the reason in error, when the header is not that of an accepted map.
bool PrintMapDescription(CommandContext& context, InfoReport& report, const std::string& path, LoadError& error);
