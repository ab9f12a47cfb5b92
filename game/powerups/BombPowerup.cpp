/*
 * Sets off an explosion at the pickup's own position, between BeginUse and FinishUse. The radius
 * can be overridden for each placement, and the template pair brings back the authored radius and
 * effect lifetime.
 */
#include "game/powerups/BombPowerup.h"

#include "engine/platform/Log.h"
#include "game/powerups/PickupEffects.h"

namespace game {

void BombPowerup::ApplyConfig(int32_t overrideHitPoints, float overrideRadius)
{
    if (overrideHitPoints > 0) hitPoints = overrideHitPoints;
    // With a radius of 3, an override of 5 gives 5, while 0 or -1 leaves 3.
    if (overrideRadius > 0.0f) explosionRadius = overrideRadius;
    ResetState();
}

void BombPowerup::RememberTemplateState()
{
    ShootablePickup::RememberTemplateState();
    _templateExplosionRadius = explosionRadius;
    _templateDestroyEffectLifetime = destroyEffectLifetime;
}

void BombPowerup::RestoreTemplateState()
{
    explosionRadius = _templateExplosionRadius;
    destroyEffectLifetime = _templateDestroyEffectLifetime;
    ShootablePickup::RestoreTemplateState();
}

void BombPowerup::Activate()
{
    if (!BeginUse()) return;
    // A false result costs a warning, and the pickup is spent all the same.
    if (!KillEnemiesInRadius(transform().GetPosition(), explosionRadius, _enemyBuffer))
        engine::Log::Warning("BombPowerup explosion skipped because EnemyPoolManager.Instance is null.");
    FinishUse(destroyEffect.Get(), destroyEffectLifetime);
}

} // namespace game
