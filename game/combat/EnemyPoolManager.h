#pragma once
// The owner of every enemy object. One long-lived pool, kept across scene loads, that creates
// enemies from their templates through the asset loader, hands them out placed and activated
// (raising OnEnemySpawned for each), takes dead ones back for reuse, lists the living ones,
// prewarms the default enemy after each level start and destroys surplus enemies through a staged
// queue, a few per frame, when a level is left or the main menu shows.
//
// Late arrivals: a creation asked for while no enemy was free completes later, and the enemy then
// becomes active on its own. Each such request is tagged with the level it was made for; one that
// completes after that level was left (cleanup, main menu, or another level started) joins the
// pool inactive instead, uncounted, so it never shows in the next level or the menu.
//
// Left-overs: enemies staged at a cleanup stay in the scene, able to be hit, while they wait their
// turn to be destroyed. Whatever is still staged when the next level starts is removed then, and
// the death of an enemy handed out for a level that has been left counts for no level (IsLeftOver).
//
// Returned objects are valid for the current frame; hold an engine::Ref across frames.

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
#include "game/core/IEnemyPool.h"

namespace game {

class EnemyHealth;

class EnemyPoolManager : public engine::Component, public IEnemyPool {
public:
    // The live pool, or nullptr (also once its object has been destroyed).
    static EnemyPoolManager* Instance() { return _kept.Get(); }

    // The pooled enemies of one template key.
    struct PoolEntry {
        std::string Key;                                 // the template's key text
        engine::AssetKey Reference;                      // the template the entry's enemies come from
        engine::RingQueue<engine::Ref<engine::GameObject>> Inactive; // pooled, inactive, first in first out
    };

    // ---- settings ----
    engine::AssetKey enemyReference;             // the default enemy
    int32_t initialPoolSize = 10;                // default enemies a prewarm tops up to
    engine::Ref<engine::GameObject> poolParent;  // parent of every enemy; this object when unset
    int32_t prewarmBudgetPerFrame = 1;           // prewarm creations per frame; at least 1
    float prewarmStartDelaySeconds = 0.35f;      // game seconds from the frame after a level start to the prewarm
    int32_t stagedReleaseBudgetPerFrame = 2;     // staged enemies destroyed per frame; at least 1
    int32_t inactiveRetainPerType = 4;           // pooled enemies kept per template by a trim; at least 0

    // ---- spawning ----
    // An enemy of `reference` (an empty key means enemyReference) at the pose, active and counted;
    // nullptr when the pool had none free (it becomes active on its own once created) or on failure.
    engine::GameObject* GetEnemy(const engine::AssetKey& reference, engine::Vector3 position,
                                 engine::Quaternion rotation) override;
    // The default enemy at the pose, as above.
    engine::GameObject* GetEnemy(engine::Vector3 position, engine::Quaternion rotation) override;
    // Takes an enemy back, inactive, into its template's queue; nothing for nullptr or a staged enemy.
    void ReleaseEnemy(engine::GameObject* enemy);

    // ---- queries ----
    // Fills `results` with the health of every living handed-out enemy (valid this frame) and
    // returns their number; without a list: a warning and 0.
    int32_t GetActiveEnemyHealth(std::vector<EnemyHealth*>* results);
    std::size_t ActiveCount() const { return _activeEnemies.size(); }  // handed out, not returned nor staged
    std::size_t InactiveCount(const engine::AssetKey& reference) const; // in the template's queue
    std::size_t StagedCount() const { return _stagedReleaseQueue.size(); } // waiting to be destroyed
    std::size_t TrackedCount() const { return _instanceHandles.size(); }  // enemies whose creation handle is held
    std::size_t PendingCreations() const { return _pendingCreations.size(); } // creations still in flight
    // True for an enemy staged for destruction or handed out for a level that has been left or
    // replaced since; false for the current level's enemies and for objects the pool does not know.
    bool IsLeftOver(const engine::Ref<engine::GameObject>& enemy) const;

    // ---- trimming ----
    // Stages every pooled enemy beyond `retainPerType` per template (negative: inactiveRetainPerType).
    void RequestTrimInactivePool(int32_t retainPerType);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    using ObjectId = uint64_t; // an object's handle: unique for its life, never reused while it matters

    struct Origin {
        engine::Ref<engine::GameObject> object;
        std::string key;
        uint32_t level = 0; // _levelEpoch at its last activation
    };
    struct PendingCreation {
        engine::InstantiateHandle handle;
        std::string key;
        bool activate = false;
        engine::Vector3 position;
        engine::Quaternion rotation;
        uint32_t level = 0; // _levelEpoch when asked
    };

    void HandleLevelCleanupRequested();
    void HandleLevelStarted();
    void HandleMainMenuSceneShown();
    void HandleGameplaySceneShown();

    PoolEntry* GetOrCreateEntry(const engine::AssetKey& reference);
    engine::GameObject* SpawnFromReference(const engine::AssetKey& reference, engine::Vector3 position,
                                           engine::Quaternion rotation);
    engine::InstantiateHandle StartCreation(const PoolEntry& entry, bool activate, bool atPose,
                                            engine::Vector3 position, engine::Quaternion rotation);
    void HandleCreationCompleted(const engine::InstantiateHandle& handle);
    engine::GameObject* HandleCreationResult(engine::InstantiateHandle handle, const std::string& key, bool activate,
                                             engine::Vector3 position, engine::Quaternion rotation);
    void ActivateEnemy(engine::GameObject& enemy);
    engine::Transform* ParentTransform();

    void RestartPrewarm();
    void StopPrewarm();
    engine::Routine PrewarmRoutine();

    void LeaveLevel();
    void RemoveStagedNow();
    void EnqueueStagedRelease(const engine::Ref<engine::GameObject>& enemy);
    void EnsureStagedReleaseRoutine();
    engine::Routine StagedReleaseRoutine();
    void ReleaseTrackedInstance(const engine::Ref<engine::GameObject>& enemy);
    void TrimInactivePoolStaged(int32_t retain);
    void RemoveActive(ObjectId id);
    static ObjectId IdOf(const engine::Ref<engine::GameObject>& object);

    std::unordered_map<std::string, PoolEntry> _pools;
    std::unordered_map<ObjectId, Origin> _origins;
    std::unordered_map<ObjectId, engine::InstantiateHandle> _instanceHandles;
    std::vector<engine::Ref<engine::GameObject>> _activeEnemies;
    std::deque<engine::Ref<engine::GameObject>> _stagedReleaseQueue;
    std::unordered_set<ObjectId> _queuedForRelease;
    std::vector<PendingCreation> _pendingCreations;
    uint32_t _levelEpoch = 0; // advances each time a level is left or another one starts
    engine::RoutineHandle _prewarmRoutine;
    engine::RoutineHandle _stagedReleaseRoutine;
    engine::Subscriptions _subscriptions;
    static inline engine::KeptInstance<EnemyPoolManager> _kept;
};

} // namespace game
