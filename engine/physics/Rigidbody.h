#pragma once
// A physics body: moves its object by velocity and gravity at each physics step, and makes the
// colliders on its object and its children able to report trigger contacts.

#include "engine/core/GameObject.h"

#include <cstdint>

namespace engine {

class PhysicsWorld;

class Rigidbody : public Component {
public:
    Rigidbody() : Component(PhysicsRole::Body) {}
    ~Rigidbody() override;

    // ---- settings ----
    Vector3 velocity;         // world units per second; moves a non-kinematic body each physics step
    bool useGravity = true;   // a non-kinematic body gains PhysicsWorld::gravity each step
    bool isKinematic = false; // moved only by MovePosition or its transform; velocity and gravity are ignored

    // Places the body at `position` (world) at the next physics step that advances time;
    // a later call before that step replaces the target.
    void MovePosition(Vector3 position);
    bool HasPendingMove() const { return _hasMoveTarget; }

    // A body never listens to contacts: its handlers are Component's own, so the physics world
    // passes it by after its first notice, and a subclass cannot make it listen.
    void OnTriggerEnter(Collider& other) final { Component::OnTriggerEnter(other); }
    void OnTriggerExit(Collider& other) final { Component::OnTriggerExit(other); }

protected:
    // Registration with the physics world; a subclass cannot replace it.
    void OnEnable() final;
    void OnDisable() final;
    void OnTransformParentChanged() final; // it may have joined another body's tree

private:
    friend class PhysicsWorld;
    // What every step reads comes first, next to the settings above, so that a body's step
    // touches as few cache lines as it can.
    bool _movesInGather = false;    // moved by the gather of its object's first collider, not before
    bool _hasMoveTarget = false;
    std::uint32_t _movedAtStep = 0; // the physics world's step that last moved it in the gather
    std::uint32_t _slot = 0;        // index in the physics world's body list while registered
    PhysicsWorld* _physics = nullptr; // set while registered
    Vector3 _moveTarget;
};

// The active, enabled body on `object` itself (not its parents), or nullptr.
Rigidbody* FindActiveBody(const GameObject& object);

} // namespace engine
