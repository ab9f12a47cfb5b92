/*
 * Computes bounds, nearest points and overlaps for spheres, oriented boxes and capsules, keeping
 * no state between calls. A sphere counts as a point grown by its radius and a capsule as a
 * segment grown by its radius, so round shapes overlap when the squared distance between cores is
 * within the squared reach. A round shape meeting a box is first brought into the box's own frame,
 * where the box is a plain range around zero on each axis; two boxes use separating axes instead.
 * ShapesOverlap orders a pair by kind, then picks the test.
 */
#include "engine/physics/Shapes.h"

#include <utility>

namespace engine {
namespace {

float Component(Vector3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

Vector3 MinOf(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vector3 MaxOf(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// `point` in the box's own frame (relative to its centre, along its axes).
Vector3 ToBoxLocal(const WorldShape& box, Vector3 point)
{
    const Vector3 d = point - box.center;
    // Projecting onto the axes undoes the rotation only because they are unit length and
    // perpendicular; distances then stay the same in both frames.
    return {Dot(d, box.axes[0]), Dot(d, box.axes[1]), Dot(d, box.axes[2])};
}

Vector3 FromBoxLocal(const WorldShape& box, Vector3 local)
{
    return box.center + box.axes[0] * local.x + box.axes[1] * local.y + box.axes[2] * local.z;
}

Vector3 ClampToBox(Vector3 local, Vector3 half)
{
    return {Clamp(local.x, -half.x, half.x), Clamp(local.y, -half.y, half.y), Clamp(local.z, -half.z, half.z)};
}

// Zero for a point inside, since the clamp leaves it where it is.
float SqrDistanceToBox(Vector3 local, Vector3 half) { return (local - ClampToBox(local, half)).SqrLength(); }

// Slab test of segment [p, q] (box frame) against the box [-half, half].
bool SegmentHitsBox(Vector3 p, Vector3 q, Vector3 half)
{
    // The part of the segment, as fractions of its length, still inside every slab tried so far;
    // it hits the box if that range never becomes empty.
    float tMin = 0, tMax = 1;
    const Vector3 d = q - p;
    for (int i = 0; i < 3; ++i) {
        const float pi = Component(p, i), di = Component(d, i), hi = Component(half, i);
        // Nearly parallel to this slab: dividing by di would blow up, and the start alone tells
        // whether the segment lies between the faces.
        if (std::fabs(di) < 1e-12f) {
            if (pi < -hi || pi > hi) return false;
            continue;
        }
        // Fractions at which the segment crosses the two faces. From -3 to 1 against half size 1,
        // di is 4, so t0 = 2 / 4 = 0.5 and t1 = 4 / 4 = 1. A segment running the other way meets
        // the faces in reverse, hence the swap.
        float t0 = (-hi - pi) / di, t1 = (hi - pi) / di;
        if (t0 > t1) std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (tMin > tMax) return false;
    }
    return true;
}

// Squared distance from segment [p, q] (box frame) to the box. The distance to a convex set is
// convex along a line, so a golden-section search finds the minimum to float precision.
float SegmentBoxSqrDistance(Vector3 p, Vector3 q, Vector3 half)
{
    // A crossing gives exactly 0, which a capsule of radius 0 needs to count as overlapping; the
    // search might stop at a tiny positive value.
    if (SegmentHitsBox(p, q, half)) return 0;
    const Vector3 d = q - p;
    auto f = [&](float t) { return SqrDistanceToBox(p + d * t, half); };
    constexpr float G = 0.6180339887f;
    float lo = 0, hi = 1;
    float x1 = hi - G * (hi - lo), x2 = lo + G * (hi - lo);
    float f1 = f(x1), f2 = f(x2);
    for (int i = 0; i < 40; ++i) {
        // The minimum lies on the side of the lower probe, so the far end is cut off. With the
        // golden ratio the surviving probe lands where one of the next two belongs, so each round
        // evaluates f only once.
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - G * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + G * (hi - lo);
            f2 = f(x2);
        }
    }
    // The probes only approach the ends, so both ends are measured too, for a minimum at t = 0 or
    // 1.
    return std::min({f1, f2, f(0), f(1)});
}

// Separating-axis test of two oriented boxes: the 3 + 3 face axes and the 9 edge cross products.
bool BoxesOverlap(const WorldShape& a, const WorldShape& b)
{
    // A small slack on the rotation terms keeps near-parallel edge axes from reporting false gaps.
    constexpr float Slack = 1e-6f;
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // b's axes expressed in a's frame; every projection below is built from these nine
            // cosines.
            r[i][j] = Dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::fabs(r[i][j]) + Slack;
        }
    const Vector3 d = b.center - a.center;
    const float t[3] = {Dot(d, a.axes[0]), Dot(d, a.axes[1]), Dot(d, a.axes[2])};
    const float ea[3] = {a.halfExtents.x, a.halfExtents.y, a.halfExtents.z};
    const float eb[3] = {b.halfExtents.x, b.halfExtents.y, b.halfExtents.z};

    for (int i = 0; i < 3; ++i) {
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        // The centres lie further apart along this axis than both half sizes reach, so a gap
        // exists. For aligned boxes of half size 1 with centres 2.5 apart, 2.5 > 1 + about 1. The
        // comparison is strict, so touching boxes overlap.
        if (std::fabs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        // The centre offset along b's axis j, obtained from its components in a's frame.
        const float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(dist) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The axis here is a's axis i crossed with b's axis j. It isn't normalized, but the
            // distance and both reaches carry the same scale, so the comparison holds.
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            const float dist = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(dist) > ra + rb) return false;
        }
    }
    return true;
}

// ShapesOverlap relies on the enum's order, Sphere, Box, Capsule: reordering it would send pairs
// to the wrong branches.
int KindRank(ShapeKind k) { return static_cast<int>(k); }

} // namespace

// ---- Bounds ----

Bounds Bounds::FromMinMax(Vector3 min, Vector3 max)
{
    // Sorting each component lets the corners come in any order and keeps the extents from going
    // negative.
    const Vector3 lo = MinOf(min, max), hi = MaxOf(min, max);
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

bool Bounds::Contains(Vector3 p) const
{
    const Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& o) const
{
    // Boxes meet on an axis when their centres are no further apart than the two half sizes
    // together; all three axes must agree.
    return std::fabs(center.x - o.center.x) <= extents.x + o.extents.x &&
           std::fabs(center.y - o.center.y) <= extents.y + o.extents.y &&
           std::fabs(center.z - o.center.z) <= extents.z + o.extents.z;
}

Vector3 Bounds::ClosestPoint(Vector3 p) const
{
    const Vector3 lo = Min(), hi = Max();
    return {Clamp(p.x, lo.x, hi.x), Clamp(p.y, lo.y, hi.y), Clamp(p.z, lo.z, hi.z)};
}

// ---- shapes ----

Bounds ShapeBounds(const WorldShape& s)
{
    switch (s.kind) {
    case ShapeKind::Sphere:
        return {s.center, Vector3{s.radius, s.radius, s.radius}};
    case ShapeKind::Box: {
        const Vector3 h = s.halfExtents;
        // Each axis adds its absolute share to every world direction. A box of half sizes 2, 1, 1
        // turned 45 degrees about Y reaches 0.707 * 2 + 0.707 * 1, about 2.12, along X.
        const Vector3 e = Abs(s.axes[0]) * h.x + Abs(s.axes[1]) * h.y + Abs(s.axes[2]) * h.z;
        return {s.center, e};
    }
    case ShapeKind::Capsule: {
        const Vector3 r{s.radius, s.radius, s.radius};
        return Bounds::FromMinMax(MinOf(s.segmentA, s.segmentB) - r, MaxOf(s.segmentA, s.segmentB) + r);
    }
    }
    return {};
}

Vector3 ShapeClosestPoint(const WorldShape& s, Vector3 point)
{
    auto roundShape = [&point](Vector3 core, float radius) {
        const Vector3 d = point - core;
        const float len2 = d.SqrLength();
        // Also covers a point exactly on the core, where the division below would be by zero.
        // Outside, the offset shrinks to the radius: 6 away with radius 2 gives a scale of 2 / 6.
        if (len2 <= radius * radius) return point;
        return core + d * (radius / std::sqrt(len2));
    };
    switch (s.kind) {
    case ShapeKind::Sphere:
        return roundShape(s.center, s.radius);
    case ShapeKind::Box:
        return FromBoxLocal(s, ClampToBox(ToBoxLocal(s, point), s.halfExtents));
    case ShapeKind::Capsule:
        return roundShape(ClosestPointOnSegment(point, s.segmentA, s.segmentB), s.radius);
    }
    return point;
}

float SegmentSegmentSqrDistance(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2)
{
    constexpr float Eps = 1e-12f;
    const Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = d1.SqrLength(), e = d2.SqrLength(), f = Dot(d2, r);
    float s = 0, t = 0;
    // Segments with a squared length this small count as points, since the divisions by a and e
    // below need a real length.
    if (a <= Eps && e <= Eps) return r.SqrLength();
    if (a <= Eps) {
        t = Clamp01(f / e);
    } else {
        const float c = Dot(d1, r);
        if (e <= Eps) {
            s = Clamp01(-c / a);
        } else {
            const float b = Dot(d1, d2);
            // Goes to zero as the segments become parallel, so it is compared relative to a * e
            // rather than to a fixed limit.
            const float denom = a * e - b * b;
            // Parallel segments: any s works; take the start and let t's clamp fix it up.
            s = denom > 1e-7f * a * e ? Clamp01((b * f - c * e) / denom) : 0.0f;
            // The best t for the chosen s. If it falls off the second segment, t is pinned to that
            // end and s solved again for it; otherwise the result would not be the nearest pair.
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = Clamp01(-c / a);
            } else if (t > 1) {
                t = 1;
                s = Clamp01((b - c) / a);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).SqrLength();
}

bool ShapesOverlap(const WorldShape& first, const WorldShape& second)
{
    // Putting the lower kind first leaves six cases instead of nine.
    const bool swap = KindRank(first.kind) > KindRank(second.kind);
    const WorldShape& a = swap ? second : first;
    const WorldShape& b = swap ? first : second;
    // Comparing squares avoids a square root and needs a reach that isn't negative, which the Make
    // functions ensure by raising radii to at least 0.
    auto within = [](float sqrDistance, float reach) { return sqrDistance <= reach * reach; };

    switch (a.kind) {
    case ShapeKind::Sphere:
        switch (b.kind) {
        case ShapeKind::Sphere:
            return within((a.center - b.center).SqrLength(), a.radius + b.radius);
        case ShapeKind::Box:
            return within(SqrDistanceToBox(ToBoxLocal(b, a.center), b.halfExtents), a.radius);
        case ShapeKind::Capsule:
            return within((ClosestPointOnSegment(a.center, b.segmentA, b.segmentB) - a.center).SqrLength(),
                          a.radius + b.radius);
        }
        break;
    case ShapeKind::Box:
        if (b.kind == ShapeKind::Box) return BoxesOverlap(a, b);
        // Both ends go into the box's frame, so the segment can be measured against an
        // axis-aligned box.
        return within(SegmentBoxSqrDistance(ToBoxLocal(a, b.segmentA), ToBoxLocal(a, b.segmentB), a.halfExtents),
                      b.radius);
    case ShapeKind::Capsule:
        return within(SegmentSegmentSqrDistance(a.segmentA, a.segmentB, b.segmentA, b.segmentB), a.radius + b.radius);
    }
    return false;
}

} // namespace engine
