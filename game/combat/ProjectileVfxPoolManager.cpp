/*
 * Plays pooled effects and destroys the surplus. PlayVfx takes an idle effect from its key's
 * queue, or starts SpawnAndPlay to create one; both paths end in Activate, which places the
 * effect, gives it a way back and plays it. When the effect is done, its callback leads to
 * ReturnToPool. A created object has an entry in _trackedInstances, holding its creation handle,
 * until ReleaseInstance or OnDestroy gives the handle back. Surplus effects go through a queue and
 * a matching id set, which StagedReleaseRoutine empties a few per frame.
 */
#include "game/combat/ProjectileVfxPoolManager.h"

#include <algorithm>
#include <utility>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/combat/ProjectileVfx.h"
#include "game/core/EventManager.h"

namespace game {

namespace {

// Gives a creation handle back when the routine that waits for it is stopped or gives up.
struct CreationGuard {
    engine::InstantiateHandle handle;
    // Refers to the pool's own counter, so PendingCreations follows the guard's lifetime.
    std::size_t& pending;
    // Set once the pool tracks the handle; from then on the destructor must leave it alone, since
    // releasing it would destroy the effect.
    bool adopted = false;
    CreationGuard(engine::InstantiateHandle h, std::size_t& count) : handle(std::move(h)), pending(count) { ++pending; }
    // Runs on each co_return and also when a stopped routine's frame is destroyed, so the count
    // comes down on every way out.
    ~CreationGuard()
    {
        --pending;
        if (!adopted && handle.IsValid()) handle.Release();
    }
    CreationGuard(const CreationGuard&) = delete;
    CreationGuard& operator=(const CreationGuard&) = delete;
};

// An object can still be reachable while it is being destroyed; the pool treats it as gone
// already.
bool Exists(const engine::GameObject* object) { return object != nullptr && !object->IsBeingDestroyed(); }

} // namespace

ProjectileVfxPoolManager::ObjectId ProjectileVfxPoolManager::IdOf(const engine::Ref<engine::GameObject>& object)
{
    const engine::detail::Handle h = object.GetHandle();
    // Index in the upper 32 bits, generation in the lower: index 5 with generation 2 gives
    // 21474836482. A different generation at the same index is therefore a different id.
    return (static_cast<ObjectId>(h.index) << 32) | h.generation;
}

// ---- lifecycle ----

void ProjectileVfxPoolManager::Awake()
{
    // An instance whose claim fails stops here and is not kept across scene loads.
    if (!_kept.Claim(*this)) return;
    world().KeepOnLoad(gameObject());
}

void ProjectileVfxPoolManager::OnEnable()
{
    _subscriptions.Add<&ProjectileVfxPoolManager::HandleMainMenuSceneShown>(EventManager::OnMainMenuSceneShown, this);
    // Picks up objects still staged from before a disable.
    EnsureStagedReleaseRoutine();
}

void ProjectileVfxPoolManager::OnDisable()
{
    _subscriptions.Clear();
    // Only the routine stops; the staged queue and its id set stay as they are for the next
    // OnEnable.
    StopRoutine(_stagedReleaseRoutine);
    _stagedReleaseRoutine.Reset();
}

void ProjectileVfxPoolManager::OnDestroy()
{
    _subscriptions.Clear();
    StopRoutine(_stagedReleaseRoutine);
    _stagedReleaseRoutine.Reset();
    // Effects under guns are not children of this object: each goes now, without the budget.
    std::unordered_map<ObjectId, Tracked> tracked = std::move(_trackedInstances);
    // The loop walks a local map because deactivating or destroying an effect can call back into
    // ReturnToPool. ReleaseInstance then finds no entry here, so the loop alone releases each
    // handle.
    _trackedInstances.clear();
    for (auto& [id, entry] : tracked) {
        if (engine::GameObject* object = entry.object.Get(); Exists(object)) object->SetActive(false);
        if (entry.handle.IsValid()) entry.handle.Release();
    }
    // Cleared after the loop, since an effect handed back during it can still land in a queue.
    _pools.clear();
    _stagedReleaseQueue.clear();
    _queuedForRelease.clear();
    _kept.Release(*this);
}

void ProjectileVfxPoolManager::HandleMainMenuSceneShown() { TrimInactiveVfxStaged(std::max(0, retainPerKey)); }

// ---- playing ----

void ProjectileVfxPoolManager::PlayVfx(const engine::AssetKey& reference, engine::Vector3 position,
                                       engine::Quaternion rotation, float lifetime, engine::GameObject* parent)
{
    if (!reference.IsValid()) return;
    const std::string& key = reference.key;
    if (auto pool = _pools.find(key); pool != _pools.end()) {
        engine::RingQueue<engine::Ref<ProjectileVfx>>& queue = pool->second;
        // Entries that are gone or staged are dropped for good on the way to the first usable one.
        // If none is left, the call falls through to a creation.
        while (!queue.Empty()) {
            ProjectileVfx* effect = queue.PopFront().Get();
            if (effect == nullptr || !Exists(&effect->gameObject()) || IsStaged(&effect->gameObject())) continue;
            Activate(*effect, key, position, rotation, lifetime, parent);
            return;
        }
    }
    // No cap: every miss creates another effect, and none is made ahead of need.
    StartRoutine(SpawnAndPlay(reference, key, position, rotation, lifetime, parent));
}

void ProjectileVfxPoolManager::Activate(ProjectileVfx& effect, const std::string& key, engine::Vector3 position,
                                        engine::Quaternion rotation, float lifetime,
                                        const engine::Ref<engine::GameObject>& parent)
{
    if (!Exists(&effect.gameObject())) return;
    engine::GameObject* under = parent.Get();
    // With its parent gone or going, which can happen while a creation is in flight, the effect
    // still plays at the pose, under the pool's object.
    if (under != nullptr && under->IsBeingDestroyed()) under = nullptr;
    if (under != nullptr && !under->ActiveInHierarchy()) {
        // Configured first because ReturnToPool picks the queue by the effect's key, and a newly
        // created effect has none yet.
        Configure(effect, key);
        ReturnToPool(effect);
        return;
    }
    engine::Transform& t = effect.transform();
    t.SetParent(under != nullptr ? &under->transform() : &transform(), true);
    t.SetPositionAndRotation(position, rotation);
    // The parent and callback must be in place before Play: it activates the object and, if that
    // is still inactive in the scene, hands it back at once through the callback.
    Configure(effect, key);
    effect.Play(lifetime);
}

void ProjectileVfxPoolManager::Configure(ProjectileVfx& effect, const std::string& key)
{
    // The effect may outlive this pool (under a gun): it calls back only while the pool lives.
    effect.Configure(key, [pool = engine::Ref<ProjectileVfxPoolManager>(this)](ProjectileVfx& done) {
        if (ProjectileVfxPoolManager* live = pool.Get()) live->ReturnToPool(done);
    });
}

void ProjectileVfxPoolManager::ReturnToPool(ProjectileVfx& effect)
{
    engine::GameObject& object = effect.gameObject();
    // This path is reached from the effect's OnDestroy, so the object must not go back into a
    // queue.
    if (object.IsBeingDestroyed()) {
        // Destroyed with the gun it hung under: its creation handle is all that is left.
        ReleaseInstance(&object);
        return;
    }
    if (IsStaged(&object)) return;
    // Without a key there is no queue to return to, so the object is destroyed through staging.
    if (effect.PoolKey().empty()) {
        StageForRelease(&object);
        return;
    }
    // This may run the effect's OnDisable, but Release has already cleared its waiting flag, so it
    // is not handed back twice.
    object.SetActive(false);
    // Moved off the gun so that the idle effect does not go away with it.
    object.transform().SetParent(&transform(), true);
    _pools[effect.PoolKey()].PushBack(engine::Ref<ProjectileVfx>(&effect));
}

// Key and reference are taken by value because the routine outlives the caller's arguments, and
// the parent as a Ref because it may be destroyed during the wait.
engine::Routine ProjectileVfxPoolManager::SpawnAndPlay(engine::AssetKey reference, std::string key,
                                                       engine::Vector3 position, engine::Quaternion rotation,
                                                       float lifetime, engine::Ref<engine::GameObject> parent)
{
    CreationGuard creation(world().System<engine::Assets>().InstantiateAsync(reference, position, rotation, &transform()),
                           _pendingCreations);
    if (!creation.handle.IsValid()) {
        engine::Log::Warning("Skipping VFX spawn for key " + key + " because instantiate handle is invalid before await.");
        co_return;
    }
    // A creation that is already done goes on without waiting.
    if (!creation.handle.IsDone()) co_await engine::WaitFor(creation.handle);
    if (!creation.handle.IsValid()) {
        engine::Log::Warning("Skipping VFX spawn for key " + key + " because instantiate handle became invalid after await.");
        co_return;
    }
    // The early exits leave `adopted` false, so the guard gives back a failed handle that is still
    // valid.
    if (!creation.handle.Succeeded()) {
        const std::string& error = creation.handle.Error();
        engine::Log::Error("Failed to instantiate VFX for key " + key + ": " +
                           (error.empty() ? std::string("Unknown instantiate failure.") : error));
        co_return;
    }
    engine::GameObject* object = creation.handle.Result();
    if (object == nullptr) co_return;
    creation.adopted = true;
    // Tracked before the component check: a prefab without ProjectileVfx is staged below, and
    // ReleaseInstance needs this entry to find its handle.
    _trackedInstances[IdOf(object)] = Tracked{object, creation.handle};
    ProjectileVfx* effect = object->GetComponent<ProjectileVfx>();
    if (effect == nullptr) {
        engine::Log::Error("VFX prefab " + object->name + " is missing ProjectileVfx.");
        StageForRelease(object);
        co_return;
    }
    Activate(*effect, key, position, rotation, lifetime, parent);
}

// ---- staged destruction ----

bool ProjectileVfxPoolManager::IsStaged(const engine::Ref<engine::GameObject>& object) const
{
    return _queuedForRelease.contains(IdOf(object));
}

void ProjectileVfxPoolManager::StageForRelease(const engine::Ref<engine::GameObject>& object)
{
    // A second request for the same object is ignored, so it sits in the staged queue once.
    if (!object || IsStaged(object)) return;
    // The object alone does not tell its key, so all queues are searched. Entries whose effect is
    // gone are dropped in the same pass.
    for (auto& [key, queue] : _pools)
        queue.RemoveUnless([&object](const engine::Ref<ProjectileVfx>& e) {
            const ProjectileVfx* effect = e.Get();
            return effect != nullptr && Exists(&effect->gameObject()) && &effect->gameObject() != object.Get();
        });
    // The id set mirrors the staged queue so that IsStaged needs no search; both must change
    // together.
    _queuedForRelease.insert(IdOf(object));
    _stagedReleaseQueue.push_back(object);
    EnsureStagedReleaseRoutine();
}

void ProjectileVfxPoolManager::EnsureStagedReleaseRoutine()
{
    // One routine at a time. While the component is disabled, objects just collect until OnEnable
    // calls this again.
    if (_stagedReleaseRoutine.IsRunning() || !IsActiveAndEnabled() || _stagedReleaseQueue.empty()) return;
    _stagedReleaseRoutine = StartRoutine(StagedReleaseRoutine());
}

engine::Routine ProjectileVfxPoolManager::StagedReleaseRoutine()
{
    // Read once per run, so a changed budget counts from the next run. With a budget of 2, five
    // staged objects go as 2, 2 and 1 over three frames.
    const int32_t budget = std::max(1, releaseBudgetPerFrame);
    while (!_stagedReleaseQueue.empty()) {
        for (int32_t n = 0; n < budget && !_stagedReleaseQueue.empty(); ++n) {
            const engine::Ref<engine::GameObject> object = _stagedReleaseQueue.front();
            _stagedReleaseQueue.pop_front();
            _queuedForRelease.erase(IdOf(object));
            ReleaseInstance(object);
        }
        // Objects staged during this wait are taken by the same run, as the loop checks the queue
        // again.
        co_await engine::NextFrame();
    }
    _stagedReleaseRoutine.Reset();
}

void ProjectileVfxPoolManager::ReleaseInstance(const engine::Ref<engine::GameObject>& object)
{
    if (object.Raw() == nullptr) return;
    auto tracked = _trackedInstances.find(IdOf(object));
    // No entry means the handle was already given back, so a repeated call does nothing.
    if (tracked == _trackedInstances.end()) return;
    engine::InstantiateHandle handle = tracked->second.handle;
    // Erased before the release: destroying the effect runs its OnDestroy, which can come back
    // here through ReturnToPool and must not find the handle again.
    _trackedInstances.erase(tracked);
    if (engine::GameObject* live = object.Get(); Exists(live)) live->SetActive(false);
    // Releasing the creation handle destroys the effect, or only frees the handle when it is already going.
    if (handle.IsValid()) handle.Release();
}

void ProjectileVfxPoolManager::TrimInactiveVfxStaged(int32_t retain)
{
    const std::size_t keep = static_cast<std::size_t>(std::max(0, retain));
    // Collected first and staged after the loop, because StageForRelease filters all the queues,
    // including the one being walked.
    std::vector<engine::Ref<engine::GameObject>> surplus;
    for (auto& [key, queue] : _pools) {
        std::size_t kept = 0;
        queue.RemoveUnless([&](const engine::Ref<ProjectileVfx>& pooled) {
            ProjectileVfx* effect = pooled.Get();
            // Entries that are gone or staged leave the queue without counting as kept.
            if (effect == nullptr || !Exists(&effect->gameObject()) || IsStaged(&effect->gameObject())) return false;
            // With `keep` 3, a queue of five live effects keeps three and gives up two.
            if (kept == keep) {
                surplus.emplace_back(&effect->gameObject());
                return false;
            }
            ++kept;
            return true;
        });
    }
    for (const engine::Ref<engine::GameObject>& object : surplus) StageForRelease(object);
}

void ProjectileVfxPoolManager::RequestTrimVfxPool(int32_t retainPerType)
{
    // With retainPerKey 3, a request of -1 keeps three per key, and 0 keeps none.
    TrimInactiveVfxStaged(std::max(0, retainPerType < 0 ? retainPerKey : retainPerType));
}

// ---- state ----

std::size_t ProjectileVfxPoolManager::IdleCount(const engine::AssetKey& reference) const
{
    const auto pool = _pools.find(reference.key);
    if (pool == _pools.end()) return 0;
    std::size_t idle = 0;
    // Counted one by one, since the queue may still hold effects that were destroyed.
    for (std::size_t i = 0; i < pool->second.Size(); ++i)
        if (const ProjectileVfx* effect = pool->second.At(i).Get(); effect != nullptr && Exists(&effect->gameObject()))
            ++idle;
    return idle;
}

std::size_t ProjectileVfxPoolManager::PlayingCount() const
{
    std::size_t playing = 0;
    for (const auto& [id, entry] : _trackedInstances)
        if (const engine::GameObject* object = entry.object.Get();
            Exists(object) && object->ActiveInHierarchy() && !_queuedForRelease.contains(id))
            ++playing;
    return playing;
}

} // namespace game
