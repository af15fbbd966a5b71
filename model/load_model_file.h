#pragma once

#include "foundation/bounded_string.h"
#include "foundation/load_error.h"
#include "image/load_context.h"

class FileSystem;

#include <cstdint>
#include <string>
#include <string_view>

// What DetectModelKind finds a file to be; the values are fixed, other code stores them.
enum ModelKind : int32_t {
    MODEL_KIND_UNKNOWN = 0,
    MODEL_KIND_X_TEXT = 2,
    MODEL_KIND_NOD = 3,
    MODEL_KIND_MD5_MESH = 4,
    MODEL_KIND_MDL = 5,
    MODEL_KIND_BSP_MAP = 6,
    MODEL_KIND_ASSIMP = 7, // any other model format, read by Assimp
    MODEL_KIND_QUAKE3_MAP = 8,
};

// Every loader takes the context it reads through and fills, the name given to LoadModelFile
// (companion names derive from it), the file's bytes and their count, and returns a model
// index of the context's stores or -1 with the reason in error.
using ModelLoader = int32_t (*)(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                                LoadError& error);

// Reads the file through the context's FileSystem and hands it to the loader of its kind,
// filling the context's stores. The model index, or -1 with the reason in error.
int32_t LoadModelFile(const LoadContext& context, const char* name, LoadError& error);
ModelKind DetectModelKind(const char* name, const uint8_t* bytes, uint32_t size);
// The kind of the file the FileSystem reads at path, by its name and content; its extension's
// kind when it cannot be read.
ModelKind DetectModelKindOfFile(FileSystem& fileSystem, const std::string& path);
// The kind a name's extension stands for, without looking at any content: a .blm is a map,
// MODEL_KIND_BSP_MAP, whichever engine's.
ModelKind ModelKindOfExtension(std::string_view name);
// Whether this build has a loader for the kind.
bool HasModelLoader(ModelKind kind);
// Short name of a kind for people ("Bloodlines MDL"), "" for MODEL_KIND_UNKNOWN.
const char* ModelKindName(ModelKind kind);
// The format of a file of that kind for people: the kind's name, or for Assimp's kind the
// format its extension names ("Quake 3 MD3").
std::string ModelFormatName(std::string_view name, ModelKind kind);
