#pragma once

#include "foundation/bounded_string.h"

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
};

// Every loader takes the name given to LoadModelFile (companion names derive from it), the
// file's bytes and their count, and returns a model index of the current stores or -1.
using ModelLoader = int32_t (*)(const char* name, const uint8_t* bytes, uint32_t size);

// Reads the file through the FileSystem and hands it to the loader of its kind, filling the
// current stores (model/model_stores.h). The model index, or -1.
int32_t LoadModelFile(const char* name);
ModelKind DetectModelKind(const char* name, const uint8_t* bytes, uint32_t size);
// The kind a name's extension stands for, without looking at any content.
ModelKind ModelKindOfExtension(std::string_view name);
// Whether this build has a loader for the kind.
bool HasModelLoader(ModelKind kind);
// Short name of a kind for people ("Bloodlines MDL"), "" for MODEL_KIND_UNKNOWN.
const char* ModelKindName(ModelKind kind);

// Rewrites a material, texture or animation path in place: separators become one '\', "./"
// components go and a trailing "\." is dropped. Reads at most PATH_CAPACITY - 1 characters.
void CleanPath(char (&path)[PATH_CAPACITY]);

// The path of mount slot 0, the pack file read most recently: the root of material, texture
// and lump look-ups. Empty when nothing is mounted, and then those look-ups find nothing.
std::string FrontMountPath();
