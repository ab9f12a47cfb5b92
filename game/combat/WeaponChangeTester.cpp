/*
 * Polls one key each frame and, when it goes down, passes the chosen gun to the member's handler.
 */
#include "game/combat/WeaponChangeTester.h"

#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/combat/PlayerWeaponHandler.h"

namespace game {

void WeaponChangeTester::EquipWeapon()
{
    // Resolved anew at each call, since the member may be gone by then.
    PlayerWeaponHandler* handler = weaponHandler.Get();
    if (handler == nullptr || weaponToEquip == nullptr) {
        engine::Log::Warning("WeaponChangeTester missing references.");
        return;
    }
    handler->ChangeGun(weaponToEquip);
}

void WeaponChangeTester::Update()
{
    if (world().System<engine::Input>().GetKeyDown(equipKey)) EquipWeapon();
}

} // namespace game
