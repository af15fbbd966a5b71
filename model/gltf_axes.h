#pragma once

#include "scene/matrix.h"

#include <array>

// The renderer's space is left-handed with Y up, glTF's right-handed with Y up: a point
// (x, y, z) of the renderer is (x, y, -z) in glTF. Together with each loader's conversion this
// keeps every model upright: Source (x, y, z) becomes (x, z, -y), which Blender's importer
// turns back into Source's own Z-up axes.
Vector3 GltfPoint(const Vector3& v);
// The same transform in glTF's axes: the mirror, the matrix, the mirror again.
Matrix43 GltfMatrix(const Matrix43& m);
// The mirror of z: applied after a transform, it carries the transform's result into glTF's axes.
Matrix43 GltfMirror();
// A row-vector affine matrix as the column-major 4 x 4 of column vectors that glTF stores;
// elements that are not numbers become 0.
std::array<float, 16> ColumnMajor(const Matrix43& m);

// NaN and infinities, which glTF does not allow, become the fallback.
float FiniteOr(float value, float fallback = 0.0f);
Vector3 FiniteOr(const Vector3& v, float fallback = 0.0f);

// A node's translation, rotation (unit quaternion x, y, z, w) and scale.
struct GltfTransform {
    Vector3 translation;
    std::array<float, 4> rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 scale = {1.0f, 1.0f, 1.0f};
};

// The parts of an affine matrix: each axis row's length is its scale (a mirroring matrix
// keeps its mirror in the z scale) and what is left is the rotation.
GltfTransform DecomposeTransform(const Matrix43& m);
