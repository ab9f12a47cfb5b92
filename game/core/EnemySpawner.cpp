/*
 * Forwards spawn requests to the enemy pool, which is looked up on each call, and draws random
 * spawn points from the scene's list.
 */
#include "game/core/EnemySpawner.h"

#include "engine/platform/Random.h"
#include "game/core/IEnemyPool.h"
#include "game/core/SaturatingMath.h"

namespace game {

engine::GameObject* EnemySpawner::SpawnAtPosition(engine::Vector3 position, engine::Quaternion rotation,
                                                  const engine::AssetKey& templateOverride)
{
    IEnemyPool* pool = IEnemyPool::Instance();
    if (pool == nullptr) return nullptr;
    if (templateOverride.IsValid()) return pool->GetEnemy(templateOverride, position, rotation);
    return pool->GetEnemy(position, rotation);
}

engine::GameObject* EnemySpawner::GetRandomSpawnPoint() const
{
    if (spawnPoints.empty()) return nullptr;
    // The result indexes the list directly, so the upper bound must be exclusive: three points
    // give 0, 1 or 2.
    const int32_t index = engine::Random::Range(0, SaturatingCount(spawnPoints.size()));
    return spawnPoints[static_cast<std::size_t>(index)].Get();
}

} // namespace game
