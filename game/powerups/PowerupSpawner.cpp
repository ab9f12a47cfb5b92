/*
 * Builds pickups and lanes from templates, lists them while they stand and recycles the pickups
 * through a pool. Spawn looks for an idle instance first and otherwise builds one and admits it;
 * Retire unlists, hides and stores it, or destroys it when it cannot come back. An effect shown at
 * a use is lent out: detached from its pickup, timed in Update, then put back, and the pickup is
 * not handed out again before that. The lists hold Refs that turn empty when their object is gone,
 * so they are tested or purged before use.
 */
#include "game/powerups/PowerupSpawner.h"

#include <algorithm>

#include "engine/anim/Tweens.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/core/EventManager.h"
#include "game/powerups/PickupEffects.h"
#include "game/powerups/PickupValues.h"
#include "game/powerups/PowerupLane.h"
#include "game/powerups/ReusablePickup.h"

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

// Calls `visit` with every part of `object` that the pool puts back.
template <class Visit>
void ForEachReusablePart(const engine::GameObject& object, Visit&& visit)
{
    // Looks at the object's own components, not at those of its children. The interface is no
    // Component itself, hence the dynamic_cast to find the ones that implement it.
    for (const auto& component : object.Components())
        if (auto* part = dynamic_cast<IReusablePickup*>(component.get())) visit(*part);
}

} // namespace

void RetirePickup(engine::GameObject& pickup, engine::GameObject* effect, float effectLifetime)
{
    const PooledPickup* pooled = pickup.GetComponent<PooledPickup>();
    // A pickup can outlive its spawner; the owner Ref is then empty and the pickup is destroyed
    // below like one that was never pooled.
    if (PowerupSpawner* owner = pooled != nullptr ? pooled->owner.Get() : nullptr) {
        owner->Retire(pickup, effect, effectLifetime);
        return;
    }
    // Released before the destruction, since a child would go together with its pickup.
    if (effect != nullptr) ReleaseEffect(*effect, effectLifetime);
    pickup.world().Destroy(pickup);
}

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
    engine::GameObject* instance = TakeFromPool(prefab, position, rotation);
    if (instance == nullptr) {
        instance = Instantiate(world(), prefab, position, rotation);
        // Admitted before the caller gets to configure it, so the remembered values are not those
        // of one level event. A pooled instance skips this: it already has its mark and its
        // remembered values.
        if (instance != nullptr) AdmitToPool(*instance, prefab);
    }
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
        // An instance without the component could be neither started nor disposed of as a lane, so
        // it must not stay in the scene.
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
    // The search keeps each pickup listed once, so a repeated call does not raise the count or
    // change the creation order.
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
    // Counts the filled Refs instead of taking the list's size, because entries of destroyed
    // pickups stay until the next purge.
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
    // Lanes go first, so that they have stopped placing and sliding items when the pickups are
    // taken back.
    ClearLanes();
    ClearPowerups();
}

void PowerupSpawner::ClearLanes()
{
    // Walks a copy: a lane that reports through NotifyLaneDestroyed while it is being disposed
    // would otherwise erase from the list under the loop.
    const std::vector<engine::Ref<PowerupLane>> lanes = _activeLanes;
    for (const engine::Ref<PowerupLane>& entry : lanes)
        if (PowerupLane* lane = entry.Get()) lane->DisposeLane();
    _activeLanes.clear();
}

void PowerupSpawner::ClearPowerups()
{
    // Taken out first, so Retire finds nothing to unlist; the list keeps its room for the next level.
    std::vector<engine::Ref<engine::GameObject>> powerups = std::move(_spawnedPowerups);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
    _spawnedPowerups.clear();
    for (const engine::Ref<engine::GameObject>& entry : powerups)
        if (engine::GameObject* powerup = entry.Get(); powerup != nullptr && !powerup->IsBeingDestroyed()) Retire(*powerup);
    powerups.clear();
    _spawnedPowerups = std::move(powerups);
}

// ---- pool ----

