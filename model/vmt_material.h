#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"

#include <cstdint>

// How many VMT files deep "include" follows; a deeper include (a VMT that includes itself,
// directly or through others) gives the default material.
constexpr uint32_t VMT_INCLUDE_DEPTH_LIMIT = 8;

// A material of the context's stores from VMT text: its texture (a .tth under the texture
// root), culling and blend mode. The material index, or -1 when the text names no known shader.
// A key without its value, a texture that cannot be loaded or an include that fails is a
// warning, with its line.
int32_t ParseVmtMaterial(const LoadContext& context, const uint8_t* bytes, uint32_t size, const char* textureRoot,
                         LoadError& error);
// The material of "ROOT/materials/NAME.vmt" under the first root, else the second; 0, the
// default material, when neither has it or it yields none. A VMT of the first root takes each
// texture from that root when it has it and from the second otherwise; a VMT of the second
// root takes its textures from the second.
int32_t LoadVmtByName(const LoadContext& context, const char* firstRoot, const char* secondRoot, const char* name,
                      LoadError& error);
// Puts the texture "ROOT/materials/NAME.tth" into stage 0 of the material: its cached handle,
// or the file read, decoded and cached; handle 0 (the checker texture) when it cannot be loaded.
void SetMaterialTexture(const LoadContext& context, const char* textureName, const char* textureRoot,
                        int32_t material, LoadError& error);
