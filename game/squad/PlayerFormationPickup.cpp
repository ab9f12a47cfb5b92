/*
 * Searches from the touching collider up through its parents for a formation and passes it the
 * authored operation before any destruction; other contacts do nothing.
 */
#include "game/squad/PlayerFormationPickup.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/squad/PlayerFormationManager.h"

namespace game {

void PlayerFormationPickup::OnTriggerEnter(engine::Collider& other)
{
    PlayerFormationManager* formation = other.gameObject().GetComponentInParent<PlayerFormationManager>();
    if (formation == nullptr) return;
    formation->ApplyOperation(operation, value);
    if (destroyOnPickup) world().Destroy(gameObject());
}

} // namespace game
