/*
 * Checks EnclosingSphere against spheres known by hand, against a slow reference and on large
 * ordered inputs. The reference works in double: BruteForceSphere tries the small subsets of the
 * points, BoundarySphere turns each into linear equations, and SolveLinear solves them. Tests hand
 * EnclosingSphere a working copy where they need the points afterwards, so containment is checked
 * on the original input.
 */
#include "vector_expectations.h"

#include "scene/bounding_sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace {

struct ReferenceSphere {
    double x, y, z, radius;
};

// Gauss-Jordan elimination on three equations, each row holding three coefficients and the
// right-hand side. It overwrites a, and returns false without touching out when no usable pivot is
// left, that is when the equations are dependent.
bool SolveLinear(double a[3][4], double out[3])
{
    for (int column = 0; column < 3; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 3; ++row) {
            // The largest entry in the column becomes the pivot, which keeps the factors at or
            // below one for the rows under it and limits rounding error.
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column]))
                pivot = row;
        }
        if (std::fabs(a[pivot][column]) < 1e-12)
            return false;
        for (int k = 0; k < 4; ++k)
            std::swap(a[column][k], a[pivot][k]);
        // Rows above the pivot are cleared too, so the matrix ends up diagonal and each unknown is
        // a single division.
        for (int row = 0; row < 3; ++row) {
            if (row == column)
                continue;
            double f = a[row][column] / a[column][column];
            for (int k = 0; k < 4; ++k)
                a[row][k] -= f * a[column][k];
        }
    }
    for (int i = 0; i < 3; ++i)
        out[i] = a[i][3] / a[i][i];
    return true;
}

// The smallest sphere with the given points on its boundary, centred in their affine hull.
std::optional<ReferenceSphere> BoundarySphere(const std::vector<Vector3>& support)
{
    // Differences are taken from the first point, so support must not be empty. One point leaves d
    // empty and gives a sphere of radius zero.
    const Vector3& o = support[0];
    std::vector<std::array<double, 3>> d;
    for (size_t i = 1; i < support.size(); ++i)
        d.push_back({double(support[i].x) - o.x, double(support[i].y) - o.y, double(support[i].z) - o.z});
    // centre = o + sum(l_k d_k) with 2 d_i . (sum l_k d_k) = |d_i|^2.
    size_t n = d.size();
    double a[3][4] = {};
    // Each row says that the centre is as far from o as from point i. For (0,0,0) and (4,0,0), d
    // is (4,0,0), the row is 32 l = 16, so l is 0.5, the centre is x = 2 and the radius 2.
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < n; ++k)
            a[i][k] = 2 * (d[i][0] * d[k][0] + d[i][1] * d[k][1] + d[i][2] * d[k][2]);
        a[i][3] = d[i][0] * d[i][0] + d[i][1] * d[i][1] + d[i][2] * d[i][2];
    }
    // Fewer than four points leave rows unused; a one on the diagonal with a zero right-hand side
    // makes those unknowns zero and keeps the system solvable.
    for (size_t i = n; i < 3; ++i)
        a[i][i] = 1.0;
    double l[3];
    // Repeated points, three on a line or four in a plane make the system singular. Such a set is
    // skipped, as its smallest sphere is also found from fewer of its points.
    if (!SolveLinear(a, l))
        return std::nullopt;
    double c[3] = {o.x, o.y, o.z};
    for (size_t k = 0; k < n; ++k) {
        for (int axis = 0; axis < 3; ++axis)
            c[axis] += l[k] * d[k][axis];
    }
    // Measuring to o is enough, since the equations put the other support points at the same
    // distance.
    double r = std::sqrt((c[0] - o.x) * (c[0] - o.x) + (c[1] - o.y) * (c[1] - o.y) + (c[2] - o.z) * (c[2] - o.z));
    return ReferenceSphere{c[0], c[1], c[2], r};
}

// Every support set of one to four points; the smallest sphere holding all points.
ReferenceSphere BruteForceSphere(const std::vector<Vector3>& points)
{
    ReferenceSphere best = {0, 0, 0, 1e30};
    size_t n = points.size();
    // Each bit of mask selects one point, so the work doubles with every point and n must stay
    // below 32. Ten points, the most used here, give 1023 subsets.
    for (uint32_t mask = 1; mask < (1u << n); ++mask) {
        std::vector<Vector3> support;
        for (size_t i = 0; i < n; ++i) {
            if (mask & (1u << i))
                support.push_back(points[i]);
        }
        // In three dimensions at most four points are needed to fix the smallest enclosing sphere.
        if (support.size() > 4)
            continue;
        std::optional<ReferenceSphere> s = BoundarySphere(support);
        if (!s || s->radius >= best.radius)
            continue;
        bool holdsAll = true;
        for (const Vector3& p : points) {
            double dx = p.x - s->x, dy = p.y - s->y, dz = p.z - s->z;
            // Support points lie on the boundary, where rounding may put them just outside. The
            // absolute part of the slack matters when the radius is zero.
            holdsAll = holdsAll && std::sqrt(dx * dx + dy * dy + dz * dz) <= s->radius * (1 + 1e-9) + 1e-9;
        }
        if (holdsAll)
            best = *s;
    }
    return best;
}

