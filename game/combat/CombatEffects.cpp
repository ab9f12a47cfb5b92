/*
 * Passes requests for combat effects on to the live pool instance. Without one a request is
 * dropped, so callers need not ask IsAvailable before Play.
 */
#include "game/combat/CombatEffects.h"

#include "game/combat/ProjectileVfxPoolManager.h"

namespace game {

bool CombatEffects::IsAvailable() { return ProjectileVfxPoolManager::Instance() != nullptr; }

void CombatEffects::Play(const engine::AssetKey& effect, engine::Vector3 position, engine::Quaternion rotation,
                         float lifetime, engine::GameObject* parent)
{
    if (ProjectileVfxPoolManager* pool = ProjectileVfxPoolManager::Instance())
        pool->PlayVfx(effect, position, rotation, lifetime, parent);
}

} // namespace game