void PowerupSpawner::AdmitToPool(engine::GameObject& instance, const engine::AssetKey& prefab)
{
    // Remembered first: a part may judge what it can come back to by what it remembers.
    bool parts = false, reusable = true;
    ForEachReusablePart(instance, [&](IReusablePickup& part) {
        parts = true;
        part.RememberTemplateState();
        reusable = reusable && part.CanBeReused();
    });
    // One part that refuses keeps the whole pickup out of the pool, and so does having no such
    // part at all, as nothing could then put it back. Without the PooledPickup mark, Retire
    // destroys the instance.
    if (!parts || !reusable) return;
    auto& pooled = instance.AddComponent<PooledPickup>();
    pooled.prefab = prefab;
    pooled.owner = this;
}

engine::GameObject* PowerupSpawner::TakeFromPool(const engine::AssetKey& prefab, engine::Vector3 position,
                                                 engine::Quaternion rotation)
{
    // With the empty Refs gone, the search below can dereference every entry untested.
    std::erase_if(_idlePowerups, [](const engine::Ref<PooledPickup>& r) { return !r; });
    const auto ready = std::find_if(_idlePowerups.begin(), _idlePowerups.end(), [&](const engine::Ref<PooledPickup>& r) {
        // A pickup whose effect is still out is passed over. With two idle ones of the same
        // template, the older at _effectsOut 1 and the newer at 0, the newer is taken; if both
        // wait, Spawn builds a third.
        return r->_effectsOut == 0 && r->prefab == prefab;
    });
    if (ready == _idlePowerups.end()) return nullptr;
    // Refers to the component, not to the list entry, so it stays valid after the erase.
    PooledPickup& pooled = **ready;
    _idlePowerups.erase(ready);
    pooled._idle = false;
    engine::GameObject& instance = pooled.gameObject();
    // The order matters: parts restore from the new pose (PowerupMovement turns its direction by
    // this rotation), and the object is shown only after that, so nothing of its last use is seen
    // or acts.
    instance.transform().SetPositionAndRotation(position, rotation);
    ForEachReusablePart(instance, [](IReusablePickup& part) { part.RestoreTemplateState(); });
    instance.SetActive(true);
    return &instance;
}

bool PowerupSpawner::Pools(const engine::GameObject& powerup) const
{
    const PooledPickup* pooled = powerup.GetComponent<PooledPickup>();
    if (pooled == nullptr || pooled->owner.Get() != this || pooled->_idle || powerup.IsBeingDestroyed()) return false;
    // A part can lose what it needs to come back (a reusable gate's effect, left behind for good).
    bool reusable = true;
    ForEachReusablePart(powerup, [&](const IReusablePickup& part) { reusable = reusable && part.CanBeReused(); });
    return reusable;
}

void PowerupSpawner::Retire(engine::GameObject& powerup, engine::GameObject* effect, float effectLifetime)
{
    PooledPickup* pooled = powerup.GetComponent<PooledPickup>();
    // Tested ahead of Pools, which also says no to an idle pickup: without this, a second Retire
    // would destroy an instance waiting in the pool.
    if (pooled != nullptr && pooled->_idle) return; // already back
    // An effect without an end would never come home, and the pickup would return lacking it, so
    // such a pickup is not kept.
    if (!Pools(powerup) || (effect != nullptr && effectLifetime <= 0.0f)) {
        if (effect != nullptr) ReleaseEffect(*effect, effectLifetime);
        if (!powerup.IsBeingDestroyed()) world().Destroy(powerup);
        return;
    }
    // Has to be done by hand here: the instance lives on, so its Ref stays filled and the purge in
    // HandlePowerupConsumed would not drop it.
    NotifyPowerupDestroyed(powerup);
    // A lane's slide would go on moving it, hidden or shown again elsewhere.
    world().System<engine::Tweens>().KillAllOn(powerup);
    // Before the hiding, because an effect that is still a child would vanish with its pickup.
    if (effect != nullptr) LendEffect(*pooled, *effect, effectLifetime);
    powerup.SetActive(false);
    pooled->_idle = true;
    _idlePowerups.emplace_back(pooled);
}