void ExpectSphere(const Sphere& s, Vector3 centre, float radius, float tolerance = 1e-5f)
{
    ExpectVectorNear(s.centre, centre, tolerance);
    EXPECT_NEAR(s.radius, radius, tolerance);
}

} // namespace

TEST(BoundingSphere, SmallPointSetsGiveTheirSupportSpheres)
{
    struct Case {
        const char* what;
        std::vector<Vector3> points;
        Vector3 centre;
        float radius;
    };
    // Expected radii include SPHERE_MARGIN on top of the exact value. The right triangle's sphere
    // rests on its longest side, from (6,0,0) to (0,8,0): length 10, midpoint (3,4,0), radius 5.
    // The collinear points run from x = -3 to 5, so the centre is 1 and the radius 4, wherever the
    // middle point stands in the order.
    const Case cases[] = {
        {"one vertex", {{3, -2, 7}}, {3, -2, 7}, SPHERE_MARGIN},
        {"one vertex at the origin", {{0, 0, 0}}, {0, 0, 0}, SPHERE_MARGIN},
        {"two vertices", {{0, 0, 0}, {4, 0, 0}}, {2, 0, 0}, 2 + SPHERE_MARGIN},
        {"collinear, middle first", {{1, 1, 1}, {-3, 1, 1}, {5, 1, 1}}, {1, 1, 1}, 4 + SPHERE_MARGIN},
        {"collinear, middle last", {{-3, 1, 1}, {5, 1, 1}, {1, 1, 1}}, {1, 1, 1}, 4 + SPHERE_MARGIN},
        {"right triangle", {{0, 0, 0}, {6, 0, 0}, {0, 8, 0}}, {3, 4, 0}, 5 + SPHERE_MARGIN},
        {"repeated vertex", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, {2, 2, 2}, SPHERE_MARGIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Vector3> points = c.points;
        ExpectSphere(EnclosingSphere(points), c.centre, c.radius);
    }
}

TEST(BoundingSphere, NoPointsGiveTheEmptySphere)
{
    std::vector<Vector3> none;
    Sphere s = EnclosingSphere(none);
    // The radius is minus the margin, unlike the plus margin of one vertex at the origin, and zero
    // tolerance asks for exactly that.
    ExpectSphere(s, {0, 0, 0}, -SPHERE_MARGIN, 0.0f);
}

TEST(BoundingSphere, CubeCornersGiveTheCircumsphere)
{
    std::vector<Vector3> points;
    // The three low bits of i pick the sides in x, y and z. The cube has side 2 and centre (0, 2,
    // 0), so its half diagonal is the square root of 3, with all eight corners on the sphere.
    for (int i = 0; i < 8; ++i)
        points.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 3.0f : 1.0f, i & 4 ? 1.0f : -1.0f});
    Sphere s = EnclosingSphere(points);
    EXPECT_NEAR(s.centre.y, 2.0f, 1e-4f);
    EXPECT_NEAR(s.radius, std::sqrt(3.0f), 1e-3f);
}

TEST(BoundingSphere, RandomCloudsMatchTheSmallestSphere)
{
    // A fixed seed repeats the same clouds on each run, so a failing trial number can be
    // reproduced.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    for (int trial = 0; trial < 60; ++trial) {
        // Sizes run from 4 to 10 to keep the brute force affordable. Every fifth trial is flat in
        // z, where any four points are dependent.
        std::vector<Vector3> points(4 + trial % 7);
        for (Vector3& p : points)
            p = {coordinate(random), coordinate(random), trial % 5 == 0 ? 0.0f : coordinate(random)};
        ReferenceSphere reference = BruteForceSphere(points);
        std::vector<Vector3> working = points;
        Sphere s = EnclosingSphere(working);
        SCOPED_TRACE(trial);
        EXPECT_NEAR(s.radius, reference.radius, 1e-3);
        // A matching radius alone would not reveal a misplaced centre.
        for (const Vector3& p : points)
            EXPECT_LE(Length(p - s.centre), s.radius + 1e-4f);
    }
}

TEST(BoundingSphere, LargeOrderedMeshesStayInside)
{
    // Rings along an axis, each one outside the sphere of those before it.
    std::vector<Vector3> points;
    for (int ring = 0; ring < 2000; ++ring) {
        for (int k = 0; k < 16; ++k) {
            float a = k * 0.3926991f;
            points.push_back({std::cos(a), static_cast<float>(ring) * 0.05f, std::sin(a)});
        }
    }
    std::vector<Vector3> working = points;
    Sphere s = EnclosingSphere(working);
    for (const Vector3& p : points)
        EXPECT_LE(Length(p - s.centre), s.radius + 1e-3f);
    // The last ring lies at 1999 * 0.05 = 99.95, so the centre is 49.975 from either end, and the
    // rims are 1 from the axis.
    EXPECT_NEAR(s.radius, std::sqrt(1.0f + 49.975f * 49.975f), 1e-2f);

    std::vector<Vector3> line;
    // Each point lies beyond all earlier ones. The ends are 0 and 65534, so centre and radius are
    // both 32767.
    for (int i = 0; i < 65535; ++i)
        line.push_back({static_cast<float>(i), 0.0f, 0.0f});
    s = EnclosingSphere(line);
    EXPECT_NEAR(s.centre.x, 32767.0f, 1e-2f);
    EXPECT_NEAR(s.radius, 32767.0f, 1e-2f);
}
