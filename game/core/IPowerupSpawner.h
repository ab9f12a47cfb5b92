#pragma once
// The pickup spawner as the level runner uses it; the pickup spawner component implements it.

#include <vector>

#include "engine/assets/AssetKey.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "game/core/Records.h"

namespace game {

// Returned objects are alive for the current frame.
class IPowerupSpawner {
public:
    virtual ~IPowerupSpawner() = default;
    // An instance of `prefab` at the pose, registered with the spawner; nullptr for an absent template.
    virtual engine::GameObject* Spawn(const engine::AssetKey& prefab, engine::Vector3 position,
                                      engine::Quaternion rotation) = 0;
    // A started lane of `entries` at the pose; nullptr, after the spawner's own warning, without a lane template.
    virtual engine::GameObject* SpawnLane(const LevelConfig& config, const std::vector<LanePowerupEntry>& entries,
                                          engine::Vector3 position, engine::Quaternion rotation) = 0;
    // Hands a single pickup made by Spawn the event's values (its kind's ApplyConfig).
    virtual void ConfigurePowerup(engine::GameObject& pickup, const LevelConfig::LevelEvent& levelEvent) = 0;
};

} // namespace game
