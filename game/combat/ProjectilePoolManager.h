#pragma once
// Owns every projectile of the gameplay scene: one queue of idle projectiles per bullet kind, each
// kind's template loaded asynchronously once and its handle released by this pool, and a preload at
// each level start of every kind the level can fire, so volleys take projectiles at once. Every
// projectile is a child of this pool's object. One per gameplay scene (static Instance).

#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/assets/AssetHandle.h"
#include "engine/core/Component.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Ref.h"
#include "engine/core/RingQueue.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "game/core/Records.h"

namespace game {

class Projectile;

class ProjectilePoolManager : public engine::Component {
public:
    // The live pool, or nullptr.
    static ProjectilePoolManager* Instance() { return _kept.Get(); }

    // ---- authored ----
    std::vector<ProjectileConfig*> preloadConfigs; // kinds preloaded when a level and its weapon name none
    int32_t initialPoolSize = 16;                  // idle projectiles a preload keeps ready per kind
    int32_t preloadCreateBudgetPerFrame = 4;       // creations before a preload waits a frame; at least 1

    // An idle projectile at the pose, counted as handed out, still inactive (call Initialize), or
    // nullptr: no config, or the kind is not ready yet (a preload of it is started; the shot is lost).
    Projectile* GetProjectile(ProjectileConfig* config, engine::Vector3 position, engine::Quaternion rotation);
    // Takes a projectile back, deactivated, into its kind's queue.
    void ReleaseProjectile(Projectile* projectile);
    // Replaces the required kinds (`preloadConfigs` when none is given) and restarts the level preload.
    void RequestLevelPreload(std::span<ProjectileConfig* const> configs);
    // As at a level start: the current weapon's bullet and every bullet the current level names.
    void RequestLevelPreload();
    // Preloads one kind unless it is ready or already being preloaded.
    void RequestConfigPreload(ProjectileConfig* config);
    // Forgets every cached kind that is neither required nor in flight: its idle projectiles are
    // destroyed and its load released. Returns the number of kinds released.
    int32_t ReleaseUnusedCachedConfigs();

    // ---- state ----
    bool IsReady(ProjectileConfig* config) const;            // template cached and queue made
    int32_t IdleCount(ProjectileConfig* config) const;       // projectiles waiting in the kind's queue
    int32_t ActiveCount(ProjectileConfig* config) const;     // handed out and not yet back
    bool HasLoadHandle(ProjectileConfig* config) const;      // a template load of the kind is recorded
    bool IsLevelPreloadRunning() const { return _levelPreloadRoutine.IsRunning(); }
    const std::vector<ProjectileConfig*>& RequiredConfigs() const { return _requiredConfigs; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void HandleLevelStarted();
    void HandleWeaponChanged(WeaponConfig* weapon);
    void HandleProjectileOverrideRequested(ProjectileConfig* config);

    // Preloads the kinds one after another: template (one load per kind), queue, then the idle
    // projectiles a few per frame. `markPending`: a single-kind preload, marked while it runs.
    engine::Routine PreloadKinds(std::vector<ProjectileConfig*> configs, bool markPending);
    Projectile* CreateProjectileInstance(ProjectileConfig* config);
    void AddRequired(ProjectileConfig* config);

    std::unordered_map<ProjectileConfig*, engine::RingQueue<engine::Ref<Projectile>>> _pools;
    std::unordered_map<ProjectileConfig*, engine::Template> _prefabCache;
    std::unordered_map<ProjectileConfig*, engine::LoadHandle> _prefabLoadHandles; // each released once, by this pool
    std::unordered_map<ProjectileConfig*, int32_t> _activeCounts;
    std::vector<ProjectileConfig*> _requiredConfigs; // a set, in the order added
    std::unordered_set<ProjectileConfig*> _configsPendingPreload;
    engine::RoutineHandle _levelPreloadRoutine;
    engine::Subscriptions _subscriptions;
    static inline engine::KeptInstance<ProjectilePoolManager> _kept;
};

} // namespace game
