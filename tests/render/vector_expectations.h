/*
 * Compares two vectors one component at a time, so that a failure shows which axis is off.
 */
#pragma once

#include "scene/matrix.h"

#include <gtest/gtest.h>

inline void ExpectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
