#pragma once

#include "scene/matrix.h"
#include "scene/scene.h"

#include <cstdint>
#include <span>
#include <vector>

// The world of a map as plain data, one surface per material, and its hand-over to the
// renderer stores.

struct MapVertex {
    Vector3 position;
    Vector3 normal;
    float u = 0.0f;
    float v = 0.0f;
};

// The triangles of one material: corners index vertices.
struct MapSurface {
    int32_t material = 0;
    std::vector<MapVertex> vertices;
    std::vector<uint32_t> corners;
};

// Writes the surfaces into meshes of row 0 of the model, one subset per surface (a surface too
// large for one mesh continues in the next; a mesh holds at most 65535 vertices and indices
// and 255 subsets), at most meshLimit meshes. The number of meshes attached.
uint32_t BuildMapGeometry(Scene& stores, int32_t model, std::span<const MapSurface> surfaces,
                          uint32_t meshLimit);
