#pragma once
// Collider components: the shapes the physics world tests for trigger contacts.
// A collider takes part while it is active and enabled; its shape follows its transform, with the
// transform's world (lossy) scale applied. There is no collision response: solid colliders never
// push each other; only contacts in which a trigger takes part are reported.

#include "engine/core/GameObject.h"
#include "engine/physics/Shapes.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
public:
    Collider() : Collider(ShapeKind::Box) {}
    ~Collider() override;

    // ---- settings ----
    bool isTrigger = false; // reports contacts (OnTriggerEnter/Exit) instead of being solid
    Vector3 center;         // offset of the shape from the transform, in local space

    // ---- shape ----
    virtual ShapeKind Kind() const = 0;
    // The shape as it stands in the world now (transform and scale applied).
    virtual WorldShape GetWorldShape() const = 0;
    // The world axis-aligned box around the shape, as it stands now.
    Bounds GetBounds() const { return ShapeBounds(GetWorldShape()); }
    // The point of the shape nearest to `point` (world); `point` itself when it is inside.
    Vector3 ClosestPoint(Vector3 point) const { return ShapeClosestPoint(GetWorldShape(), point); }

    // The active, enabled body on this object or the nearest parent that has one, or nullptr.
    Rigidbody* AttachedRigidbody() const;

    // A collider never listens to contacts: its handlers are Component's own, so the physics world
    // passes it by after its first notice, and a subclass cannot make it listen.
    void OnTriggerEnter(Collider& other) final { Component::OnTriggerEnter(other); }
    void OnTriggerExit(Collider& other) final { Component::OnTriggerExit(other); }

protected:
    // Registration with the physics world; a subclass cannot replace it.
    void OnEnable() final;
    void OnDisable() final;
    void OnTransformParentChanged() final; // the body it reports through may have changed

private:
    friend class PhysicsWorld;
    friend class SphereCollider;
    friend class CapsuleCollider;
    explicit Collider(ShapeKind gathered) : Component(PhysicsRole::Collider), _gathered(gathered) {}

    PhysicsWorld* _physics = nullptr; // set while registered
    std::uint32_t _slot = 0;          // its place in the physics world's registration order while registered
    // How the physics step gathers the shape: Sphere and Capsule in short form, set by those two
    // classes alone; Box for any other, whose shape goes whole.
    ShapeKind _gathered;
};

class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(ShapeKind::Sphere) {}

    float radius = 0.5f; // local units; scaled by the largest axis of the world scale

    ShapeKind Kind() const override { return ShapeKind::Sphere; }
    WorldShape GetWorldShape() const override;

private:
    friend class PhysicsWorld;
    // The world centre and radius alone, the same figures GetWorldShape gives; `t` is its own
    // transform, handed in by a caller that has it at hand.
    void WorldSphere(Vector3& center, float& worldRadius) const { WorldSphere(gameObject().transform(), center, worldRadius); }
    void WorldSphere(const Transform& t, Vector3& center, float& worldRadius) const;
};

class BoxCollider final : public Collider {
public:
    Vector3 size = Vector3::One(); // full edge lengths in local units; oriented by the transform

    ShapeKind Kind() const override { return ShapeKind::Box; }
    WorldShape GetWorldShape() const override;
};

class CapsuleCollider final : public Collider {
public:
    CapsuleCollider() : Collider(ShapeKind::Capsule) {}

    float radius = 0.5f;        // local units; scaled by the larger of the two cross axes
    float height = 2.0f;        // full length including both caps, along `direction`; at least 2 x radius
    Axis direction = Axis::Y;   // the local axis the capsule runs along

    ShapeKind Kind() const override { return ShapeKind::Capsule; }
    WorldShape GetWorldShape() const override;

private:
    friend class PhysicsWorld;
    // The world core segment and radius alone, the same figures GetWorldShape gives; `t` as above.
    void WorldSegment(Vector3& a, Vector3& b, float& worldRadius) const { WorldSegment(gameObject().transform(), a, b, worldRadius); }
    void WorldSegment(const Transform& t, Vector3& a, Vector3& b, float& worldRadius) const;
};

