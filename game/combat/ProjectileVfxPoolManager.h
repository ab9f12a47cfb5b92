#pragma once
// The pool of every muzzle and impact effect: one long-lived component, kept across scene loads.
// PlayVfx shows an effect from its template at a pose for a lifetime, optionally hanging under a
// parent (a gun's fire point); the effect hands itself back when its lifetime is over. An idle
// effect of the same template is reused at once; a miss creates one through the asset loader,
// which shows a frame or more later. When the main menu shows, each template keeps retainPerKey
// idle effects and the rest are destroyed a few per frame; playing effects are not touched.
//
// Every effect object the pool made is tracked with its creation handle until the pool destroys it
// (trim or its own destruction); one destroyed with its parent gives its handle back at once.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/assets/AssetHandle.h"
#include "engine/assets/AssetKey.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/RingQueue.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"

namespace game {

class ProjectileVfx;

class ProjectileVfxPoolManager : public engine::Component {
public:
    // The live pool, or nullptr (also once its object has been destroyed).
    static ProjectileVfxPoolManager* Instance() { return _kept.Get(); }

    // ---- settings ----
    int32_t releaseBudgetPerFrame = 2; // staged effects destroyed per frame; used as at least 1
    int32_t retainPerKey = 3;          // idle effects kept per template when the main menu shows; at least 0

    // ---- playing ----
    // Shows one effect of `reference` at the world pose for `lifetime` game seconds (0 or less: until
    // taken away), under `parent` when given (an inactive parent shows nothing; the effect goes
    // straight back to the pool). Nothing for an empty key. May show in a later frame.
    void PlayVfx(const engine::AssetKey& reference, engine::Vector3 position, engine::Quaternion rotation,
                 float lifetime, engine::GameObject* parent);

    // ---- trimming ----
    // Stages every idle effect beyond `retainPerType` per template (negative: retainPerKey).
    void RequestTrimVfxPool(int32_t retainPerType);

    // ---- state ----
    std::size_t IdleCount(const engine::AssetKey& reference) const; // in the template's queue
    std::size_t TrackedCount() const { return _trackedInstances.size(); } // made and not yet destroyed
    std::size_t PlayingCount() const;                                 // tracked, shown and not staged
    std::size_t StagedCount() const { return _stagedReleaseQueue.size(); }
    std::size_t PendingCreations() const { return _pendingCreations; } // creations still in flight

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    using ObjectId = uint64_t;
    struct Tracked {
        engine::Ref<engine::GameObject> object;
        engine::InstantiateHandle handle;
    };

    void HandleMainMenuSceneShown();

    void Activate(ProjectileVfx& effect, const std::string& key, engine::Vector3 position, engine::Quaternion rotation,
                  float lifetime, const engine::Ref<engine::GameObject>& parent);
    void Configure(ProjectileVfx& effect, const std::string& key);
    void ReturnToPool(ProjectileVfx& effect);
    engine::Routine SpawnAndPlay(engine::AssetKey reference, std::string key, engine::Vector3 position,
                                 engine::Quaternion rotation, float lifetime, engine::Ref<engine::GameObject> parent);

    void StageForRelease(const engine::Ref<engine::GameObject>& object);
    void EnsureStagedReleaseRoutine();
    engine::Routine StagedReleaseRoutine();
    void ReleaseInstance(const engine::Ref<engine::GameObject>& object);
    void TrimInactiveVfxStaged(int32_t retain);
    bool IsStaged(const engine::Ref<engine::GameObject>& object) const;
    static ObjectId IdOf(const engine::Ref<engine::GameObject>& object);

    std::unordered_map<std::string, engine::RingQueue<engine::Ref<ProjectileVfx>>> _pools;
    std::unordered_map<ObjectId, Tracked> _trackedInstances;
    std::deque<engine::Ref<engine::GameObject>> _stagedReleaseQueue;
    std::unordered_set<ObjectId> _queuedForRelease;
    engine::RoutineHandle _stagedReleaseRoutine;
    std::size_t _pendingCreations = 0;
    engine::Subscriptions _subscriptions;
    static inline engine::KeptInstance<ProjectileVfxPoolManager> _kept;
};

} // namespace game
