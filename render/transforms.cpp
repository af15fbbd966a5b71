/*
 * Keeps the world matrix as given, but multiplies only its affine part by view, then projection.
 */
#include "render/transforms.h"

void RenderTransforms::SetTransforms(const Matrix44& world, const Matrix44& view, const Matrix44& projection)
{
    currentWorld = world;
    Matrix44 affine = Matrix44::FromAffine(Matrix44::ToAffine(world));
    currentWorldViewProjection = Matrix44::Multiply(Matrix44::Multiply(affine, view), projection);
}