// ---- inline definitions: the physics step gathers every collider's shape through these ----

namespace collider_pose {

// x - x is +0 for a finite x and NaN for any other, so a sum of them is 0 only when all are finite.
inline float ZeroWhenFinite(Vector3 v) { return (v.x - v.x) + (v.y - v.y) + (v.z - v.z); }

inline float AlongAxis(Vector3 v, Axis a) { return a == Axis::X ? v.x : (a == Axis::Y ? v.y : v.z); }

inline Vector3 UnitAxis(Axis a) { return a == Axis::X ? Vector3::Right() : (a == Axis::Y ? Vector3::Up() : Vector3::Forward()); }

// Most colliders sit on root objects, whose world pose is their local one: these read it
// directly, the same arithmetic as the transform's own walk without the calls.
inline Vector3 AbsScale(const Transform& t)
{
    const Vector3 s = t.Parent() ? t.GetLossyScale() : t.localScale;
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// A root that neither turns nor scales, to the bit (+0 parts of the identity, not -0).
inline bool Unturned(const Transform& t)
{
    static constexpr Quaternion identity = Quaternion::Identity();
    static constexpr Vector3 one = Vector3::One();
    return !t.Parent() && std::memcmp(&t.localRotation, &identity, sizeof identity) == 0 &&
           std::memcmp(&t.localScale, &one, sizeof one) == 0;
}

// An offset that such a root's turn and scale hand back as it is: finite, and no part -0 (the
// turn adds zeros, which make +0 of a -0).
inline bool PassesUnturned(Vector3 v)
{
    constexpr std::uint32_t negativeZero = 0x80000000u;
    return ZeroWhenFinite(v) == 0 && std::bit_cast<std::uint32_t>(v.x) != negativeZero &&
           std::bit_cast<std::uint32_t>(v.y) != negativeZero && std::bit_cast<std::uint32_t>(v.z) != negativeZero;
}

inline Vector3 WorldPoint(const Transform& t, Vector3 local)
{
    if (t.Parent()) return t.TransformPoint(local);
    // Most shots and enemies neither turn nor scale: the offset adds as the turn would leave it.
    if (Unturned(t) && PassesUnturned(local)) return t.localPosition + local;
    return t.localPosition + t.localRotation * Scale(t.localScale, local);
}

inline Quaternion WorldRotation(const Transform& t) { return t.Parent() ? t.GetRotation() : t.localRotation; }

} // namespace collider_pose

inline void SphereCollider::WorldSphere(const Transform& t, Vector3& worldCenter, float& worldRadius) const
{
    assert(&t == &transform());
    if (collider_pose::Unturned(t) && collider_pose::PassesUnturned(center)) {
        // A unit scale leaves the radius as it is.
        worldCenter = t.localPosition + center;
        worldRadius = std::max(0.0f, radius);
        return;
    }
    const Vector3 s = collider_pose::AbsScale(t);
    worldCenter = collider_pose::WorldPoint(t, center);
    worldRadius = std::max(0.0f, radius * std::max({s.x, s.y, s.z}));
}

inline void CapsuleCollider::WorldSegment(const Transform& t, Vector3& a, Vector3& b, float& worldRadius) const
{
    assert(&t == &transform());
    const Vector3 s = collider_pose::AbsScale(t);
    const float along = collider_pose::AlongAxis(s, direction);
    const float across = direction == Axis::X ? std::max(s.y, s.z) : direction == Axis::Y ? std::max(s.x, s.z) : std::max(s.x, s.y);
    const float r = std::max(0.0f, radius) * across;
    // The caps sit inside the height; a height below the diameter leaves a sphere.
    const float half = std::max(0.0f, std::fabs(height) * along * 0.5f - r);
    const Vector3 mid = collider_pose::WorldPoint(t, center);
    const Vector3 unit = collider_pose::UnitAxis(direction);
    const Vector3 axis = collider_pose::Unturned(t) ? unit : collider_pose::WorldRotation(t) * unit;
    a = mid - axis * half;
    b = mid + axis * half;
    worldRadius = std::max(0.0f, r); // as MakeCapsule has it
}

} // namespace engine
