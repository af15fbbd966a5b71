#pragma once

#include "scene/scene.h"

#include <cstdint>
#include <string>
#include <vector>

// What a loaded model holds, for people: counts, materials and their textures, skeleton.
struct ModelMaterialSummary {
    int32_t material = 0;  // 0 is the default material
    int32_t texture = -1;  // stage 0: -1 none, 0 the checker texture
    std::string textureName; // the texture's name in the cache, empty without one
};

struct ModelAnimationSummary {
    std::string name;
    uint32_t frames = 0;
};

struct ModelSummary {
    std::string name;
    uint32_t meshes = 0;
    uint32_t vertices = 0;
    uint32_t triangles = 0;
    std::vector<ModelMaterialSummary> materials; // every material the subsets use, in order of first use
    bool hasSkeleton = false;
    uint32_t bones = 0;
    std::vector<ModelAnimationSummary> animations;
};

// The summary of a model of the stores; empty counts for a model not in use.
ModelSummary SummarizeModel(Scene& stores, int32_t model);

// The triangles a frame draws for a model: those of its meshes' subsets and of the models that
// the scene instances place. 0 for a model not in use.
uint64_t DrawableTriangles(Scene& stores, int32_t model);
