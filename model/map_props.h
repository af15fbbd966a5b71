#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"
#include "scene/matrix.h"

#include <cstdint>
#include <string>
#include <vector>

// A static prop of the game lump: its model dictionary entry and its place in the renderer's axes.
struct StaticProp {
    uint32_t dictionaryIndex = 0;
    Vector3 position;
    Vector3 rotation; // radians about the renderer's x, y and z axes
};

// The static-prop lump of a map's game lump: model names and the props placed with them.
struct StaticPropLump {
    std::vector<std::string> dictionary;
    std::vector<StaticProp> props; // only props whose dictionary entry exists
};

// Finds and reads the static-prop lump; false when the game lump holds none. A damaged lump
// gives the props that lie wholly inside it.
bool ReadStaticPropLump(const uint8_t* bytes, uint32_t size, StaticPropLump& lump);

// Loads every model of the dictionary once from below modelRoot and adds a static instance of the
// context's stores for every prop; props of a model that does not load are placed as model -1,
// and each such model is a warning.
void LoadStaticProps(const LoadContext& context, const char* modelRoot, const uint8_t* bytes, uint32_t size,
                     LoadError& error);

// A map's position (x, y, z) in the renderer's axes: (x, z, y).
Vector3 MapPosition(float x, float y, float z);
// A map's angles (pitch, yaw, roll) in degrees as the renderer's rotation (-roll, -yaw, -pitch)
// in radians.
Vector3 MapRotation(float pitch, float yaw, float roll);

// The MDL model root/name, read through the context's FileSystem into its stores; -1, with the
// reason, when the root is empty, the file is missing, the path does not fit or the model does
// not load.
int32_t LoadPlacedModel(const LoadContext& context, const char* modelRoot, const char* name, LoadError& error);
