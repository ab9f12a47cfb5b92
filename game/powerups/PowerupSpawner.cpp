#include "game/powerups/PowerupSpawner.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/core/EventManager.h"
#include "game/powerups/PickupValues.h"
#include "game/powerups/PowerupLane.h"

namespace game {

namespace {

engine::GameObject* Instantiate(engine::World& world, const engine::AssetKey& prefab, engine::Vector3 position,
                                engine::Quaternion rotation)
{
    if (!prefab.IsValid()) return nullptr;
    const engine::Template found = engine::TemplateLibrary::Find(prefab);
    if (!found) return nullptr;
    return world.System<engine::Assets>().Instantiate(found, position, rotation);
}

template <class T>
bool Contains(const std::vector<engine::Ref<T>>& list, const T* item)
{
    return std::any_of(list.begin(), list.end(), [item](const engine::Ref<T>& r) { return r.Get() == item; });
}

} // namespace

void PowerupSpawner::OnEnable()
{
    _subscriptions.Add<&PowerupSpawner::HandleLevelCleanupRequested>(EventManager::OnLevelCleanupRequested, this);
    _subscriptions.Add<&PowerupSpawner::HandlePowerupConsumed>(EventManager::OnPowerupConsumed, this);
}

void PowerupSpawner::OnDisable()
{
    _subscriptions.Clear();
}

engine::GameObject* PowerupSpawner::Spawn(const engine::AssetKey& prefab, engine::Vector3 position,
                                          engine::Quaternion rotation)
{
    engine::GameObject* instance = Instantiate(world(), prefab, position, rotation);
    RegisterPowerup(instance);
    return instance;
}

engine::GameObject* PowerupSpawner::SpawnLane(const LevelConfig& config, const std::vector<LanePowerupEntry>& entries,
                                              engine::Vector3 position, engine::Quaternion rotation)
{
    if (!powerupLanePrefab.IsValid()) {
        engine::Log::Warning("PowerupSpawner is missing a lane prefab reference.");
        return nullptr;
    }
    engine::GameObject* instance = Instantiate(world(), powerupLanePrefab, position, rotation);
    PowerupLane* lane = instance != nullptr ? instance->GetComponent<PowerupLane>() : nullptr;
    if (lane == nullptr) {
        engine::Log::Warning("PowerupSpawner lane prefab " + powerupLanePrefab.key + " has no PowerupLane.");
        if (instance != nullptr) world().Destroy(*instance);
        return nullptr;
    }
    RegisterLaneInstance(lane);
    lane->Initialize(this, &config, entries);
    return instance;
}

void PowerupSpawner::ConfigurePowerup(engine::GameObject& pickup, const LevelConfig::LevelEvent& levelEvent)
{
    ApplyPickupValues(pickup, PickupValuesOf(levelEvent));
}

// ---- registry ----

void PowerupSpawner::RegisterPowerup(engine::GameObject* powerup)
{
    if (powerup == nullptr || Contains(_spawnedPowerups, powerup)) return;
    _spawnedPowerups.emplace_back(powerup);
}

void PowerupSpawner::RegisterLaneInstance(PowerupLane* lane)
{
    if (lane == nullptr || Contains(_activeLanes, lane)) return;
    _activeLanes.emplace_back(lane);
}

void PowerupSpawner::NotifyPowerupDestroyed(engine::GameObject& powerup)
{
    std::erase_if(_spawnedPowerups, [&](const engine::Ref<engine::GameObject>& r) { return r.Get() == &powerup; });
}

void PowerupSpawner::NotifyLaneDestroyed(PowerupLane& lane)
{
    std::erase_if(_activeLanes, [&](const engine::Ref<PowerupLane>& r) { return r.Get() == &lane; });
}

std::size_t PowerupSpawner::SpawnedPowerupCount() const
{
    return static_cast<std::size_t>(std::count_if(_spawnedPowerups.begin(), _spawnedPowerups.end(),
                                                  [](const engine::Ref<engine::GameObject>& r) { return r.Get() != nullptr; }));
}

std::size_t PowerupSpawner::ActiveLaneCount() const
{
    return static_cast<std::size_t>(std::count_if(_activeLanes.begin(), _activeLanes.end(),
                                                  [](const engine::Ref<PowerupLane>& r) { return r.Get() != nullptr; }));
}

void PowerupSpawner::HandlePowerupConsumed(engine::GameObject&)
{
    // A used-up pickup announces itself just before it goes, and some stay (a reusable obstacle,
    // an air strike cut short by the level's end): each stays listed until it is really gone,
    // and the ones gone since the last use are dropped now.
    std::erase_if(_spawnedPowerups, [](const engine::Ref<engine::GameObject>& r) { return !r; });
}

// ---- level cleanup ----

void PowerupSpawner::HandleLevelCleanupRequested()
{
    ClearLanes();
    ClearPowerups();
}

void PowerupSpawner::ClearLanes()
{
    const std::vector<engine::Ref<PowerupLane>> lanes = _activeLanes;
    for (const engine::Ref<PowerupLane>& entry : lanes)
        if (PowerupLane* lane = entry.Get()) lane->DisposeLane();
    _activeLanes.clear();
}

void PowerupSpawner::ClearPowerups()
{
    const std::vector<engine::Ref<engine::GameObject>> powerups = _spawnedPowerups;
    for (const engine::Ref<engine::GameObject>& entry : powerups)
        if (engine::GameObject* powerup = entry.Get()) world().Destroy(*powerup);
    _spawnedPowerups.clear();
}

} // namespace game
