/*
 * Carries points and transforms from the renderer's row vectors and left-handed axes to glTF's
 * column vectors and right-handed axes by negating z. GltfMatrix mirrors on both sides, which
 * keeps a rotation a rotation, while GltfMirror mirrors once and so changes handedness.
 * ColumnMajor and DecomposeTransform change only the representation, so a caller that needs glTF's
 * axes has to mirror first.
 */
#include "model/gltf_axes.h"

#include <cmath>

namespace {

// The z component of a row-vector matrix flips once for its row and once for its column.
constexpr int MIRRORED_AXIS = 2;

// The unit quaternion of a rotation given as the rows of a row-vector matrix: its transpose
// is the column-vector rotation the quaternion stands for.
std::array<float, 4> QuaternionOf(const Vector3 (&rows)[3])
{
    // Element (i, j) of the column-vector rotation is component i of row j.
    auto r = [&rows](int i, int j) {
        const Vector3& row = rows[j];
        return i == 0 ? row.x : i == 1 ? row.y : row.z;
    };
    float trace = r(0, 0) + r(1, 1) + r(2, 2);
    std::array<float, 4> q {};
    // With a positive trace s is 4w: the identity has trace 3, so s = 4 and w = 1. Otherwise the
    // largest diagonal element picks the branch, which keeps the divisor s away from 0. A half
    // turn about x has the diagonal (1, -1, -1), so s = 4 and x = 1.
    if (trace > 0.0f) {
        float s = 2.0f * std::sqrt(trace + 1.0f);
        q = {(r(2, 1) - r(1, 2)) / s, (r(0, 2) - r(2, 0)) / s, (r(1, 0) - r(0, 1)) / s, 0.25f * s};
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        float s = 2.0f * std::sqrt(1.0f + r(0, 0) - r(1, 1) - r(2, 2));
        q = {0.25f * s, (r(0, 1) + r(1, 0)) / s, (r(0, 2) + r(2, 0)) / s, (r(2, 1) - r(1, 2)) / s};
    } else if (r(1, 1) > r(2, 2)) {
        float s = 2.0f * std::sqrt(1.0f + r(1, 1) - r(0, 0) - r(2, 2));
        q = {(r(0, 1) + r(1, 0)) / s, 0.25f * s, (r(1, 2) + r(2, 1)) / s, (r(0, 2) - r(2, 0)) / s};
    } else {
        float s = 2.0f * std::sqrt(1.0f + r(2, 2) - r(0, 0) - r(1, 1));
        q = {(r(0, 2) + r(2, 0)) / s, (r(1, 2) + r(2, 1)) / s, 0.25f * s, (r(1, 0) - r(0, 1)) / s};
    }
    float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Negating the comparison also catches a NaN length, which then gives the identity.
    if (!(length > 0.0f) || !std::isfinite(length))
        return {0.0f, 0.0f, 0.0f, 1.0f};
    for (float& c : q)
        c /= length;
    return q;
}

} // namespace

float FiniteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

Vector3 FiniteOr(const Vector3& v, float fallback)
{
    return {FiniteOr(v.x, fallback), FiniteOr(v.y, fallback), FiniteOr(v.z, fallback)};
}

Vector3 GltfPoint(const Vector3& v)
{
    return {v.x, v.y, -v.z};
}

Matrix43 GltfMatrix(const Matrix43& m)
{
    Matrix43 mirrored = m;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Element [2][2] lies in both the row and the column, so its two flips cancel. Row 3
            // is the translation: (1, 2, 3) becomes (1, 2, -3).
            if ((row == MIRRORED_AXIS) != (column == MIRRORED_AXIS))
                mirrored.m[row][column] = -mirrored.m[row][column];
        }
    }
    return mirrored;
}

Matrix43 GltfMirror()
{
    Matrix43 mirror = Matrix43::Identity();
    mirror.m[MIRRORED_AXIS][MIRRORED_AXIS] = -1.0f;
    return mirror;
}

std::array<float, 16> ColumnMajor(const Matrix43& m)
{
    // Column c of the column-vector matrix is row c of the row-vector one.
    std::array<float, 16> stored {};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column)
            stored[static_cast<size_t>(row * 4 + column)] = FiniteOr(m.m[row][column]);
    }
    // Elements 3, 7 and 11 stay 0 and the translation fills 12 to 14.
    stored[15] = 1.0f;
    return stored;
}

GltfTransform DecomposeTransform(const Matrix43& m)
{
    GltfTransform transform;
    transform.translation = FiniteOr(m.Translation());
    Vector3 rows[3] = {FiniteOr(m.Row(0)), FiniteOr(m.Row(1)), FiniteOr(m.Row(2))};
    float scale[3] = {FiniteOr(Length(rows[0]), 1.0f), FiniteOr(Length(rows[1]), 1.0f), FiniteOr(Length(rows[2]), 1.0f)};
    // A negative determinant means a mirror, which no quaternion can hold. The negative z scale
    // makes the division below turn row z round: (0, 0, -1) becomes (0, 0, 1) with scale -1.
    if (Dot(Cross(rows[0], rows[1]), rows[2]) < 0.0f)
        scale[MIRRORED_AXIS] = -scale[MIRRORED_AXIS];
    for (int i = 0; i < 3; ++i) {
        // A collapsed axis keeps its zero row, as dividing by its scale would give infinities or
        // NaN.
        if (scale[i] != 0.0f)
            rows[i] = rows[i] * (1.0f / scale[i]);
    }
    transform.scale = {scale[0], scale[1], scale[2]};
    transform.rotation = QuaternionOf(rows);
    return transform;
}
