#pragma once
// A developer pickup: every collider that touches it and stands under a clone formation applies
// its operation to that formation (a member and a clone in the same step both count); then it
// destroys itself when so set.

#include "engine/core/Component.h"
#include "game/core/Enums.h"

namespace engine {
class Collider;
}

namespace game {

class PlayerFormationPickup : public engine::Component {
public:
    FormationOperation operation = FormationOperation::Add;
    float value = 1.0f;
    bool destroyOnPickup = true;

    // Every contact applies the operation again.
    void OnTriggerEnter(engine::Collider& other) override;
};

} // namespace game
