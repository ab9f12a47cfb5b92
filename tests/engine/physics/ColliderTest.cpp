/*
 * Checks the world-space geometry of sphere, box and capsule colliders: bounds, closest points and
 * the exact centre and end points of their shapes under position, rotation and scale. The expected
 * figures are worked out by hand, except for root objects, where they come from the transform's
 * own calls and must match bit for bit. The last test checks which body a collider attaches to as
 * bodies and parents change. No physics step is run, since shapes and attachments are worked out
 * on request.
 */
#include "PhysicsTestSupport.h"

#include <limits>

using namespace engine;
using physics_test::Bits;
using physics_test::Near;

namespace {

// Both points are in world space. A query inside the shape is its own closest point.
struct PointCase {
    Vector3 query;
    Vector3 closest;
};

struct ShapeCase {
    const char* name;
    // Builds the collider on `o` (its transform already placed as `position`, `rotation`, `scale`).
    std::function<Collider&(GameObject& o)> add;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    ShapeKind kind;
    // Expected world bounds as centre and half sizes, so a box of size {2, 4, 6} has extents {1,
    // 2, 3}.
    Bounds bounds;
    std::vector<PointCase> points;
};

// Radius and centre are in the object's local units; the transform's scale applies when the shape
// is read.
Collider& AddSphere(GameObject& o, float radius, Vector3 center = {})
{
    auto& c = o.AddComponent<SphereCollider>();
    c.radius = radius;
    c.center = center;
    return c;
}

Collider& AddBox(GameObject& o, Vector3 size)
{
    auto& c = o.AddComponent<BoxCollider>();
    c.size = size;
    return c;
}

// The height is the full length with both round ends: height 2 and radius 0.5 leave a core line
// reaching 0.5 to each side of the centre.
Collider& AddCapsule(GameObject& o, float radius, float height, Axis direction)
{
    auto& c = o.AddComponent<CapsuleCollider>();
    c.radius = radius;
    c.height = height;
    c.direction = direction;
    return c;
}

class ColliderShapes : public physics_test::PhysicsFixture {};

TEST_F(ColliderShapes, BoundsAndClosestPointFollowTheTransform)
{
    // Half the diagonal of a 2 by 2 square, which is how far such a box reaches along x and z when
    // turned 45 degrees.
    const float r2 = std::sqrt(2.0f);
    const Quaternion yaw90 = Quaternion::Euler(0, 90, 0);
    const Quaternion yaw45 = Quaternion::Euler(0, 45, 0);
    const Quaternion pitch90 = Quaternion::Euler(90, 0, 0);
    // Scales count by size, not sign: {1, -3, 2} makes a radius of 0.5 * 3 = 1.5. For the standing
    // capsule, the query {3, 4.5, 0} is nearest to the core's top at {0, 0.5, 0}. The offset {3,
    // 4, 0} has length 5 and is cut to the radius 0.5, giving {0.3, 0.4, 0} and so the point {0.3,
    // 0.9, 0}. A height of 0.5 with radius 0.5 leaves no core at all, hence a sphere.
    const std::vector<ShapeCase> cases = {
        {"sphere", [](GameObject& o) -> Collider& { return AddSphere(o, 0.5f); }, {1, 2, 3}, {}, {1, 1, 1},
         ShapeKind::Sphere, {{1, 2, 3}, {0.5f, 0.5f, 0.5f}},
         {{{1, 2, 10}, {1, 2, 3.5f}}, {{1.1f, 2.1f, 3}, {1.1f, 2.1f, 3}}}},
        {"sphere takes the largest scale axis", [](GameObject& o) -> Collider& { return AddSphere(o, 0.5f); }, {},
         {}, {1, -3, 2}, ShapeKind::Sphere, {{}, {1.5f, 1.5f, 1.5f}}, {{{10, 0, 0}, {1.5f, 0, 0}}}},
        // The centre offset is local: +z turned by the yaw to +x and doubled by the scale.
        {"sphere centre turned and scaled", [](GameObject& o) -> Collider& { return AddSphere(o, 0.5f, {0, 0, 1}); },
         {}, yaw90, {2, 2, 2}, ShapeKind::Sphere, {{2, 0, 0}, {1, 1, 1}}, {{{10, 0, 0}, {3, 0, 0}}}},
        {"box", [](GameObject& o) -> Collider& { return AddBox(o, {2, 4, 6}); }, {}, {}, {1, 1, 1}, ShapeKind::Box,
         {{}, {1, 2, 3}},
         {{{5, 0, 0}, {1, 0, 0}}, {{5, 5, 5}, {1, 2, 3}}, {{0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}}}},
        {"box turned 45 degrees", [](GameObject& o) -> Collider& { return AddBox(o, {2, 1, 2}); }, {}, yaw45,
         {1, 1, 1}, ShapeKind::Box, {{}, {r2, 0.5f, r2}}, {{{5, 0, 0}, {r2, 0, 0}}, {{0, 3, 0}, {0, 0.5f, 0}}}},
        {"box mirrored by a negative scale", [](GameObject& o) -> Collider& { return AddBox(o, {1, 1, 1}); },
         {3, 0, 0}, {}, {-2, 1, 1}, ShapeKind::Box, {{3, 0, 0}, {1, 0.5f, 0.5f}}, {{{10, 0, 0}, {4, 0, 0}}}},
        {"capsule standing", [](GameObject& o) -> Collider& { return AddCapsule(o, 0.5f, 2, Axis::Y); }, {}, {},
         {1, 1, 1}, ShapeKind::Capsule, {{}, {0.5f, 1, 0.5f}},
         {{{0, 10, 0}, {0, 1, 0}}, {{5, 0, 0}, {0.5f, 0, 0}}, {{3, 4.5f, 0}, {0.3f, 0.9f, 0}}, {{0, 0.2f, 0.1f}, {0, 0.2f, 0.1f}}}},
        {"capsule along z", [](GameObject& o) -> Collider& { return AddCapsule(o, 1, 4, Axis::Z); }, {}, {},
         {1, 1, 1}, ShapeKind::Capsule, {{}, {1, 1, 2}}, {{{0, 0, 10}, {0, 0, 2}}, {{0, 5, 0.5f}, {0, 1, 0.5f}}}},
        // Length scaled by x (2), radius by the larger cross axis (3): r 1.5, core half 0.5.
        {"capsule along x, scaled", [](GameObject& o) -> Collider& { return AddCapsule(o, 0.5f, 2, Axis::X); }, {},
         {}, {2, 1, 3}, ShapeKind::Capsule, {{}, {2, 1.5f, 1.5f}}, {{{10, 0, 0}, {2, 0, 0}}, {{0.5f, 10, 0}, {0.5f, 1.5f, 0}}}},
        {"capsule shorter than its width is a sphere", [](GameObject& o) -> Collider& { return AddCapsule(o, 0.5f, 0.5f, Axis::Y); },
         {}, {}, {1, 1, 1}, ShapeKind::Capsule, {{}, {0.5f, 0.5f, 0.5f}}, {{{0, 10, 0}, {0, 0.5f, 0}}}},
        {"capsule tipped over", [](GameObject& o) -> Collider& { return AddCapsule(o, 0.5f, 2, Axis::Y); },
         {10, 0, 0}, pitch90, {1, 1, 1}, ShapeKind::Capsule, {{10, 0, 0}, {0.5f, 0.5f, 1}},
         {{{10, 0, 5}, {10, 0, 1}}, {{10, 0, -5}, {10, 0, -1}}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Objects of earlier cases stay in the world; they don't matter, because each collider is
        // asked directly and nothing is stepped.
        GameObject& o = world->CreateObject(c.name);
        o.transform().localPosition = c.position;
        o.transform().localRotation = c.rotation;
        o.transform().localScale = c.scale;
        Collider& collider = c.add(o);
        EXPECT_EQ(collider.Kind(), c.kind);
        const Bounds b = collider.GetBounds();
        // The tolerance covers rounding in the rotated cases, where sines and cosines don't give
        // exact figures.
        EXPECT_TRUE(Near(b.center, c.bounds.center, 1e-4f));
        EXPECT_TRUE(Near(b.extents, c.bounds.extents, 1e-4f));
        for (const PointCase& p : c.points) EXPECT_TRUE(Near(collider.ClosestPoint(p.query), p.closest, 1e-4f));
    }
}

TEST_F(ColliderShapes, ParentPoseAndScaleApply)
{
    GameObject& parent = world->CreateObject("parent");
    parent.transform().localPosition = {5, 0, 0};
    parent.transform().localScale = {2, 2, 2};
    GameObject& child = world->CreateObject("child", &parent.transform());
    child.transform().localPosition = {0, 1, 0}; // 2 above the parent in world units
    // The parent's scale doubles both the offset and the radius: the centre is {5, 0 + 1 * 2, 0}
    // and the radius 0.5 * 2 = 1.
    Collider& sphere = AddSphere(child, 0.5f);
    EXPECT_TRUE(Near(sphere.GetBounds().center, {5, 2, 0}));
    EXPECT_TRUE(Near(sphere.GetBounds().extents, {1, 1, 1}));

    // The shape is read when asked, so a move shows without a physics step.
    parent.transform().localPosition = {-5, 0, 0};
    // Moving the parent takes the centre to {-5, 2, 0}, and the top of the sphere is one radius
    // higher, at 3.
    EXPECT_TRUE(Near(sphere.ClosestPoint({-5, 10, 0}), {-5, 3, 0}));
}

struct RootPoseCase {
    const char* name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    Vector3 center;
};

// A root's shapes are read without the transform's calls; they must still be its figures to the
// bit, or a contact on an edge would come and go with the path taken.
TEST_F(ColliderShapes, RootShapesAreTheTransformsOwnFiguresToTheBit)
{
    // Infinity and NaN must come through the same way on both paths. Since NaN is unequal to
    // itself and -0 equals 0, the checks compare bits and not values.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row is a pose where a shortcut could differ from the full calculation. Adding 0 to -0
    // gives +0, for example, so leaving out an addition that seems to do nothing would change the
    // sign bit.
    const RootPoseCase cases[] = {
        {"centred", {1.1f, 2.2f, 3.3f}, {}, {1, 1, 1}, {}},
        {"offset", {1.1f, 2.2f, 3.3f}, {}, {1, 1, 1}, {0.1f, 0.9f, -0.3f}},
        {"-0 in the position", {-0.0f, 0, -0.0f}, {}, {1, 1, 1}, {}},
        {"-0 in the offset", {-0.0f, 1, 0}, {}, {1, 1, 1}, {-0.0f, 0, -0.0f}},
        {"an endless offset", {1, 2, 3}, {}, {1, 1, 1}, {inf, 0, 0}},
        {"a NaN offset", {1, 2, 3}, {}, {1, 1, 1}, {0, nan, 0}},
        {"-0 in the turn", {1, 2, 3}, {-0.0f, 0, 0, 1}, {1, 1, 1}, {0, 0.5f, 0}},
        {"turned", {1, 2, 3}, Quaternion::Euler(10, 70, -20), {1, 1, 1}, {0.1f, 0.9f, -0.3f}},
        {"scaled", {1, 2, 3}, {}, {1.5f, -2, 0.7f}, {0.1f, 0.9f, -0.3f}},
        {"a NaN turn", {1, 2, 3}, {0, nan, 0, 1}, {1, 1, 1}, {}},
        {"an endless scale", {1, 2, 3}, {}, {1, inf, 1}, {}},
    };
    for (const RootPoseCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = world->CreateObject(c.name);
        Transform& t = o.transform();
        t.localPosition = c.position;
        t.localRotation = c.rotation;
        t.localScale = c.scale;
        // The cast is valid because AddSphere creates exactly this type and returns it as the base
        // class.
        auto& sphere = static_cast<SphereCollider&>(AddSphere(o, 0.5f, c.center));
        EXPECT_EQ(Bits(sphere.GetWorldShape().center), Bits(t.TransformPoint(c.center)));

        auto& capsule = static_cast<CapsuleCollider&>(AddCapsule(o, 0.25f, 2, Axis::Z));
        capsule.center = c.center;
        const Vector3 s = t.GetLossyScale();
        // The capsule lies along z, so its radius follows the larger of the x and y scales. In the
        // "scaled" row that is 0.25 * 2 = 0.5.
        const float r = 0.25f * std::max(std::fabs(s.x), std::fabs(s.y));
        // Half the scaled height less the radius, and never below zero: 2 * 0.7 * 0.5 - 0.5 = 0.2
        // in the "scaled" row. Keep the order of the operations, as another grouping can round
        // differently and break the bit comparison.
        const float half = std::max(0.0f, 2 * std::fabs(s.z) * 0.5f - r);
        // The axis comes from the rotation alone, because the scale is already in `half` and would
        // otherwise count twice.
        const Vector3 mid = t.TransformPoint(c.center), axis = t.GetRotation() * Vector3::Forward();
        const WorldShape shape = capsule.GetWorldShape();
        EXPECT_EQ(Bits(shape.segmentA), Bits(mid - axis * half));
        EXPECT_EQ(Bits(shape.segmentB), Bits(mid + axis * half));
    }
}

TEST_F(ColliderShapes, AttachedBodyIsTheNearestActiveOne)
{
    GameObject& root = world->CreateObject("root");
    auto& rootBody = root.AddComponent<Rigidbody>();
    GameObject& mid = world->CreateObject("mid", &root.transform());
    GameObject& leaf = world->CreateObject("leaf", &mid.transform());
    Collider& c = AddSphere(leaf, 0.5f);
    // The object in between has no body yet, so the search passes over it and reaches the root.
    EXPECT_EQ(c.AttachedRigidbody(), &rootBody);

    // A nearer body takes over as soon as it is added, with no step in between, and gives way
    // again once disabled.
    auto& midBody = mid.AddComponent<Rigidbody>();
    EXPECT_EQ(c.AttachedRigidbody(), &midBody);
    midBody.SetEnabled(false);
    EXPECT_EQ(c.AttachedRigidbody(), &rootBody);
    // As a root without a body of its own, the leaf has nowhere left to look.
    leaf.transform().SetParent(nullptr);
    EXPECT_EQ(c.AttachedRigidbody(), nullptr);
}

} // namespace
