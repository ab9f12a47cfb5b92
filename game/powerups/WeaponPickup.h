#pragma once
// A gun lying on the track: a squad member who walks into it hands the gun to the whole squad
// through its gun handler. Authored into scenes or templates; nothing places it.

#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "game/core/Records.h"

namespace game {

class WeaponPickup : public engine::Component {
public:
    WeaponConfig* weaponConfig = nullptr; // the gun handed over; none: the pickup does nothing
    bool destroyOnPickup = true;          // destroy the pickup once it handed the gun over

    void OnTriggerEnter(engine::Collider& other) override;
};

} // namespace game
