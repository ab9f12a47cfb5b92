#pragma once
// The gameplay scene's spawn points for wave enemies, and the way a wave asks the enemy pool for
// one. One per gameplay scene; the level runner holds it.

#include <vector>

#include "engine/assets/AssetKey.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace game {

class EnemySpawner : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> spawnPoints; // where wave enemies appear when a wave does not use its lane slot
    float spawnInterval = 2.0f;                               // seconds; read by nothing (waves bring their own interval)

    // An enemy from the pool at the pose: of `templateOverride` when its key is valid, else the
    // pool's default enemy. nullptr without a pool, or when the pool has none ready (it then
    // appears on its own once created). Valid for this frame.
    engine::GameObject* SpawnAtPosition(engine::Vector3 position, engine::Quaternion rotation,
                                        const engine::AssetKey& templateOverride = {});
    // A uniformly drawn entry of spawnPoints; nullptr when there are none (or the drawn one is destroyed).
    engine::GameObject* GetRandomSpawnPoint() const;
    bool HasSpawnPoints() const { return !spawnPoints.empty(); }
};

} // namespace game
