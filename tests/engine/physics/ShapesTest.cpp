/*
 * Checks the geometry beneath collision detection against cases worked out by hand: overlap
 * between spheres, boxes and capsules, squared distance between segments, and the queries of an
 * axis-aligned box. Overlap cases sit in one table and run through a single loop, mostly in pairs
 * placed just inside and just outside contact, so an error in either direction shows. Touching
 * counts as contact for both shapes and bounds.
 */
#include "PhysicsTestSupport.h"

#include "engine/physics/Shapes.h"

using namespace engine;
using physics_test::Near;

namespace {

struct OverlapCase {
    const char* name;
    WorldShape a, b;
    bool overlap;
};

// Two cubes (half 1), one turned 45 degrees about y and one about z, so that A's edge along y
// faces B's edge along z across x: only that edge-to-edge axis separates them, every face axis
// shows overlap.
OverlapCase EdgeToEdge(const char* name, float gap, bool overlap)
{
    // Half the diagonal of a cube's face, which is how far each turned cube reaches along x. At
    // gap 0 the centres are 2 * 1.414 = 2.828 apart and the edges just meet; a negative gap makes
    // them cross. With gap 0.05, A's slanted face normal sees the centres 2.04 apart against a
    // combined reach of 2.71, so testing face normals alone would wrongly report an overlap.
    const float d = std::sqrt(2.0f);
    return {name, MakeBox({0, 0, 0}, Quaternion::Euler(0, 45, 0), {1, 1, 1}),
            MakeBox({2 * d + gap, 0, 0}, Quaternion::Euler(0, 0, 45), {1, 1, 1}), overlap};
}

TEST(Shapes, OverlapTestsAreExactForEveryPairOfKinds)
{
    // Turned by 45 degrees, a cube of half size 1 reaches 1.414 along x instead of 1. A sphere at
    // x = 2 is then 0.586 away, so radius 0.5 misses and 0.6 hits. With half size 0.5 the reach is
    // 0.707, which passes a face at 0.6 but not one at 0.8.
    const Quaternion yaw45 = Quaternion::Euler(0, 45, 0);
    // For the spheres near the box corner, the centre is 0.5 beyond the corner on both x and y, a
    // distance of 0.707, so radius 0.6 falls short and 0.75 reaches. A capsule of radius 0 is a
    // bare segment and must still be found inside a box.
    const OverlapCase cases[] = {
        {"spheres touching", MakeSphere({0, 0, 0}, 0.5f), MakeSphere({1, 0, 0}, 0.5f), true},
        {"spheres apart", MakeSphere({0, 0, 0}, 0.5f), MakeSphere({1.01f, 0, 0}, 0.5f), false},
        // The sphere sits in the box's bounds but off its corner.
        {"sphere off a box corner", MakeSphere({1.5f, 1.5f, 0}, 0.6f), MakeBox({}, {}, {1, 1, 1}), false},
        {"sphere on a box corner", MakeSphere({1.5f, 1.5f, 0}, 0.75f), MakeBox({}, {}, {1, 1, 1}), true},
        {"sphere inside a box", MakeSphere({0.2f, 0, 0}, 0.1f), MakeBox({}, {}, {1, 1, 1}), true},
        {"sphere short of a turned box", MakeSphere({2, 0, 0}, 0.5f), MakeBox({}, yaw45, {1, 1, 1}), false},
        {"sphere on a turned box", MakeSphere({2, 0, 0}, 0.6f), MakeBox({}, yaw45, {1, 1, 1}), true},
        {"sphere by a capsule cap", MakeSphere({1, 1.5f, 0}, 0.5f), MakeCapsule({0, -1, 0}, {0, 1, 0}, 0.5f), false},
        {"sphere on a capsule side", MakeSphere({0.9f, 0, 0}, 0.5f), MakeCapsule({0, -1, 0}, {0, 1, 0}, 0.5f), true},
        {"boxes overlapping", MakeBox({}, {}, {0.5f, 0.5f, 0.5f}), MakeBox({0.9f, 0, 0}, {}, {0.5f, 0.5f, 0.5f}), true},
        {"boxes apart", MakeBox({}, {}, {0.5f, 0.5f, 0.5f}), MakeBox({1.1f, 0, 0}, {}, {0.5f, 0.5f, 0.5f}), false},
        {"turned box reaching over", MakeBox({}, yaw45, {0.5f, 0.5f, 0.5f}), MakeBox({1.1f, 0, 0}, {}, {0.5f, 0.5f, 0.5f}), true},
        {"turned box short", MakeBox({}, yaw45, {0.5f, 0.5f, 0.5f}), MakeBox({1.3f, 0, 0}, {}, {0.5f, 0.5f, 0.5f}), false},
        EdgeToEdge("box edges apart", 0.05f, false),
        EdgeToEdge("box edges crossing", -0.05f, true),
        {"capsule beside a box", MakeBox({}, {}, {1, 1, 1}), MakeCapsule({1.4f, -1, 0}, {1.4f, 1, 0}, 0.5f), true},
        {"capsule clear of a box", MakeBox({}, {}, {1, 1, 1}), MakeCapsule({1.6f, -1, 0}, {1.6f, 1, 0}, 0.5f), false},
        // The segment x + y = 3 passes 0.707 from the corner (1, 1).
        {"capsule past a box corner", MakeBox({}, {}, {1, 1, 1}), MakeCapsule({3, 0, 0}, {0, 3, 0}, 0.6f), false},
        {"capsule grazing a box corner", MakeBox({}, {}, {1, 1, 1}), MakeCapsule({3, 0, 0}, {0, 3, 0}, 0.8f), true},
        {"thin capsule through a box", MakeBox({}, {}, {1, 1, 1}), MakeCapsule({-5, 0.5f, 0}, {5, 0.5f, 0}, 0), true},
        {"capsules crossing", MakeCapsule({-1, 0, 0}, {1, 0, 0}, 0.5f), MakeCapsule({0, -1, 0.9f}, {0, 1, 0.9f}, 0.5f), true},
        {"capsules crossing apart", MakeCapsule({-1, 0, 0}, {1, 0, 0}, 0.5f), MakeCapsule({0, -1, 1.1f}, {0, 1, 1.1f}, 0.5f), false},
        {"capsules side by side", MakeCapsule({-1, 0, 0}, {1, 0, 0}, 0.5f), MakeCapsule({-1, 0.9f, 0}, {1, 0.9f, 0}, 0.5f), true},
        {"capsules end to end", MakeCapsule({-1, 0, 0}, {1, 0, 0}, 0.5f), MakeCapsule({3, 0.5f, 0}, {5, 0.5f, 0}, 0.5f), false},
    };
    for (const OverlapCase& c : cases) {
        EXPECT_EQ(ShapesOverlap(c.a, c.b), c.overlap) << c.name;
        // The table lists each mixed pair of kinds in one order only; swapping the arguments
        // covers the other order and must not change the answer.
        EXPECT_EQ(ShapesOverlap(c.b, c.a), c.overlap) << c.name << " (swapped)";
    }
}

// A segment of zero length has no direction to project onto, and parallel segments have no single
// closest pair, so the usual division would be by zero. Results are squared: points 3 and 4 apart
// on two axes give 25, and a gap of 2 gives 4.
TEST(Shapes, SegmentDistanceHandlesDegenerateAndParallelSegments)
{
    // Both are points.
    EXPECT_FLOAT_EQ(SegmentSegmentSqrDistance({0, 0, 0}, {0, 0, 0}, {3, 4, 0}, {3, 4, 0}), 25.0f);
    // One point against a segment.
    EXPECT_FLOAT_EQ(SegmentSegmentSqrDistance({0, 2, 0}, {0, 2, 0}, {-1, 0, 0}, {1, 0, 0}), 4.0f);
    // Parallel and overlapping along their length.
    EXPECT_FLOAT_EQ(SegmentSegmentSqrDistance({0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}), 1.0f);
    // Collinear with a gap.
    EXPECT_FLOAT_EQ(SegmentSegmentSqrDistance({0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}), 4.0f);
}

TEST(Bounds, ContainsIntersectsAndClosestPointIncludeTheFaces)
{
    const Bounds b = Bounds::FromMinMax({1, 2, 3}, {-1, 0, -3}); // corners in any order
    EXPECT_TRUE(Near(b.center, {0, 1, 0}));
    // Extents are half sizes and must come out positive although the first corner is the larger
    // one: (3 - -3) / 2 = 3 on z.
    EXPECT_TRUE(Near(b.extents, {1, 1, 3}));
    EXPECT_TRUE(b.Contains({1, 2, 3}));
    // One axis outside is enough to fail, even with y and z within the box.
    EXPECT_FALSE(b.Contains({1.01f, 0, 0}));
    EXPECT_TRUE(b.Intersects(Bounds{{2.5f, 1, 0}, {1.5f, 0.1f, 0.1f}})); // touching at x = 1
    // Moved by 0.1, the other box starts at 2.6 - 1.5 = 1.1, clear of the face at 1.
    EXPECT_FALSE(b.Intersects(Bounds{{2.6f, 1, 0}, {1.5f, 0.1f, 0.1f}}));
    // Each coordinate is clamped on its own: 5 becomes 1, 1 stays, and -9 becomes -3. A point
    // already inside comes back unchanged, as the next check shows.
    EXPECT_TRUE(Near(b.ClosestPoint({5, 1, -9}), {1, 1, -3}));
    EXPECT_TRUE(Near(b.ClosestPoint({0.5f, 0.5f, 0.5f}), {0.5f, 0.5f, 0.5f}));
}

} // namespace
