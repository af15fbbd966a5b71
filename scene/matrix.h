#pragma once

// Row-vector convention: a point (x, y, z, 1) is multiplied from the left, rows 0..2 hold the
// axes and row 3 the translation. The renderer's space is left-handed with Y up.

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

Vector3 operator+(const Vector3& a, const Vector3& b);
Vector3 operator-(const Vector3& a, const Vector3& b);
Vector3 operator*(const Vector3& v, float s);
Vector3& operator+=(Vector3& a, const Vector3& b);
float Dot(const Vector3& a, const Vector3& b);
Vector3 Cross(const Vector3& a, const Vector3& b);
float LengthSquared(const Vector3& v);
float Length(const Vector3& v);
// The zero vector stays zero.
Vector3 Normalize(const Vector3& v);
// Component by component.
Vector3 Minimum(const Vector3& a, const Vector3& b);
Vector3 Maximum(const Vector3& a, const Vector3& b);

// The first three columns of a 4x4 affine matrix.
struct Matrix43 {
    float m[4][3] = {};

    static Matrix43 Identity();
    static Matrix43 FromTranslation(const Vector3& t);
    static Matrix43 RotationX(float angle);
    static Matrix43 RotationY(float angle);
    static Matrix43 RotationZ(float angle);
    // a is applied to a point first, then b.
    static Matrix43 Multiply(const Matrix43& a, const Matrix43& b);

    Vector3 Row(int row) const { return {m[row][0], m[row][1], m[row][2]}; }
    Vector3 Translation() const { return Row(3); }
    void SetTranslation(const Vector3& t);
};

struct Matrix44 {
    float m[4][4] = {};

    static Matrix44 Identity();
    // a is applied to a point first, then b.
    static Matrix44 Multiply(const Matrix44& a, const Matrix44& b);
    // Fourth column (0, 0, 0, 1).
    static Matrix44 FromAffine(const Matrix43& a);
    static Matrix43 ToAffine(const Matrix44& a);
};

Vector3 TransformPoint(const Vector3& p, const Matrix43& m);
// The 3x3 part only.
Vector3 TransformDirection(const Vector3& v, const Matrix43& m);
// Affine: the fourth column is not used.
Vector3 TransformPoint(const Vector3& p, const Matrix44& m);
// The inverse of an affine matrix; a singular one gives the identity.
Matrix43 AffineInverse(const Matrix43& m);

// The matrix that places a model at position, turned by angles (radians): about X first, then
// Z, then Y.
Matrix43 PlacementMatrix(const Vector3& position, const Vector3& angles);
