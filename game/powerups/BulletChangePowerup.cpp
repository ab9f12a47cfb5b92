/*
 * Hands a projectile config to the squad by event when the pickup is used. The config is held and
 * passed on as a plain pointer, so the record has to outlive the pickup and its remembered
 * template state.
 */
#include "game/powerups/BulletChangePowerup.h"

#include "engine/platform/Log.h"
#include "game/core/EventManager.h"

namespace game {

void BulletChangePowerup::ApplyConfig(ProjectileConfig* config, int32_t overrideHitPoints)
{
    if (config != nullptr) projectileConfig = config;
    if (overrideHitPoints > 0) hitPoints = overrideHitPoints;
    ResetState();
}

void BulletChangePowerup::RememberTemplateState()
{
    ShootablePickup::RememberTemplateState();
    _templateProjectileConfig = projectileConfig;
}

void BulletChangePowerup::RestoreTemplateState()
{
    projectileConfig = _templateProjectileConfig;
    ShootablePickup::RestoreTemplateState();
}

void BulletChangePowerup::Activate()
{
    if (!BeginUse()) return;
    // Without a config nothing is requested, but the pickup is still used up.
    if (projectileConfig != nullptr)
        EventManager::TriggerProjectileOverrideRequested(projectileConfig);
    else
        engine::Log::Warning("BulletChangePowerup cannot change projectile because projectileConfig is missing.");
    FinishUse();
}

} // namespace game
