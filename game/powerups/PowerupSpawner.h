#pragma once
// The one place where pickups, gates and lanes of pickups enter the gameplay scene. The level
// runner and the lanes ask it for an instance of a template at a pose; it keeps every pickup and
// lane it made until they are gone, and at the level's cleanup disposes of the lanes and takes
// back every pickup still standing, lane items and reusable ones included.
//
// Pickups come from a pool keyed by template: one used up or cleaned up is hidden and kept, and
// the next Spawn of its template shows it again, put back as its template made it (see
// IReusablePickup), instead of building and destroying a hierarchy every time. Kinds that cannot
// be reused yet are destroyed and made anew as before.

#include <cstddef>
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
class PowerupSpawner;

// On each instance the pool keeps: the template it came from and the spawner that takes it back.
class PooledPickup final : public engine::Component {
public:
    engine::AssetKey prefab;
    engine::Ref<PowerupSpawner> owner;

    bool IsIdle() const { return _idle; } // hidden in the pool

private:
    friend class PowerupSpawner;
    bool _idle = false;
    int _effectsOut = 0; // its effects still showing where it was used; it waits for them
};

// The end of a used-up pickup: back to the pool of the spawner that made it, showing `effect`
// (a child, optional) where it stood for `effectLifetime` seconds; without a pool, `effect` is
// released into the world and the pickup destroyed.
void RetirePickup(engine::GameObject& pickup, engine::GameObject* effect, float effectLifetime);

class PowerupSpawner : public engine::Component, public IPowerupSpawner {
public:
    engine::AssetKey powerupLanePrefab; // the lane template; it carries a PowerupLane

    // ---- IPowerupSpawner ----
    // An instance of `prefab` at the pose, with no parent, registered: a pooled one when one of
    // that template is ready, else a new one; nullptr, silently, for a missing or unknown
    // template (the caller says what is missing).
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

    // ---- pool ----
    // Takes back a pickup it made, after its use or at the cleanup: out of the registry, its
    // tweens stopped, hidden and kept for the next Spawn of its template. `effect`, a child, is
    // shown where the pickup stood and comes back under it, hidden, after `effectLifetime`
    // seconds; until then the pickup waits. A pickup of no pool, or with an effect that stays (a
    // lifetime of 0 or less), is destroyed instead and its effect released into the world.
    void Retire(engine::GameObject& powerup, engine::GameObject* effect = nullptr, float effectLifetime = 0.0f);
    // Whether Retire would keep `powerup` for reuse.
    bool Pools(const engine::GameObject& powerup) const;
    std::size_t PooledCount() const; // hidden in the pool, ready or waiting for an effect

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;    // brings lent effects home
    void OnDestroy() override; // the pool goes with the spawner

private:
    // A pooled pickup's effect, showing where the pickup was used.
    struct LentEffect {
        engine::Ref<engine::GameObject> effect;
        engine::Ref<PooledPickup> owner;
        engine::Vector3 localPosition;
        engine::Quaternion localRotation;
        engine::Vector3 localScale;
        float secondsLeft = 0.0f;
    };

    engine::GameObject* TakeFromPool(const engine::AssetKey& prefab, engine::Vector3 position, engine::Quaternion rotation);
    void AdmitToPool(engine::GameObject& instance, const engine::AssetKey& prefab);
    void LendEffect(PooledPickup& owner, engine::GameObject& effect, float lifetime);
    void BringHome(const LentEffect& lent);
    void DropFromPool(PooledPickup& pooled);

    void HandleLevelCleanupRequested();
    void HandlePowerupConsumed(engine::GameObject& powerup);
    void ClearLanes();
    void ClearPowerups();

    std::vector<engine::Ref<engine::GameObject>> _spawnedPowerups; // in creation order, each once
    std::vector<engine::Ref<PowerupLane>> _activeLanes;
    std::vector<engine::Ref<PooledPickup>> _idlePowerups; // oldest first
    std::vector<LentEffect> _lentEffects;
    engine::Subscriptions _subscriptions;
};

} // namespace game
