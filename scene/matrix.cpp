/*
 * Vector and matrix arithmetic for row vectors: a point is multiplied from the left, rows 0 to 2
 * hold the images of the axes and row 3 the translation. A product therefore applies its left
 * factor first. Matrix43 leaves out the fourth column, taken as (0, 0, 0, 1), and FromAffine and
 * ToAffine convert between the two forms. Rotations, placement and the inverse are all built on
 * these rules.
 */
#include "scene/matrix.h"

#include <algorithm>
#include <cmath>

namespace {

// A turn by angle in the plane of axes a and b: axis a moves towards axis b.
Matrix43 PlaneRotation(int a, int b, float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    // Starting from the identity leaves the third axis and the translation alone.
    Matrix43 r = Matrix43::Identity();
    r.m[a][a] = c;
    r.m[a][b] = s;
    r.m[b][a] = -s;
    r.m[b][b] = c;
    return r;
}

} // namespace

Vector3 operator+(const Vector3& a, const Vector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 operator-(const Vector3& a, const Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 operator*(const Vector3& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

Vector3& operator+=(Vector3& a, const Vector3& b)
{
    a = a + b;
    return a;
}

float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    // Right-handed order: x cross y gives z. Swapping the arguments flips the sign.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float LengthSquared(const Vector3& v)
{
    return Dot(v, v);
}

float Length(const Vector3& v)
{
    return std::sqrt(LengthSquared(v));
}

Vector3 Normalize(const Vector3& v)
{
    // A zero vector has no direction and comes back as zero instead of dividing by zero; (3, 0, 4)
    // has length 5 and gives (0.6, 0, 0.8).
    float length = Length(v);
    if (length == 0.0f)
        return {};
    return v * (1.0f / length);
}

// Works per component, so the result may equal neither input: (1, 5, 0) and (2, 3, 4) give (1, 3,
// 0).
Vector3 Minimum(const Vector3& a, const Vector3& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 Maximum(const Vector3& a, const Vector3& b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

Matrix43 Matrix43::Identity()
{
    Matrix43 r;
    r.m[0][0] = r.m[1][1] = r.m[2][2] = 1.0f;
    return r;
}

Matrix43 Matrix43::FromTranslation(const Vector3& t)
{
    Matrix43 r = Identity();
    r.SetTranslation(t);
    return r;
}

Matrix43 Matrix43::RotationX(float angle)
{
    return PlaneRotation(1, 2, angle);
}

Matrix43 Matrix43::RotationY(float angle)
{
    // The axes are passed as z, x to keep the cyclic order of the other two rotations; a positive
    // quarter turn takes z to x. Passing 0, 2 would reverse the turn.
    return PlaneRotation(2, 0, angle);
}

Matrix43 Matrix43::RotationZ(float angle)
{
    return PlaneRotation(0, 1, angle);
}

void Matrix43::SetTranslation(const Vector3& t)
{
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
}

Matrix43 Matrix43::Multiply(const Matrix43& a, const Matrix43& b)
{
    Matrix43 r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            float sum = a.m[row][0] * b.m[0][column] + a.m[row][1] * b.m[1][column] + a.m[row][2] * b.m[2][column];
            // Row 3 has an implied 1 in the missing column, which brings in b's translation:
            // moving by 1, then by 2, along x gives 3.
            r.m[row][column] = row == 3 ? sum + b.m[3][column] : sum;
        }
    }
    return r;
}

Matrix44 Matrix44::Identity()
{
    Matrix44 r;
    r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.0f;
    return r;
}

Matrix44 Matrix44::Multiply(const Matrix44& a, const Matrix44& b)
{
    Matrix44 r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[row][k] * b.m[k][column];
            r.m[row][column] = sum;
        }
    }
    return r;
}

Matrix44 Matrix44::FromAffine(const Matrix43& a)
{
    Matrix44 r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column)
            r.m[row][column] = a.m[row][column];
    }
    r.m[3][3] = 1.0f;
    return r;
}

// Drops the fourth column, so a projection does not survive the trip through Matrix43.
Matrix43 Matrix44::ToAffine(const Matrix44& a)
{
    Matrix43 r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column)
            r.m[row][column] = a.m[row][column];
    }
    return r;
}

Vector3 TransformPoint(const Vector3& p, const Matrix43& m)
{
    return TransformDirection(p, m) + m.Translation();
}

// Leaves row 3 out, so moving the matrix does not change a direction.
Vector3 TransformDirection(const Vector3& v, const Matrix43& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// The fourth column is not read and nothing is divided by w, so the result is right for affine
// matrices, not for a perspective projection.
Vector3 TransformPoint(const Vector3& p, const Matrix44& m)
{
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

Matrix43 AffineInverse(const Matrix43& m)
{
    // Column c of the inverse of the 3x3 part is the cross product of the other two rows.
    const Vector3 columns[3] = {Cross(m.Row(1), m.Row(2)), Cross(m.Row(2), m.Row(0)), Cross(m.Row(0), m.Row(1))};
    float determinant = Dot(m.Row(0), columns[0]);
    // A flattened matrix, such as one with a zero scale, has no inverse; the caller gets the
    // identity with no sign of failure.
    if (determinant == 0.0f)
        return Matrix43::Identity();
    Matrix43 inverse;
    for (int c = 0; c < 3; ++c) {
        inverse.m[0][c] = columns[c].x / determinant;
        inverse.m[1][c] = columns[c].y / determinant;
        inverse.m[2][c] = columns[c].z / determinant;
    }
    // Since p' = p * R + t, the way back is p' * R^-1 - t * R^-1. A scale of 2 with translation
    // (4, 0, 0) inverts to a scale of 0.5 with translation (-2, 0, 0).
    Vector3 back = TransformDirection(m.Translation(), inverse) * -1.0f;
    inverse.m[3][0] = back.x;
    inverse.m[3][1] = back.y;
    inverse.m[3][2] = back.z;
    return inverse;
}

// Turns about x first, then z, then y, with angles in radians, and moves to the position last.
// Changing the order changes the pose as soon as two angles are not zero.
Matrix43 PlacementMatrix(const Vector3& position, const Vector3& angles)
{
    Matrix43 turn = Matrix43::Multiply(Matrix43::Multiply(Matrix43::RotationX(angles.x), Matrix43::RotationZ(angles.z)),
                                       Matrix43::RotationY(angles.y));
    // The rotations carry no translation, so setting the row loses nothing.
    turn.SetTranslation(position);
    return turn;
}
