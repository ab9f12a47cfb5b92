/*
 * Compares Transform's world-pose methods with a reference written as plain recursion through the
 * parents, and demands the same bits rather than near values. Build turns a table row into a chain
 * of objects, and the tests visit every level of it. One test compares what is read: position,
 * rotation, scale, matrix and points carried both ways. The other sets world poses and compares
 * the local pose written, restoring the level between calls because the setters overwrite it. The
 * table favours values where a skipped parent or reordered arithmetic shows, such as signed zeros,
 * NaNs and infinities.
 */
#include "support/WorldFixture.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The world poses as plain recursion through the parents: what Transform must return bit for bit,
// passing identity parents by or not.
Vector3 RefTransformPoint(const Transform& t, Vector3 local)
{
    // Scale first, then rotate, then offset; the result is a point in the parent's space, ready
    // for the next step up. With a scale of (2, 0.5, 3) alone, (1, 2, 3) becomes (2, 1, 9).
    const Vector3 p = t.localPosition + t.localRotation * Scale(t.localScale, local);
    return t.Parent() ? RefTransformPoint(*t.Parent(), p) : p;
}

Vector3 RefInverseTransformPoint(const Transform& t, Vector3 world)
{
    // The opposite order to RefTransformPoint: the recursion comes first, so the root is undone
    // first and this transform last.
    const Vector3 inParent = t.Parent() ? RefInverseTransformPoint(*t.Parent(), world) : world;
    const Vector3 unrotated = t.localRotation.Inverse() * (inParent - t.localPosition);
    // A zero scale has no inverse, so that part comes back as 0 instead of an infinity or NaN.
    // Under an x scale of 0, every x returns as 0.
    auto safeDiv = [](float v, float s) { return s != 0 ? v / s : 0.0f; };
    return {safeDiv(unrotated.x, t.localScale.x), safeDiv(unrotated.y, t.localScale.y),
            safeDiv(unrotated.z, t.localScale.z)};
}

Vector3 RefPosition(const Transform& t)
{
    // The transform's own rotation and scale do not move its origin, so only the parents are
    // applied.
    return t.Parent() ? RefTransformPoint(*t.Parent(), t.localPosition) : t.localPosition;
}

Quaternion RefRotation(const Transform& t)
{
    // The parent's rotation goes on the left; quaternion products do not commute.
    return t.Parent() ? RefRotation(*t.Parent()) * t.localRotation : t.localRotation;
}

Vector3 RefLossyScale(const Transform& t)
{
    // Multiplied part by part with no regard to rotation, so a scaled parent above a turned child
    // still scales the child's own axes.
    return t.Parent() ? Scale(RefLossyScale(*t.Parent()), t.localScale) : t.localScale;
}

Matrix4 RefLocalToWorld(const Transform& t)
{
    const Matrix4 local = Matrix4::TRS(t.localPosition, t.localRotation, t.localScale);
    return t.Parent() ? RefLocalToWorld(*t.Parent()) * local : local;
}

Vector3 RefLocalPositionFor(const Transform& t, Vector3 world)
{
    // A root's local space is the world, so the point is already the answer.
    return t.Parent() ? RefInverseTransformPoint(*t.Parent(), world) : world;
}

Quaternion RefLocalRotationFor(const Transform& t, Quaternion world)
{
    // Solves parent * local = world for local, which puts the parent's inverse on the left.
    return t.Parent() ? RefRotation(*t.Parent()).Inverse() * world : world;
}

// The bits of each float. Which of two NaNs an operation hands on (and so a NaN's sign) follows the
// operand order the compiler picks, which the language leaves open: every NaN reads as one value.
template <std::size_t N>
std::array<std::uint32_t, N> Bits(const float (&v)[N])
{
    std::array<std::uint32_t, N> out{};
    // Only a NaN differs from itself. Other values keep their exact bits, so +0 and -0 count as
    // different here although == calls them equal.
    for (std::size_t i = 0; i < N; ++i) out[i] = v[i] != v[i] ? 0x7fc00000u : std::bit_cast<std::uint32_t>(v[i]);
    return out;
}
std::array<std::uint32_t, 3> Bits(Vector3 v) { return Bits({v.x, v.y, v.z}); }
std::array<std::uint32_t, 4> Bits(Quaternion q) { return Bits({q.x, q.y, q.z, q.w}); }
std::array<std::uint32_t, 16> Bits(const Matrix4& m) { return Bits(m.m); }

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

struct Pose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
};

