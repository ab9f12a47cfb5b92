#pragma once
// Developer aid: asks the squad for one gun through a member's gun handler, as a contact weapon
// pickup would, when its key goes down or its EquipWeapon is called from a button. The game places
// these only in debug builds.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/input/Input.h"
#include "game/core/Records.h"

namespace game {

class PlayerWeaponHandler;

class WeaponChangeTester : public engine::Component {
public:
    engine::Ref<PlayerWeaponHandler> weaponHandler; // the member that asks
    WeaponConfig* weaponToEquip = nullptr;         // the gun asked for; a content record
    engine::Key equipKey = engine::Key::Alpha1;    // asks when it goes down

    // Asks weaponHandler for weaponToEquip; without either, a warning and nothing else.
    void EquipWeapon();

protected:
    void Update() override;
};

} // namespace game
