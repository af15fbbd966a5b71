/*
 * Combines the matrices for drawing and placing models, multiplied left to right in the order in
 * which they act on a row vector.
 */
#include "render/transforms.h"

void RenderTransforms::SetTransforms(const Matrix44& world, const Matrix44& view, const Matrix44& projection)
{
    currentWorld = world;
    Matrix44 affine = Matrix44::FromAffine(Matrix44::ToAffine(world));
    currentWorldViewProjection = Matrix44::Multiply(Matrix44::Multiply(affine, view), projection);
}

Matrix43 PlacementMatrix(const Vector3& position, const Vector3& angles)
{
    Matrix43 turn = Matrix43::Multiply(Matrix43::Multiply(Matrix43::RotationX(angles.x), Matrix43::RotationZ(angles.z)),
                                       Matrix43::RotationY(angles.y));
    // Set after the rotations are combined, so that they do not turn the position.
    turn.SetTranslation(position);
    return turn;
}
