#pragma once
// Collider components: the shapes the physics world tests for trigger contacts.
// A collider takes part while it is active and enabled; its shape follows its transform, with the
// transform's world (lossy) scale applied. There is no collision response: solid colliders never
// push each other; only contacts in which a trigger takes part are reported.

#include "engine/core/GameObject.h"
#include "engine/physics/Shapes.h"

#include <cstdint>

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
public:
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

    // A collider never listens to contacts, so the physics world passes it by when it delivers them.
    void OnTriggerEnter(Collider& /*other*/) final {}
    void OnTriggerExit(Collider& /*other*/) final {}

protected:
    // Registration with the physics world; a subclass cannot replace it.
    void OnEnable() final;
    void OnDisable() final;
    void OnTransformParentChanged() final; // the body it reports through may have changed

private:
    friend class PhysicsWorld;
    PhysicsWorld* _physics = nullptr; // set while registered
    std::uint32_t _slot = 0;          // index in the physics world's proxies while registered
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f; // local units; scaled by the largest axis of the world scale

    ShapeKind Kind() const override { return ShapeKind::Sphere; }
    WorldShape GetWorldShape() const override;

private:
    friend class PhysicsWorld;
    // The world centre and radius alone, the same figures GetWorldShape gives.
    void WorldSphere(Vector3& center, float& worldRadius) const;
};

class BoxCollider final : public Collider {
public:
    Vector3 size = Vector3::One(); // full edge lengths in local units; oriented by the transform

    ShapeKind Kind() const override { return ShapeKind::Box; }
    WorldShape GetWorldShape() const override;
};

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;        // local units; scaled by the larger of the two cross axes
    float height = 2.0f;        // full length including both caps, along `direction`; at least 2 x radius
    Axis direction = Axis::Y;   // the local axis the capsule runs along

    ShapeKind Kind() const override { return ShapeKind::Capsule; }
    WorldShape GetWorldShape() const override;

private:
    friend class PhysicsWorld;
    // The world core segment and radius alone, the same figures GetWorldShape gives.
    void WorldSegment(Vector3& a, Vector3& b, float& worldRadius) const;
};

} // namespace engine
