/*
 * Registers a collider with the physics world while it is enabled and builds its world shape
 * afresh from the current transform on each request.
 */
#include "engine/physics/Collider.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Collider::~Collider()
{
    // The pointer is set only while registered, so a collider that was never enabled skips this.
    if (_physics) _physics->Unregister(*this, false);
}

void Collider::OnEnable() { world().System<PhysicsWorld>().Register(*this); }

void Collider::OnDisable()
{
    if (_physics) _physics->Unregister(*this, true);
}

void Collider::OnTransformParentChanged()
{
    if (_physics) _physics->ForgetBody(*this);
}

Rigidbody* Collider::AttachedRigidbody() const
{
    // Starts at the collider's own object, so a body there wins over one on a parent.
    for (const Transform* t = &transform(); t; t = t->Parent())
        if (Rigidbody* body = FindActiveBody(t->gameObject())) return body;
    return nullptr;
}

WorldShape SphereCollider::GetWorldShape() const
{
    Vector3 c;
    float r;
    WorldSphere(c, r);
    return MakeSphere(c, r);
}

WorldShape BoxCollider::GetWorldShape() const
{
    const Transform& t = transform();
    // Size (2, 4, 6) under scale (1, -1, 2) gives half extents (1, 2, 6); the absolute scale stops
    // mirroring from making them negative.
    return MakeBox(collider_pose::WorldPoint(t, center), collider_pose::WorldRotation(t), Scale(size, collider_pose::AbsScale(t)) * 0.5f);
}

WorldShape CapsuleCollider::GetWorldShape() const
{
    Vector3 a, b;
    float r;
    // At unit scale the default radius 0.5 and height 2 put a and b 0.5 either side of the centre.
    WorldSegment(a, b, r);
    return MakeCapsule(a, b, r);
}

} // namespace engine
