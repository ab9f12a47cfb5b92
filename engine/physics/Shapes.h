#pragma once
// World-space shapes and the exact geometry the physics world needs: bounds, closest points and
// overlap tests between spheres, oriented boxes and capsules. Plain data and free functions.

#include "engine/core/Math.h"

namespace engine {

enum class ShapeKind { Sphere, Box, Capsule };

// A local axis of a shape (the capsule's length runs along one).
enum class Axis { X, Y, Z };

// An axis-aligned box in world space.
struct Bounds {
    Vector3 center;  // world position of the middle
    Vector3 extents; // half the size along each axis, never negative

    static Bounds FromMinMax(Vector3 min, Vector3 max);
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }
    bool Contains(Vector3 point) const;         // inclusive of the faces
    bool Intersects(const Bounds& other) const; // touching counts
    Vector3 ClosestPoint(Vector3 point) const;  // the point itself when inside
    bool operator==(const Bounds&) const = default;
};

// A collider's shape placed in the world, with scale already applied.
struct WorldShape {
    ShapeKind kind = ShapeKind::Sphere;
    Vector3 center;                       // sphere and box middle; capsule midpoint
    float radius = 0;                     // sphere and capsule
    Vector3 halfExtents;                  // box, along its own axes
    Vector3 axes[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()}; // box axes, unit length
    Vector3 segmentA, segmentB;           // capsule: the ends of the core segment (the cap centres)
};

// A sphere or a capsule in the few figures a test of two of them needs: the core segment from `a`
// to a + ab (ab zero for a sphere), ab's squared length and the radius.
struct RoundShape {
    Vector3 a, ab;
    float abSqrLength = 0;
    float radius = 0;
};

// Shapes from their parts; negative sizes count as their magnitude (radius: as 0).
inline WorldShape MakeSphere(Vector3 center, float radius);
inline WorldShape MakeBox(Vector3 center, Quaternion rotation, Vector3 halfExtents);
inline WorldShape MakeCapsule(Vector3 a, Vector3 b, float radius);

// The smallest axis-aligned box that holds the shape.
Bounds ShapeBounds(const WorldShape& shape);
// The point of the shape (surface or inside) nearest to `point`; `point` itself when it is inside.
Vector3 ShapeClosestPoint(const WorldShape& shape, Vector3 point);
// True when the shapes touch or overlap.
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);

// The point of segment [a, b] nearest to `point`.
inline Vector3 ClosestPointOnSegment(Vector3 point, Vector3 a, Vector3 b);
// The same, for a segment given as its start `a`, `ab` = b - a and ab's squared length, worked
// out once for a segment tested against many points.
inline Vector3 ClosestPointAlong(Vector3 point, Vector3 a, Vector3 ab, float abSqrLength);
// Squared distance between segments [p1, q1] and [p2, q2].
float SegmentSegmentSqrDistance(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2);

// ---- inline definitions ----

inline WorldShape MakeSphere(Vector3 center, float radius)
{
    WorldShape s;
    s.kind = ShapeKind::Sphere;
    s.center = center;
    s.radius = std::max(0.0f, radius);
    return s;
}

inline WorldShape MakeBox(Vector3 center, Quaternion rotation, Vector3 halfExtents)
{
    WorldShape s;
    s.kind = ShapeKind::Box;
    s.center = center;
    s.halfExtents = {std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
    s.axes[0] = rotation * Vector3::Right();
    s.axes[1] = rotation * Vector3::Up();
    s.axes[2] = rotation * Vector3::Forward();
    return s;
}

inline WorldShape MakeCapsule(Vector3 a, Vector3 b, float radius)
{
    WorldShape s;
    s.kind = ShapeKind::Capsule;
    s.center = (a + b) * 0.5f;
    s.segmentA = a;
    s.segmentB = b;
    s.radius = std::max(0.0f, radius);
    return s;
}

inline Vector3 ClosestPointOnSegment(Vector3 point, Vector3 a, Vector3 b)
{
    const Vector3 ab = b - a;
    return ClosestPointAlong(point, a, ab, ab.SqrLength());
}

inline Vector3 ClosestPointAlong(Vector3 point, Vector3 a, Vector3 ab, float abSqrLength)
{
    if (abSqrLength <= 1e-12f) return a;
    return a + ab * Clamp01(Dot(point - a, ab) / abSqrLength);
}

} // namespace engine
