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

Rigidbody* FindActiveBody(const GameObject& object)
{
    for (const auto& c : object.Components())
        if (auto* body = dynamic_cast<Rigidbody*>(c.get()); body && body->IsActiveAndEnabled()) return body;
    return nullptr;
}

} // namespace engine
