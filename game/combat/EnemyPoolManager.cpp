/*
 * Runs pooled enemies through a cycle of create, activate, return and destroy. A spawn takes from
 * a template's inactive queue or starts an asynchronous creation, whose result is either activated
 * or queued. Origins and creation handles are keyed by object id and stay recorded until the enemy
 * is destroyed, since releasing the handle is what destroys it. An enemy staged for destruction
 * leaves the active list and its queue, and its id in _queuedForRelease keeps it from being handed
 * out or returned. _levelEpoch ties requests and activations to a level, so it must advance before
 * a level's enemies are staged or a new prewarm starts.
 */
#include "game/combat/EnemyPoolManager.h"

#include <algorithm>
#include <utility>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/combat/EnemyHealth.h"
#include "game/core/EventManager.h"
#include "game/core/SaturatingMath.h"

namespace game {

// Packs the handle into one key, index in the upper 32 bits and generation in the lower: index 3,
// generation 2 gives 3 * 4294967296 + 2 = 12884901890. Objects that share an index but differ in
// generation therefore get different ids.
EnemyPoolManager::ObjectId EnemyPoolManager::IdOf(const engine::Ref<engine::GameObject>& object)
{
    const engine::detail::Handle h = object.GetHandle();
    return (static_cast<ObjectId>(h.index) << 32) | h.generation;
}

// ---- lifecycle ----

void EnemyPoolManager::Awake()
{
    // When the claim fails, the rest is skipped, so this object is neither kept across loads nor
    // given a default parent.
    if (!_kept.Claim(*this)) return;
    _keptPool.Keep(*this);
    world().KeepOnLoad(gameObject());
    if (!poolParent) poolParent = &gameObject();
}

void EnemyPoolManager::OnEnable()
{
    _subscriptions.Add<&EnemyPoolManager::HandleLevelCleanupRequested>(EventManager::OnLevelCleanupRequested, this);
    _subscriptions.Add<&EnemyPoolManager::HandleLevelStarted>(EventManager::OnLevelStarted, this);
    _subscriptions.Add<&EnemyPoolManager::HandleMainMenuSceneShown>(EventManager::OnMainMenuSceneShown, this);
    _subscriptions.Add<&EnemyPoolManager::HandleGameplaySceneShown>(EventManager::OnGameplaySceneShown, this);
    // Enemies may still be staged from before a disable; the routine takes up that queue again.
    EnsureStagedReleaseRoutine();
}

// Stops the routines but leaves the queues, records and creations in flight untouched, so a later
// enable can carry on with them.
void EnemyPoolManager::OnDisable()
{
    _subscriptions.Clear();
    StopPrewarm();
    StopRoutine(_stagedReleaseRoutine);
    _stagedReleaseRoutine.Reset();
}

void EnemyPoolManager::OnDestroy()
{
    StopPrewarm();
    StopRoutine(_stagedReleaseRoutine);
    _stagedReleaseRoutine.Reset();
    // Releasing a creation still in flight makes sure it never arrives.
    std::vector<PendingCreation> pending = std::move(_pendingCreations);
    // A moved-from container has no guaranteed content, hence the explicit clear. With the member
    // emptied before the releases, a completion arriving during them finds no request to act on.
    _pendingCreations.clear();
    for (PendingCreation& p : pending)
        if (p.handle.IsValid()) p.handle.Release();
    // Every tracked enemy goes at once, without the per-frame budget.
    std::unordered_map<ObjectId, engine::InstantiateHandle> handles = std::move(_instanceHandles);
    _instanceHandles.clear();
    for (auto& [id, handle] : handles)
        if (handle.IsValid()) handle.Release();
    _pools.clear();
    _origins.clear();
    _activeEnemies.clear();
    _stagedReleaseQueue.clear();
    _queuedForRelease.clear();
    _keptPool.Release(*this);
    _kept.Release(*this);
}

// ---- hub handlers ----

void EnemyPoolManager::HandleLevelCleanupRequested()
{
    StopPrewarm();
    LeaveLevel();
}

// The order matters: staged enemies lose their origin records before the prewarm counts what is
// tracked, so they are not mistaken for usable stock.
void EnemyPoolManager::HandleLevelStarted()
{
    // Creations asked for by the level before this one are late from now on.
    ++_levelEpoch;
    // Left alone, the rest of a large staged set would march and die in the new level.
    RemoveStagedNow();
    RestartPrewarm();
}

void EnemyPoolManager::HandleMainMenuSceneShown() { LeaveLevel(); }

void EnemyPoolManager::HandleGameplaySceneShown() { RestartPrewarm(); }

// The epoch moves first, so creations still in flight no longer match it and will join the pool.
// The trim comes after the active enemies are staged and deals only with those already pooled.
void EnemyPoolManager::LeaveLevel()
{
    ++_levelEpoch;
    // Living and dead-awaiting-return alike; staging edits the list, so walk a copy.
    const std::vector<engine::Ref<engine::GameObject>> active = _activeEnemies;
    for (const engine::Ref<engine::GameObject>& enemy : active) EnqueueStagedRelease(enemy);
    TrimInactivePoolStaged(std::max(0, inactiveRetainPerType));
}

// Takes the whole queue at once, ignoring the per-frame budget. The staged routine may still be
// running; it finds the queue empty and ends.
void EnemyPoolManager::RemoveStagedNow()
{
    std::deque<engine::Ref<engine::GameObject>> staged = std::move(_stagedReleaseQueue);
    _stagedReleaseQueue.clear();
    for (const engine::Ref<engine::GameObject>& enemy : staged) {
        _queuedForRelease.erase(IdOf(enemy));
        // Inactive at once: its destruction waits for the end of the frame, its strikes must not.
        if (engine::GameObject* object = enemy.Get(); object != nullptr && !object->IsBeingDestroyed())
            object->SetActive(false);
        ReleaseTrackedInstance(enemy);
    }
}

// ---- spawning ----

engine::GameObject* EnemyPoolManager::GetEnemy(const engine::AssetKey& reference, engine::Vector3 position,
                                               engine::Quaternion rotation)
{
    return SpawnFromReference(reference.IsValid() ? reference : enemyReference, position, rotation);
}

engine::GameObject* EnemyPoolManager::GetEnemy(engine::Vector3 position, engine::Quaternion rotation)
{
    return SpawnFromReference(enemyReference, position, rotation);
}

EnemyPoolManager::PoolEntry* EnemyPoolManager::GetOrCreateEntry(const engine::AssetKey& reference)
{
    if (!reference.IsValid()) return nullptr;
    // Only the first request for a key fills the entry; later ones share it. Pointers to
    // unordered_map elements survive a rehash, so callers may hold the returned entry while other
    // templates are added.
    auto [it, inserted] = _pools.try_emplace(reference.key);
    if (inserted) {
        it->second.Key = reference.key;
        it->second.Reference = reference;
    }
    return &it->second;
}

engine::GameObject* EnemyPoolManager::SpawnFromReference(const engine::AssetKey& reference, engine::Vector3 position,
                                                         engine::Quaternion rotation)
{
    PoolEntry* entry = GetOrCreateEntry(reference);
    if (entry == nullptr) {
        engine::Log::Warning("EnemyPoolManager attempted to spawn with an invalid reference.");
        return nullptr;
    }
    while (!entry->Inactive.Empty()) {
        const engine::Ref<engine::GameObject> next = entry->Inactive.PopFront();
        engine::GameObject* enemy = next.Get();
        // Destroyed or staged entries are dropped for good here, and the search goes on to the
        // next in line.
        if (enemy == nullptr || enemy->IsBeingDestroyed() || _queuedForRelease.contains(IdOf(next))) continue;
        // The pose is set before activation because EnemyMovement reads its march direction from
        // the transform in OnEnable.
        enemy->transform().SetPositionAndRotation(position, rotation);
        ActivateEnemy(*enemy);
        return enemy;
    }
    // No cap: every miss starts another creation.
    engine::InstantiateHandle handle = StartCreation(*entry, true, true, position, rotation);
    // Still in flight: HandleCreationCompleted finishes the spawn later, at the pose stored with
    // the request. The caller gets nullptr, which here does not mean failure.
    if (!handle.IsDone()) return nullptr;
    return HandleCreationResult(handle, entry->Key, true, position, rotation);
}

engine::InstantiateHandle EnemyPoolManager::StartCreation(const PoolEntry& entry, bool activate, bool atPose,
                                                          engine::Vector3 position, engine::Quaternion rotation)
{
    engine::Assets& assets = world().System<engine::Assets>();
    engine::InstantiateHandle handle = atPose ? assets.InstantiateAsync(entry.Reference, position, rotation, ParentTransform())
                                              : assets.InstantiateAsync(entry.Reference, ParentTransform());
    if (handle.IsDone()) return handle; // completed inside the call: the caller handles it at once
    // Recorded before the handler is registered, so the handler can find the request however soon
    // it runs.
    _pendingCreations.push_back({handle, entry.Key, activate, position, rotation, _levelEpoch});
    // Every pending handle is released at this pool's destruction, so the handler never outlives it.
    handle.OnCompleted([this](const engine::InstantiateHandle& done) { HandleCreationCompleted(done); });
    return handle;
}

void EnemyPoolManager::HandleCreationCompleted(const engine::InstantiateHandle& handle)
{
    auto it = std::find_if(_pendingCreations.begin(), _pendingCreations.end(),
                           [&handle](const PendingCreation& p) { return p.handle == handle; });
    // No request is left for this handle, for instance after OnDestroy emptied the list, so there
    // is nothing to finish.
    if (it == _pendingCreations.end()) return;
    const PendingCreation request = std::move(*it);
    // Removed before the result is handled: activation raises the spawn event, and a listener that
    // asks for another enemy could grow this vector and invalidate the iterator.
    _pendingCreations.erase(it);
    // An enemy asked for by a level that has been left since joins the pool instead of that level's successor.
    const bool activate = request.activate && request.level == _levelEpoch;
    HandleCreationResult(request.handle, request.key, activate, request.position, request.rotation);
}

// The common end of each creation, whether it completed inside the call or later. The enemy is
// returned only if activated; nullptr means that it was pooled or that the creation failed.
engine::GameObject* EnemyPoolManager::HandleCreationResult(engine::InstantiateHandle handle, const std::string& key,
                                                           bool activate, engine::Vector3 position,
                                                           engine::Quaternion rotation)
{
    engine::GameObject* enemy = handle.Succeeded() ? handle.Result() : nullptr;
    if (enemy == nullptr) {
        engine::Log::Error("Failed to instantiate enemy: " + handle.Error());
        if (handle.IsValid()) handle.Release();
        return nullptr;
    }
    engine::Transform* parent = ParentTransform();
    // The parent can differ from the one passed at the request, for example when poolParent was
    // reassigned or destroyed while the creation was in flight.
    if (enemy->transform().Parent() != parent) enemy->transform().SetParent(parent, true);
    const ObjectId id = IdOf(enemy);
    _origins[id] = Origin{enemy, key};
    // Both records are made before activation, because ActivateEnemy stamps the level into the
    // origin. The handle is held for the enemy's whole life, through all its reuses.
    _instanceHandles[id] = handle;
    if (activate) {
        enemy->transform().SetPositionAndRotation(position, rotation);
        ActivateEnemy(*enemy);
        return enemy;
    }
    enemy->SetActive(false);
    if (auto pool = _pools.find(key); pool != _pools.end()) pool->second.Inactive.PushBack(engine::Ref<engine::GameObject>(enemy));
    return nullptr;
}

void EnemyPoolManager::ActivateEnemy(engine::GameObject& enemy)
{
    enemy.SetActive(true);
    const ObjectId id = IdOf(&enemy);
    // Stamped anew at each activation, so an enemy reused from an earlier level counts for the
    // current one.
    if (auto origin = _origins.find(id); origin != _origins.end()) origin->second.level = _levelEpoch;
    if (std::none_of(_activeEnemies.begin(), _activeEnemies.end(),
                     [id](const engine::Ref<engine::GameObject>& e) { return IdOf(e) == id; }))
        _activeEnemies.emplace_back(&enemy);
    // Raised last, so a listener already finds the enemy in the active list.
    EventManager::TriggerEnemySpawned();
}

// Looked up on each use, so enemies fall back to this object once the configured parent is gone.
engine::Transform* EnemyPoolManager::ParentTransform()
{
    engine::GameObject* parent = poolParent.Get();
    return parent != nullptr ? &parent->transform() : &transform();
}

void EnemyPoolManager::ReleaseEnemy(engine::GameObject* enemy)
{
    if (!engine::IsAlive(enemy)) return;
    const ObjectId id = IdOf(enemy);
    // A staged enemy already has its destruction scheduled; queueing it as well would hand out an
    // object about to disappear.
    if (_queuedForRelease.contains(id)) return;
    RemoveActive(id);
    enemy->SetActive(false);
    enemy->transform().SetParent(ParentTransform(), false);
    enemy->transform().localPosition = engine::Vector3::Zero();
    enemy->transform().localRotation = engine::Quaternion::Identity();

    auto origin = _origins.find(id);
    // An object the pool did not create, or no longer tracks, is still deactivated and moved under
    // the pool, but never enters a queue.
    if (origin == _origins.end()) return;
    auto pool = _pools.find(origin->second.key);
    if (pool == _pools.end()) {
        _origins.erase(origin); // stays inactive under the pool, outside every queue
        return;
    }
    engine::RingQueue<engine::Ref<engine::GameObject>>& queue = pool->second.Inactive;
    // A second release of the same enemy must not queue it twice: it would be handed out twice.
    for (std::size_t i = 0; i < queue.Size(); ++i)
        if (IdOf(queue.At(i)) == id) return;
    queue.PushBack(engine::Ref<engine::GameObject>(enemy));
}

void EnemyPoolManager::RemoveActive(ObjectId id)
{
    std::erase_if(_activeEnemies, [id](const engine::Ref<engine::GameObject>& e) { return IdOf(e) == id; });
}

// ---- queries ----

int32_t EnemyPoolManager::GetActiveEnemyHealth(std::vector<EnemyHealth*>* results)
{
    if (results == nullptr) {
        engine::Log::Warning("EnemyPoolManager.GetActiveEnemyHealth called with a null results list.");
        return 0;
    }
    results->clear();
    for (const engine::Ref<engine::GameObject>& entry : _activeEnemies) {
        engine::GameObject* enemy = entry.Get();
        // The active list also holds enemies that died and await their return, so with 5 listed
        // and 2 of them dead the result is 3 while ActiveCount says 5.
        if (enemy == nullptr || !enemy->ActiveInHierarchy()) continue;
        EnemyHealth* health = enemy->GetComponent<EnemyHealth>();
        if (health != nullptr && !health->IsDead()) results->push_back(health);
    }
    return SaturatingCount(results->size());
}

bool EnemyPoolManager::IsLeftOver(const engine::Ref<engine::GameObject>& enemy) const
{
    const ObjectId id = IdOf(enemy);
    if (_queuedForRelease.contains(id)) return true;
    const auto origin = _origins.find(id);
    // An enemy activated at epoch 4 becomes a left-over as soon as the epoch reaches 5, even
    // before it is staged. An unknown object has no origin and yields false.
    return origin != _origins.end() && origin->second.level != _levelEpoch;
}

// Counts queue entries as they stand, including enemies destroyed since they were pooled, which
// are dropped only by a spawn or a trim.
std::size_t EnemyPoolManager::InactiveCount(const engine::AssetKey& reference) const
{
    auto pool = _pools.find(reference.key);
    return pool == _pools.end() ? 0 : pool->second.Inactive.Size();
}

// ---- prewarm ----

void EnemyPoolManager::RestartPrewarm()
{
    // The old run is stopped first, so two prewarms never top up the pool side by side. The new
    // one counts the tracked enemies afresh.
    StopPrewarm();
    if (IsActiveAndEnabled()) _prewarmRoutine = StartRoutine(PrewarmRoutine());
}

void EnemyPoolManager::StopPrewarm()
{
    // A creation it started still completes and joins the pool.
    StopRoutine(_prewarmRoutine);
    _prewarmRoutine.Reset();
}

engine::Routine EnemyPoolManager::PrewarmRoutine()
{
    // Keeps the level's first frames free of creations.
    co_await engine::NextFrame();
    if (prewarmStartDelaySeconds > 0.0f) co_await engine::WaitForSeconds(prewarmStartDelaySeconds);

    // The entry pointer is used across the waits below. That holds because entries are removed
    // only in OnDestroy, which stops this routine first.
    PoolEntry* entry = GetOrCreateEntry(enemyReference);
    if (entry == nullptr) {
        engine::Log::Warning("EnemyPoolManager missing enemy reference; base enemies will not spawn.");
        _prewarmRoutine.Reset();
        co_return;
    }
    const std::string key = entry->Key;
    int32_t tracked = 0;
    for (const auto& [id, origin] : _origins) {
        const engine::GameObject* enemy = origin.object.Get();
        // Active and pooled enemies both count, since an active one returns to the queue later;
        // staged ones do not.
        if (origin.key == key && enemy != nullptr && !enemy->IsBeingDestroyed() && !_queuedForRelease.contains(id))
            tracked = SaturatingAdd(tracked, 1);
    }
    // With a pool size of 10 and 4 enemies tracked, 6 are created. A pool already above its size
    // gives a negative difference, which becomes 0.
    const int32_t toCreate = std::max(0, SaturatingSub(initialPoolSize, tracked));
    const int32_t budget = std::max(1, prewarmBudgetPerFrame);
    // The budget counts creations started in one frame. A creation that completes later has already
    // waited its frame (a wait never ends in the frame it began); another wait would halve the rate.
    int32_t startedThisFrame = 0;
    for (int32_t i = 0; i < toCreate; ++i) {
        // With a budget of 2 and 5 creations that each complete inside the call, the frames start
        // 2, 2 and 1.
        if (startedThisFrame == budget) {
            co_await engine::NextFrame();
            startedThisFrame = 0;
        }
        ++startedThisFrame;
        engine::InstantiateHandle handle = StartCreation(*entry, false, false, {}, {});
        if (handle.IsDone()) {
            // StartCreation registers no handler for a creation that is already done, so the
            // result is handled here, exactly once.
            HandleCreationResult(handle, key, false, {}, {});
        } else {
            co_await engine::WaitFor(handle); // its completion handler puts it in the pool
            startedThisFrame = 0;
        }
    }
    _prewarmRoutine.Reset();
}

// ---- staged release ----

void EnemyPoolManager::EnqueueStagedRelease(const engine::Ref<engine::GameObject>& enemy)
{
    if (!enemy) return;
    const ObjectId id = IdOf(enemy);
    if (_queuedForRelease.contains(id)) return;
    // Taken out of its template's queue first, so no spawn can pick it while it waits.
    if (auto origin = _origins.find(id); origin != _origins.end())
        if (auto pool = _pools.find(origin->second.key); pool != _pools.end())
            pool->second.Inactive.RemoveUnless([id](const engine::Ref<engine::GameObject>& e) { return IdOf(e) != id; });
    RemoveActive(id);
    _queuedForRelease.insert(id);
    _stagedReleaseQueue.push_back(enemy);
    EnsureStagedReleaseRoutine();
}

void EnemyPoolManager::EnsureStagedReleaseRoutine()
{
    // While disabled the enemy just stays in the queue; OnEnable calls this again.
    if (_stagedReleaseRoutine.IsRunning() || !IsActiveAndEnabled()) return;
    _stagedReleaseRoutine = StartRoutine(StagedReleaseRoutine());
}

engine::Routine EnemyPoolManager::StagedReleaseRoutine()
{
    // At least 1, since a budget of 0 would wait frame after frame without ever emptying the
    // queue. It is read once per run, so a changed setting applies from the next run.
    const int32_t budget = std::max(1, stagedReleaseBudgetPerFrame);
    while (!_stagedReleaseQueue.empty()) {
        for (int32_t n = 0; n < budget && !_stagedReleaseQueue.empty(); ++n) {
            // Copied before the pop, which destroys the queue's own element.
            const engine::Ref<engine::GameObject> enemy = _stagedReleaseQueue.front();
            _stagedReleaseQueue.pop_front();
            _queuedForRelease.erase(IdOf(enemy));
            ReleaseTrackedInstance(enemy);
        }
        co_await engine::NextFrame();
    }
    _stagedReleaseRoutine.Reset();
}

void EnemyPoolManager::ReleaseTrackedInstance(const engine::Ref<engine::GameObject>& enemy)
{
    const ObjectId id = IdOf(enemy);
    if (enemy.Raw() == nullptr) return;
    RemoveActive(id);
    _origins.erase(id);
    auto tracked = _instanceHandles.find(id);
    // The handle is gone after the first release, so a repeated call ends here and cannot release
    // it twice.
    if (tracked == _instanceHandles.end()) return;
    // Copied out because erasing the map entry destroys the stored handle.
    engine::InstantiateHandle handle = tracked->second;
    _instanceHandles.erase(tracked);
    // Releasing the creation handle destroys the enemy, or only frees the handle when it is already gone.
    if (handle.IsValid()) handle.Release();
}

void EnemyPoolManager::TrimInactivePoolStaged(int32_t retain)
{
    const std::size_t keep = static_cast<std::size_t>(std::max(0, retain));
    std::vector<engine::Ref<engine::GameObject>> surplus;
    for (auto& [key, entry] : _pools) {
        std::size_t kept = 0;
        // One pass over the original length: each entry is popped and the first `keep` usable ones
        // go to the back, which preserves their order. With 6 pooled and 4 kept, the first four
        // cycle round and the last two become surplus.
        for (std::size_t i = entry.Inactive.Size(); i > 0; --i) {
            engine::Ref<engine::GameObject> pooled = entry.Inactive.PopFront();
            const engine::GameObject* enemy = pooled.Get();
            if (enemy == nullptr || enemy->IsBeingDestroyed() || _queuedForRelease.contains(IdOf(pooled))) continue;
            if (kept < keep) {
                entry.Inactive.PushBack(std::move(pooled));
                ++kept;
            } else {
                surplus.push_back(std::move(pooled));
            }
        }
    }
    // Staged only after the walk, because EnqueueStagedRelease edits the very queues being rotated
    // above.
    for (const engine::Ref<engine::GameObject>& enemy : surplus) EnqueueStagedRelease(enemy);
}

void EnemyPoolManager::RequestTrimInactivePool(int32_t retainPerType)
{
    // With the default setting, -1 keeps 4 per template, while 0 stages every usable pooled enemy.
    // The outer max covers a negative setting.
    TrimInactivePoolStaged(std::max(0, retainPerType < 0 ? inactiveRetainPerType : retainPerType));
}

} // namespace game
