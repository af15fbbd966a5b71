#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"
#include "scene/matrix.h"

#include <cstdint>
#include <string>
#include <vector>

// A model that an npc_ or prop_ entity places: its name as the lump gives it (lower-cased, at
// most 259 characters), the entity's class and its place in the renderer's axes.
struct EntityModel {
    std::string name;
    Vector3 position;
    Vector3 rotation; // radians about the renderer's x, y and z axes
    std::string className = {};
};

// The models that the entities of an entity lump place, in lump order. Entities of other
// classes, without a model, with a brush model or a doorknob, and an entity that the text
// ends inside place none. A key without its three numbers and an entity the text ends inside are
// warnings, with their line.
std::vector<EntityModel> ReadEntityModels(const char* text, uint32_t size, LoadError& error);
std::vector<EntityModel> ReadEntityModels(const char* text, uint32_t size);

// The number of entity blocks: lines whose first token begins with '{'.
uint32_t CountEntities(const char* text, uint32_t size);

// Loads each model that the entities place from below modelRoot (once, however many entities
// name it) and adds a dynamic instance of the context's stores for every entity; a model that
// does not load is placed as model -1, and each such is a warning.
void ParseEntityLump(const LoadContext& context, const char* modelRoot, const char* text, uint32_t size,
                     LoadError& error);