const Pose Identity{};
const Pose Moved{{1, -2, 3}, {}};
const Pose FarAway{{3e38f, 0, -3e38f}, {}}; // a point added to it overflows
const Pose Turned{{0.5f, 0, -1}, Quaternion::Euler(10, 35, -20)};
const Pose TurnedBack{{-0.0f, 4, 0}, Quaternion::Euler(0, -90, 0)}; // -0 parts in both
const Pose Scaled{{}, {}, {2, 0.5f, 3}};
const Pose Mirrored{{1, 0, 0}, Quaternion::Euler(0, 90, 0), {-1, 1, 1}};
// The zero x scale reaches the division guard of the inverse.
const Pose Flat{{0, 1, 0}, {}, {0, 1, 1}};
// Equal to the identity, yet with -0 where the identity has +0.
const Pose SignedZeroPosition{{-0.0f, 0, -0.0f}, {}};
const Pose SignedZeroRotation{{}, {-0.0f, 0, -0.0f, 1}};
// Under an identity parent the plain sum is +0 + -0, which is +0. Passing that parent by must
// still turn these -0 parts into +0.
const Pose SignedZeroLeaf{{-0.0f, 1, -0.0f}, {0, -0.0f, 0, 1}};
const Pose NaNLeaf{{NaN, 1, 2}, {}};
const Pose InfiniteLeaf{{Inf, 0, -Inf}, {}};
const Pose NaNRotation{{}, {0, NaN, 0, 1}};
// A point whose x is 0 scales to 0 times infinity, which is NaN.
const Pose InfiniteScale{{}, {}, {Inf, 1, 1}};

std::vector<Pose> DeepChain()
{
    std::vector<Pose> chain;
    const Pose pattern[] = {Identity, Turned, Identity, Identity, Scaled, TurnedBack, Moved};
    // The pattern of seven repeats, with identity parents both single and in pairs. Index 39 is 39
    // % 7 = 4, so the leaf is Scaled.
    for (int i = 0; i < 40; ++i) chain.push_back(pattern[i % std::size(pattern)]);
    return chain;
}

struct Hierarchy {
    std::string name;
    std::vector<Pose> chain; // root first
};

const std::vector<Hierarchy>& Hierarchies()
{
    // The last pose of a row is the leaf. In the overflow row two offsets of 3e38 add up to 6e38,
    // beyond the largest float of about 3.4e38, so the position becomes infinite.
    static const std::vector<Hierarchy> table = {
        {"a root alone", {Turned}},
        {"under identity parents", {Identity, Identity, Turned}},
        {"an identity parent between turned ones", {Turned, Identity, Moved}},
        {"a turned parent", {Turned, Moved}},
        {"moved parents", {Moved, Moved, Turned}},
        {"a moved parent with a -0 offset", {TurnedBack, SignedZeroPosition, Moved, SignedZeroLeaf}},
        {"a scaled parent", {Scaled, Turned}},
        {"a mirrored parent", {Mirrored, Turned}},
        {"a flattened parent", {Flat, Turned}},
        {"identity parents with -0 parts", {SignedZeroPosition, SignedZeroRotation, SignedZeroLeaf}},
        {"-0 parts under an identity parent", {Identity, SignedZeroLeaf}},
        {"-0 parts under a turned parent", {Turned, Identity, TurnedBack}},
        {"a NaN under an identity parent", {Identity, NaNLeaf}},
        {"infinities under an identity parent", {Identity, InfiniteLeaf}},
        {"a NaN rotation above an identity parent", {NaNRotation, Identity, Turned}},
        {"an infinite scale above an identity parent", {InfiniteScale, Identity, Moved}},
        {"an offset that overflows", {FarAway, FarAway, Turned}},
        {"a chain deeper than one block", DeepChain()},
    };
    return table;
}

// The last point mixes magnitudes: 1e30 swallows an offset of 1, while -1e-30 vanishes into one,
// so a changed order of sums can show in the bits.
const Vector3 Points[] = {
    {0, 0, 0}, {1, 2, 3}, {-0.0f, 0, -0.0f}, {0, -0.0f, 0}, {NaN, 0, 1}, {Inf, 1, 0}, {1e30f, -1e-30f, 5},
};

const Quaternion Rotations[] = {
    Quaternion::Identity(), {-0.0f, 0, -0.0f, 1}, Quaternion::Euler(0, -90, 0), Quaternion::Euler(20, 40, 60),
    {0, NaN, 0, 1},
};

