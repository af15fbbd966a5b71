#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"

#include <cstdint>
#include <string>
#include <string_view>

// A model format that Assimp reads for this program: the extension (lower case, without the
// dot) and the format's name for people.
struct AssimpFormat {
    const char* extension;
    const char* name;
};

// The format of a name's extension; null for one that Assimp does not read here.
const AssimpFormat* AssimpFormatOf(std::string_view name);
// What info says of the loader: "loaded through Assimp (MD3 importer)".
std::string AssimpLoaderText(std::string_view name);

// Any model Assimp reads, imported through the context's FileSystem (so that its .mtl, .skin,
// .shader and texture files are found beside it, in its pack file and in that pack file's
// siblings) and handed to the context's stores: one model, its materials with their textures,
// and a skeleton with its animations when the meshes have bones. bytes are the file as the
// FileSystem read it. The model index, or -1 with Assimp's own reason ("Assimp: ...").
int32_t LoadAssimpModel(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                        LoadError& error);
