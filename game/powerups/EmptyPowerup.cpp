#include "game/powerups/EmptyPowerup.h"

#include "game/powerups/PowerupSpawner.h"

namespace game {

void EmptyPowerup::ApplyConfig(int32_t overrideHitPoints)
{
    if (overrideHitPoints > 0) hitPoints = overrideHitPoints;
    ResetState();
}

void EmptyPowerup::Activate()
{
    // An obstacle has nothing that the level's end could cut short.
    if (!BeginUse(false)) return;
    AnnounceConsumed();
    if (destroyOnUse)
        RetirePickup(gameObject(), nullptr, 0.0f);
    else
        ResetState();
}

} // namespace game