void PowerupSpawner::LendEffect(PooledPickup& owner, engine::GameObject& effect, float lifetime)
{
    engine::Transform& t = effect.transform();
    // The local pose is noted while the effect still sits under its pickup; BringHome writes these
    // values back.
    _lentEffects.push_back({&effect, &owner, t.localPosition, t.localRotation, t.localScale, lifetime});
    ++owner._effectsOut;
    // The zero lifetime leaves the effect without a timed end of its own, so the countdown in
    // Update decides when it leaves the scene.
    ReleaseEffect(effect, 0.0f);
}

void PowerupSpawner::Update()
{
    if (_lentEffects.empty()) return;
    const float elapsed = world().time().deltaTime;
    for (std::size_t i = 0; i < _lentEffects.size();) {
        LentEffect& lent = _lentEffects[i];
        lent.secondsLeft -= elapsed;
        // A loan ends when its time is up or its effect is gone early. With 0.5 seconds and frames
        // of 0.2, the rest goes 0.3, 0.1, -0.1, so the third frame brings it home.
        if (lent.secondsLeft > 0.0f && lent.effect) {
            ++i;
            continue;
        }
        // Copied because the erase invalidates the reference. The index stays put, as the next
        // entry moves into this place.
        const LentEffect done = lent;
        _lentEffects.erase(_lentEffects.begin() + static_cast<std::ptrdiff_t>(i));
        BringHome(done);
    }
}

void PowerupSpawner::BringHome(const LentEffect& lent)
{
    engine::GameObject* effect = lent.effect.Get();
    PooledPickup* owner = lent.owner.Get();
    // The pickup it belonged to is gone, so nothing else would remove the effect from the world.
    if (owner == nullptr) {
        if (effect != nullptr) world().Destroy(*effect);
        return;
    }
    --owner->_effectsOut;
    if (effect == nullptr || effect->IsBeingDestroyed()) {
        // Without its effect it would not play like a new one.
        DropFromPool(*owner);
        return;
    }
    effect->SetActive(false);
    engine::Transform& t = effect->transform();
    // Parent first, since the local values written next are relative to it.
    t.SetParent(&owner->transform(), false);
    t.localPosition = lent.localPosition;
    t.localRotation = lent.localRotation;
    t.localScale = lent.localScale;
}

void PowerupSpawner::DropFromPool(PooledPickup& pooled)
{
    // Unlisted before the destruction, so TakeFromPool cannot hand out an instance that is on its
    // way out.
    std::erase_if(_idlePowerups, [&](const engine::Ref<PooledPickup>& r) { return r.Get() == &pooled; });
    if (!pooled.gameObject().IsBeingDestroyed()) world().Destroy(pooled.gameObject());
}

std::size_t PowerupSpawner::PooledCount() const
{
    return static_cast<std::size_t>(std::count_if(_idlePowerups.begin(), _idlePowerups.end(),
                                                  [](const engine::Ref<PooledPickup>& r) { return r.Get() != nullptr; }));
}

void PowerupSpawner::OnDestroy()
{
    // Lent effects hang in the world, outside their pickups, and would be left behind if just the
    // pickups were destroyed.
    for (const LentEffect& lent : _lentEffects)
        if (engine::GameObject* effect = lent.effect.Get(); effect != nullptr && !effect->IsBeingDestroyed())
            world().Destroy(*effect);
    _lentEffects.clear();
    // Covers the hidden pickups alone. Those still standing are left as they are; once the spawner
    // is gone, RetirePickup finds no owner and destroys them.
    const std::vector<engine::Ref<PooledPickup>> idle = std::move(_idlePowerups);
    _idlePowerups.clear();
    for (const engine::Ref<PooledPickup>& entry : idle)
        if (PooledPickup* pooled = entry.Get(); pooled != nullptr && !pooled->gameObject().IsBeingDestroyed())
            world().Destroy(pooled->gameObject());
}

} // namespace game
