/*
 * Searches the entering collider's parent chain for a gun handler, so a collider on a child object
 * counts and unrelated objects are ignored.
 */
#include "game/powerups/WeaponPickup.h"

#include "engine/core/World.h"
#include "game/combat/PlayerWeaponHandler.h"

namespace game {

void WeaponPickup::OnTriggerEnter(engine::Collider& other)
{
    PlayerWeaponHandler* handler = other.gameObject().GetComponentInParent<PlayerWeaponHandler>();
    if (handler == nullptr || weaponConfig == nullptr) return;
    handler->ChangeGun(weaponConfig);
    if (destroyOnPickup) world().Destroy(gameObject());
}

} // namespace game
