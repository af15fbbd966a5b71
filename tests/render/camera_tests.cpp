/*
 * Checks the camera's view, projection and model rotation matrices, and how RenderTransforms joins
 * world, view and projection. The matrices work on row vectors: translation sits in the fourth
 * row, and a product applies its left factor first. Expected values come from closed formulas or
 * from multiplying simpler matrices, then are compared entry by entry within a tolerance.
 */
#include "render/camera.h"
#include "render/transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

void ExpectMatrixNear(const Matrix44& actual, const Matrix44& expected, float tolerance = 1e-6f)
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], tolerance) << row << "," << column;
    }
}

Matrix44 TranslationMatrix(float x, float y, float z)
{
    Matrix44 m = Matrix44::Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

} // namespace

TEST(Camera, ViewFromAnEyeOnTheNegativeZSideIsATranslation)
{
    struct Case {
        Vector3 eye;
    };
    // With the eye on the negative Z side the view has no rotation, even when the eye is off the
    // axis: the camera looks straight along +Z and is not turned towards the origin.
    const Case cases[] = {{{0.0f, 5.0f, -90.0f}}, {{12.5f, -3.0f, -5.0f}}, {{-40.0f, 7.0f, -1000.0f}}};
    for (const Case& c : cases) {
        Camera camera;
        camera.SetViewFromEye(c.eye);
        ExpectMatrixNear(camera.viewMatrix, TranslationMatrix(-c.eye.x, -c.eye.y, -c.eye.z));
    }
    Camera camera;
    camera.SetViewFromEye(camera.eye);
    ExpectMatrixNear(camera.viewMatrix, TranslationMatrix(0.0f, -5.0f, 90.0f));
}

TEST(Camera, ProjectionFitsTheViewAndKeepsA45DegreeField)
{
    struct Case {
        uint32_t width;
        uint32_t height;
        float aspectX;
        float aspectY;
        float xScale;
    };
    // This is 1 / tan(22.5 degrees), the scale for a 45 degree vertical field.
    const float yScale = 2.4142134f;
    // The longer side keeps aspect 1 and the shorter gets its share of it. The horizontal scale is
    // yScale * aspectX / aspectY, so 800 x 400 gives 2.4142 * 0.5 = 1.2071 and 600 x 800 gives
    // 2.4142 / 0.75 = 3.219.
    const Case cases[] = {
        {800, 400, 0.5f, 1.0f, 1.2071067f},
        {600, 800, 1.0f, 0.75f, yScale / 0.75f},
        {1024, 1024, 1.0f, 1.0f, yScale},
        {640, 480, 0.75f, 1.0f, yScale * 0.75f},
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.SetProjection(c.width, c.height, 1.0f, 750.0f);
        EXPECT_EQ(camera.viewWidth, c.width);
        EXPECT_EQ(camera.viewHeight, c.height);
        EXPECT_FLOAT_EQ(camera.aspectX, c.aspectX) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(camera.aspectY, c.aspectY) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(camera.projection.m[1][1], yScale);
        EXPECT_FLOAT_EQ(camera.projection.m[0][0], c.xScale) << c.width << "x" << c.height;
        // These two entries make clip w equal to the view-space z, which the perspective divide
        // relies on.
        EXPECT_EQ(camera.projection.m[2][3], 1.0f);
        EXPECT_EQ(camera.projection.m[3][3], 0.0f);
    }
}

TEST(Camera, ProjectionMapsTheNearAndFarPlanesToDepthZeroAndOne)
{
    Camera camera;
    camera.SetProjection(1024, 1024, 1.0f, 750.0f);
    for (float z : {1.0f, 750.0f}) {
        const Matrix44& p = camera.projection;
        // For a point on the view axis x and y are 0, so only the third and fourth rows count.
        float clipZ = z * p.m[2][2] + p.m[3][2];
        float clipW = z * p.m[2][3] + p.m[3][3];
        EXPECT_NEAR(clipZ / clipW, z == 1.0f ? 0.0f : 1.0f, 1e-6f);
    }
}

TEST(Camera, ACollapsedViewStillGivesAFiniteProjection)
{
    Camera camera;
    // A plain height / width would be 0 / 0 here. The stored size still stays 0.
    camera.SetProjection(0, 0, 1.0f, 750.0f);
    for (const auto& row : camera.projection.m) {
        for (float value : row)
            EXPECT_TRUE(std::isfinite(value));
    }
    EXPECT_EQ(camera.viewWidth, 0u);
}

TEST(Camera, ModelRotationTurnsAboutXThenY)
{
    Camera camera;
    camera.SetModelRotation({static_cast<float>(std::numbers::pi / 2), 0.0f, 0.0f});
    Vector3 x = TransformPoint(Vector3{1.0f, 0.0f, 0.0f}, camera.modelRotation);
    EXPECT_NEAR(x.x, 0.0f, 1e-6f);
    EXPECT_NEAR(x.y, 0.0f, 1e-6f);
    EXPECT_NEAR(x.z, -1.0f, 1e-6f);

    // angles.y turns about X and angles.x about Y, in that order. The third angle is set to a
    // value that would show if it were used, as the expected matrix leaves it out.
    const Vector3 angles = {0.7f, -0.4f, 3.0f};
    camera.SetModelRotation(angles);
    Matrix43 expected = Matrix43::Multiply(Matrix43::RotationX(angles.y), Matrix43::RotationY(angles.x));
    ExpectMatrixNear(camera.modelRotation, Matrix44::FromAffine(expected));
}

TEST(Transforms, WorldViewProjectionIgnoresTheWorldsFourthColumn)
{
    Matrix43 placed = Matrix43::Multiply(Matrix43::RotationY(0.3f), Matrix43::FromTranslation({1, 2, 3}));
    Matrix44 world = Matrix44::FromAffine(placed);
    // These entries would disturb clip w if they reached the product. currentWorld keeps them as
    // given, while the combined matrix must equal the one built from the cleaned copy.
    world.m[0][3] = 5.0f;
    world.m[3][3] = 9.0f;
    Camera camera;
    camera.SetViewFromEye(camera.eye);
    camera.SetProjection(800, 600, 1.0f, 750.0f);

    RenderTransforms transforms;
    ExpectMatrixNear(transforms.currentWorldViewProjection, Matrix44::Identity());
    transforms.SetTransforms(world, camera.viewMatrix, camera.projection);
    ExpectMatrixNear(transforms.currentWorld, world);

    Matrix44 affine = world;
    affine.m[0][3] = 0.0f;
    affine.m[3][3] = 1.0f;
    Matrix44 expected = Matrix44::Multiply(Matrix44::Multiply(affine, camera.viewMatrix), camera.projection);
    ExpectMatrixNear(transforms.currentWorldViewProjection, expected, 1e-4f);
}
