#pragma once
// Developer aid: damages the IDamageable of its own object when its key goes down. Without one on
// the object it warns at creation and switches itself off. The game places these only in debug
// builds.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/input/Input.h"
#include "game/core/IDamageable.h"

namespace game {

class DebugDamageTester : public engine::Component {
public:
    int32_t damageAmount = 10;                   // damage of one press
    engine::Key damageKey = engine::Key::Space;  // damages when it goes down

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Ref<IDamageable> _damageable; // the one on this object, found at creation
};

} // namespace game
