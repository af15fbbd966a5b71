#include "scene/bounding_sphere.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr uint32_t SPHERE_SHUFFLE_SEED = 0x2545F491;

Sphere PointSphere(const Vector3& a)
{
    return {a, SPHERE_MARGIN};
}

Sphere PairSphere(const Vector3& a, const Vector3& b)
{
    return {(a + b) * 0.5f, Length(a - b) * 0.5f + SPHERE_MARGIN};
}

// Collinear points: the sphere on the pair farthest apart; (b, c) wins ties.
Sphere WidestPairSphere(const Vector3& a, const Vector3& b, const Vector3& c)
{
    float widest = LengthSquared(b - c);
    Sphere sphere = PairSphere(b, c);
    if (LengthSquared(a - b) > widest) {
        widest = LengthSquared(a - b);
        sphere = PairSphere(a, b);
    }
    if (LengthSquared(a - c) > widest)
        sphere = PairSphere(a, c);
    return sphere;
}

Sphere TriangleSphere(const Vector3& s1, const Vector3& s2, const Vector3& s3)
{
    Vector3 a = s2 - s1;
    Vector3 c = s3 - s1;
    Vector3 n = Cross(a, c);
    float n2 = LengthSquared(n);
    if (n2 == 0.0f)
        return WidestPairSphere(s1, s2, s3);
    Vector3 offset = (Cross(c, n) * LengthSquared(a) + Cross(n, a) * LengthSquared(c)) * (1.0f / (2.0f * n2));
    return {s1 + offset, Length(offset) + SPHERE_MARGIN};
}

Sphere TetrahedronSphere(const Vector3& s1, const Vector3& s2, const Vector3& s3, const Vector3& s4)
{
    Vector3 a = s2 - s1;
    Vector3 b = s3 - s1;
    Vector3 c = s4 - s1;
    float determinant = Dot(a, Cross(b, c));
    if (determinant == 0.0f)
        return TriangleSphere(s1, s2, s3);
    Vector3 offset = (Cross(b, c) * LengthSquared(a) + Cross(c, a) * LengthSquared(b) + Cross(a, b) * LengthSquared(c))
                     * (1.0f / (2.0f * determinant));
    return {s1 + offset, Length(offset) + SPHERE_MARGIN};
}

// The support points lie just before points, the newest at points[-1].
Sphere SupportSphere(const Vector3* points, uint32_t supportCount)
{
    switch (supportCount) {
    case 0:
        return {{}, -SPHERE_MARGIN};
    case 1:
        return PointSphere(points[-1]);
    case 2:
        return PairSphere(points[-1], points[-2]);
    case 3:
        return TriangleSphere(points[-1], points[-2], points[-3]);
    default:
        return TetrahedronSphere(points[-1], points[-2], points[-3], points[-4]);
    }
}

// The empty start sphere (negative radius) holds no point, not even its own centre.
bool IsOutside(const Sphere& sphere, const Vector3& p)
{
    return sphere.radius < 0.0f || LengthSquared(p - sphere.centre) - sphere.radius * sphere.radius > 0.0f;
}

Sphere MinSphere(Vector3* points, uint32_t count, uint32_t supportCount)
{
    Sphere sphere = SupportSphere(points, supportCount);
    // Four support points fix the sphere; stopping here also bounds the recursion at five levels.
    if (supportCount == 4)
        return sphere;
    for (uint32_t i = 0; i < count; ++i) {
        if (!IsOutside(sphere, points[i]))
            continue;
        Vector3 moved = points[i];
        std::copy_backward(points, points + i, points + i + 1);
        points[0] = moved;
        sphere = MinSphere(points + 1, i, supportCount + 1);
    }
    return sphere;
}

// A fixed pseudo-random order: Welzl's algorithm takes expected linear time on shuffled
// points, but quadratic time on vertices that each lie outside the ones before (a long tube
// or a line, common in meshes).
void Shuffle(std::span<Vector3> points)
{
    uint32_t state = SPHERE_SHUFFLE_SEED;
    for (size_t i = points.size(); i > 1; --i) {
        state = state * 1664525u + 1013904223u;
        size_t j = (static_cast<uint64_t>(state) * i) >> 32;
        std::swap(points[i - 1], points[j]);
    }
}

} // namespace

Sphere EnclosingSphere(std::span<Vector3> points)
{
    Shuffle(points);
    return MinSphere(points.data(), static_cast<uint32_t>(points.size()), 0);
}
