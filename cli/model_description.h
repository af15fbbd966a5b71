#pragma once

#include <string>

struct CommandContext;
class InfoReport;

// Whether info describes the file as a model: a model kind with a loader (maps aside).
bool IsModelDescription(const std::string& path);
// "type: model", its format and what it holds once loaded: meshes, vertices, triangles,
// materials with their textures, skeleton and animations. False when it does not load.
bool PrintModelDescription(CommandContext& context, InfoReport& report, const std::string& path);
