#pragma once

#include "image/load_context.h"
#include "model/md5_text.h"
#include "scene/matrix.h"

#include <cstdint>
#include <span>
#include <vector>

struct Md5Vertex {
    float u = 0.0f;
    float v = 0.0f;
    int32_t firstWeight = 0;
    int32_t weightCount = 0;
};

struct Md5Triangle {
    uint32_t corners[3] = {};
};

struct Md5Weight {
    int32_t joint = 0;
    float bias = 0.0f;
    float position[3] = {}; // stored permuted, in the joint's frame
};

// The tables of one mesh block.
struct Md5Mesh {
    std::vector<Md5Vertex> vertices;
    std::vector<Md5Triangle> triangles;
    std::vector<Md5Weight> weights;
};

// A Doom 3 md5mesh as one skinned mesh of a model named "Doom3" with a skeleton of its joints,
// on the context's stores. The skeleton's animations are "Base Frame" (the bind pose) and then
// every md5anim file beside the model and in its "Anim" folder. The model index or -1. Each
// line passed over, of the model or of an animation, is a warning.
int32_t LoadMd5Mesh(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                    LoadError& error);
// Adds the joints as bones of the skeleton and builds the model and its mesh: positions from
// the weights and the bind matrices, smooth normals from the faces, every mesh with material 0.
// A mesh past the renderer's limits is cut into several; a part the tables cannot take is a
// warning. The model index or -1.
int32_t BuildMd5Mesh(const LoadContext& context, int32_t skeleton, std::span<const Md5Joint> joints,
                     std::span<const Md5Mesh> meshes, std::span<const Matrix43> bind, LoadError& error);
// One animation of the skeleton, named after the file without its extension, with one matrix
// per joint and frame. The animation's index or -1.
int32_t LoadMd5Anim(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                    int32_t skeleton, LoadError& error);
