#pragma once
// The one place where pickups, gates and lanes of pickups enter the gameplay scene. The level
// runner and the lanes ask it for an instance of a template at a pose; it keeps every pickup and
// lane it made until they are destroyed, and at the level's cleanup disposes of the lanes and
// destroys every pickup still standing, lane items and reusable ones included.

#include <vector>

#include "engine/assets/AssetKey.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "game/core/IPowerupSpawner.h"
#include "game/core/Records.h"

namespace game {

class PowerupLane;

class PowerupSpawner : public engine::Component, public IPowerupSpawner {
public:
    engine::AssetKey powerupLanePrefab; // the lane template; it carries a PowerupLane

    // ---- IPowerupSpawner ----
    // An instance of `prefab` at the pose, with no parent, registered; nullptr, silently, for a
    // missing or unknown template (the caller says what is missing).
    engine::GameObject* Spawn(const engine::AssetKey& prefab, engine::Vector3 position,
                              engine::Quaternion rotation) override;
    // A lane at the pose, registered and started with `entries`; nullptr after the warning
    // "PowerupSpawner is missing a lane prefab reference." without a lane template.
    engine::GameObject* SpawnLane(const LevelConfig& config, const std::vector<LanePowerupEntry>& entries,
                                  engine::Vector3 position, engine::Quaternion rotation) override;
    void ConfigurePowerup(engine::GameObject& pickup, const LevelConfig::LevelEvent& levelEvent) override;

    // The same as Spawn, returning the kind's component (nullptr when the instance has none).
    template <class T>
    T* Spawn(const engine::AssetKey& prefab, engine::Vector3 position, engine::Quaternion rotation)
    {
        engine::GameObject* instance = Spawn(prefab, position, rotation);
        return instance != nullptr ? instance->GetComponent<T>() : nullptr;
    }

    // ---- registry ----
    void RegisterPowerup(engine::GameObject* powerup);     // once; nullptr is never registered
    void RegisterLaneInstance(PowerupLane* lane);
    void NotifyPowerupDestroyed(engine::GameObject& powerup); // a lane destroyed one of its items
    void NotifyLaneDestroyed(PowerupLane& lane);
    std::size_t SpawnedPowerupCount() const;               // registered and still existing
    // Every pickup and gate registered, in creation order; some may be gone (test each Ref).
    const std::vector<engine::Ref<engine::GameObject>>& SpawnedPowerups() const { return _spawnedPowerups; }
    std::size_t ActiveLaneCount() const;
    // Every lane registered; some may be gone (test each Ref).
    const std::vector<engine::Ref<PowerupLane>>& ActiveLanes() const { return _activeLanes; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleLevelCleanupRequested();
    void HandlePowerupConsumed(engine::GameObject& powerup);
    void ClearLanes();
    void ClearPowerups();

    std::vector<engine::Ref<engine::GameObject>> _spawnedPowerups; // in creation order, each once
    std::vector<engine::Ref<PowerupLane>> _activeLanes;
    engine::Subscriptions _subscriptions;
};

} // namespace game