class TransformPose : public testing_support::WorldFixture {
protected:
    // Builds the chain and returns each transform of it, root first.
    std::vector<Transform*> Build(const Hierarchy& h)
    {
        std::vector<Transform*> out;
        // Null for the first object, which makes every chain a separate root even though earlier
        // chains stay in the same World.
        Transform* parent = nullptr;
        for (const Pose& pose : h.chain) {
            Transform& t = world->CreateObject(h.name + std::to_string(out.size()), parent).transform();
            t.localPosition = pose.position;
            t.localRotation = pose.rotation;
            t.localScale = pose.scale;
            // Stores the transform and makes it the parent of the next one.
            out.push_back(parent = &t);
        }
        return out;
    }
};

TEST_F(TransformPose, WorldPosesEqualThePlainArithmeticBitForBit)
{
    for (const Hierarchy& h : Hierarchies()) {
        const std::vector<Transform*> chain = Build(h);
        for (std::size_t level = 0; level < chain.size(); ++level) {
            SCOPED_TRACE(h.name + ", level " + std::to_string(level));
            const Transform& t = *chain[level];
            EXPECT_EQ(Bits(t.GetPosition()), Bits(RefPosition(t)));
            EXPECT_EQ(Bits(t.GetRotation()), Bits(RefRotation(t)));
            EXPECT_EQ(Bits(t.GetLossyScale()), Bits(RefLossyScale(t)));
            EXPECT_EQ(Bits(t.LocalToWorld()), Bits(RefLocalToWorld(t)));
            for (Vector3 p : Points) {
                EXPECT_EQ(Bits(t.TransformPoint(p)), Bits(RefTransformPoint(t, p)));
                EXPECT_EQ(Bits(t.InverseTransformPoint(p)), Bits(RefInverseTransformPoint(t, p)));
            }
        }
    }
}

TEST_F(TransformPose, SettingAWorldPoseWritesThePlainArithmeticsLocalPose)
{
    for (const Hierarchy& h : Hierarchies()) {
        const std::vector<Transform*> chain = Build(h);
        for (std::size_t level = 0; level < chain.size(); ++level) {
            SCOPED_TRACE(h.name + ", level " + std::to_string(level));
            Transform& t = *chain[level];
            // The calls below overwrite the local pose, and deeper levels have this transform as
            // an ancestor, so it must end up as it was built.
            const Vector3 keptPosition = t.localPosition;
            const Quaternion keptRotation = t.localRotation;
            for (std::size_t i = 0; i < std::size(Points); ++i) {
                const Vector3 p = Points[i];
                // Seven points share five rotations, so points 5 and 6 use rotations 0 and 1
                // again. The NaN point, index 4, meets the NaN rotation.
                const Quaternion q = Rotations[i % std::size(Rotations)];
                t.SetPosition(p);
                // The expected value may be worked out after the call, since it reads only the
                // parents, which the setter must leave alone.
                EXPECT_EQ(Bits(t.localPosition), Bits(RefLocalPositionFor(t, p)));
                t.SetRotation(q);
                EXPECT_EQ(Bits(t.localRotation), Bits(RefLocalRotationFor(t, q)));

                // Without this reset, the values left by the two separate setters would let a
                // SetPositionAndRotation that did nothing pass.
                t.localPosition = keptPosition;
                t.localRotation = keptRotation;
                t.SetPositionAndRotation(p, q);
                EXPECT_EQ(Bits(t.localPosition), Bits(RefLocalPositionFor(t, p)));
                EXPECT_EQ(Bits(t.localRotation), Bits(RefLocalRotationFor(t, q)));

                // LookAt reads the position it turns from: start each from the same place.
                t.localPosition = keptPosition;
                t.localRotation = keptRotation;
                const Vector3 dir = p - RefPosition(t);
                // A squared length of 1e-12 is a distance of one millionth; at or below it there
                // is no usable direction and the rotation stays. A NaN direction fails the
                // comparison and keeps the rotation as well.
                const Quaternion expected =
                    dir.SqrLength() > 1e-12f ? RefLocalRotationFor(t, Quaternion::LookRotation(dir)) : keptRotation;
                t.LookAt(p);
                EXPECT_EQ(Bits(t.localRotation), Bits(expected));
                // LookAt may only turn the transform, never move it.
                EXPECT_EQ(Bits(t.localPosition), Bits(keptPosition));

                t.localPosition = keptPosition;
                t.localRotation = keptRotation;
            }
            // The direction is zero here, or NaN where the position is infinite or NaN, and both
            // must leave the rotation alone.
            t.LookAt(RefPosition(t));
            EXPECT_EQ(Bits(t.localRotation), Bits(keptRotation)) << "looking at its own place keeps the rotation";
        }
    }
}

} // namespace
