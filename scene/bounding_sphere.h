#pragma once

#include "scene/matrix.h"

#include <span>

struct Sphere {
    Vector3 centre;
    float radius = 0.0f;
};

// Margin added to every support sphere so that its own points test as inside.
constexpr float SPHERE_MARGIN = 0.0001f;

// Welzl's smallest enclosing sphere with move-to-front, over the points in a fixed shuffled
// order (the points are reordered). No points give
// centre (0, 0, 0) and radius -SPHERE_MARGIN.
Sphere EnclosingSphere(std::span<Vector3> points);
