/*
 * Ties a body to the physics world: enabling registers it, disabling or destruction unregisters
 * it, and a null _physics makes the remaining calls do nothing.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Rigidbody::~Rigidbody()
{
    if (_physics) _physics->Unregister(*this, false);
}

void Rigidbody::MovePosition(Vector3 position)
{
    _moveTarget = position;
    _hasMoveTarget = true;
}

void Rigidbody::OnEnable() { world().System<PhysicsWorld>().Register(*this); }

void Rigidbody::OnDisable()
{
    if (_physics) _physics->Unregister(*this, true);
}

void Rigidbody::OnTransformParentChanged()
{
    if (!_physics) return;
    // After the reparenting, this body and the bodies above it may move one another, so all of
    // them return to the ordinary move.
    _physics->MoveWithTheOthers(*this);
    _physics->MoveWithTheOthersAbove(gameObject());
}

Rigidbody* FindActiveBody(const GameObject& object)
{
    // An active body registered as it was switched on: an object with none registered has none.
    if (object.GetPhysicsCounts().bodies == 0) return nullptr;
    for (const auto& c : object.Components())
        if (c->GetPhysicsRole() == Component::PhysicsRole::Body && c->IsActiveAndEnabled()) return static_cast<Rigidbody*>(c.get());
    return nullptr;
}

} // namespace engine
