/*
 * Lends out projectiles per ProjectileConfig and takes them back. A kind must be preloaded first:
 * PreloadKinds loads its template, caches it, opens an idle queue and fills that over several
 * frames. GetProjectile then pops from the queue or builds one more, and ReleaseProjectile pushes
 * it back once its flight ends. The maps for templates, queues, load handles and active counts
 * share the config as key, and routines can wait while another call changes them, so entries are
 * looked up again after a wait. ReleaseUnusedCachedConfigs drops kinds that the level does not
 * require and that have nothing in flight.
 */
#include "game/combat/ProjectilePoolManager.h"

#include <algorithm>
#include <utility>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/combat/CombatNames.h"
#include "game/combat/Projectile.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelProgressionManager.h"
#include "game/core/SaturatingMath.h"

namespace game {

namespace {

// Marks a kind as being preloaded for as long as its routine lives, however the routine ends.
class PendingMark {
public:
    PendingMark(std::unordered_set<ProjectileConfig*>* pending, ProjectileConfig* config)
        : _pending(pending), _config(config)
    {
        if (_pending != nullptr) _pending->insert(_config);
    }
    ~PendingMark()
    {
        if (_pending != nullptr) _pending->erase(_config);
    }
    PendingMark(const PendingMark&) = delete;
    PendingMark& operator=(const PendingMark&) = delete;

private:
    std::unordered_set<ProjectileConfig*>* _pending;
    ProjectileConfig* _config;
};

SquadWeaponManager* FindWeaponManager(const engine::World& world)
{
    // The game root's own manager wins; the search through the whole World is the fallback.
    if (GameManager* root = GameManager::Instance())
        if (auto* found = root->gameObject().GetComponentInChildren<SquadWeaponManager>(true)) return found;
    return world.FindObjectOfType<SquadWeaponManager>();
}

LevelProgressionManager* FindProgression(const engine::World& world)
{
    if (GameManager* root = GameManager::Instance())
        if (LevelProgressionManager* progression = root->LevelProgression()) return progression;
    return world.FindObjectOfType<LevelProgressionManager>();
}

} // namespace

// ---- lifecycle ----

void ProjectilePoolManager::Awake()
{
    if (!_kept.Claim(*this)) return;
}

void ProjectilePoolManager::OnEnable()
{
    _subscriptions.Add<&ProjectilePoolManager::HandleLevelStarted>(EventManager::OnLevelStarted, this);
    _subscriptions.Add<&ProjectilePoolManager::HandleWeaponChanged>(EventManager::OnWeaponChanged, this);
    _subscriptions.Add<&ProjectilePoolManager::HandleProjectileOverrideRequested>(EventManager::OnProjectileOverrideRequested, this);
}

void ProjectilePoolManager::OnDisable()
{
    _subscriptions.Clear();
    StopRoutine(_levelPreloadRoutine);
    _levelPreloadRoutine.Reset();
}

void ProjectilePoolManager::OnDestroy()
{
    _kept.Release(*this);
    for (auto& [config, handle] : _prefabLoadHandles)
        if (handle.IsValid()) handle.Release();
    // Idle projectiles are children of this object and may already be going down with it, hence
    // the check before Destroy.
    for (auto& [config, queue] : _pools)
        while (!queue.Empty())
            if (Projectile* p = queue.PopFront().Get(); p != nullptr && !p->gameObject().IsBeingDestroyed())
                world().Destroy(p->gameObject());
    _pools.clear();
    _prefabCache.clear();
    _prefabLoadHandles.clear();
    _activeCounts.clear();
    _requiredConfigs.clear();
    _configsPendingPreload.clear();
}

// ---- hub ----

void ProjectilePoolManager::HandleLevelStarted() { RequestLevelPreload(); }

void ProjectilePoolManager::HandleWeaponChanged(WeaponConfig* weapon)
{
    if (weapon != nullptr) RequestConfigPreload(weapon->projectileConfig);
}

void ProjectilePoolManager::HandleProjectileOverrideRequested(ProjectileConfig* config) { RequestConfigPreload(config); }

// ---- handing out and taking back ----

bool ProjectilePoolManager::IsReady(ProjectileConfig* config) const
{
    // Both maps are needed: the template to build from and the queue to return to. Ready does not
    // mean filled, as PreloadKinds opens the queue before it creates anything.
    return config != nullptr && _prefabCache.contains(config) && _pools.contains(config);
}

Projectile* ProjectilePoolManager::GetProjectile(ProjectileConfig* config, engine::Vector3 position,
                                                 engine::Quaternion rotation)
{
    if (config == nullptr) {
        engine::Log::Warning("GetProjectile called with null config.");
        return nullptr;
    }
    if (!IsReady(config)) {
        // This shot is lost, but the request lets a later one succeed once the load is through.
        RequestConfigPreload(config);
        engine::Log::Warning("ProjectileConfig " + ProjectileName(config) + " requested before preload completed.");
        return nullptr;
    }
    Projectile* projectile = nullptr;
    engine::RingQueue<engine::Ref<Projectile>>& queue = _pools.find(config)->second;
    // Skips entries whose object was destroyed while it lay in the queue.
    while (projectile == nullptr && !queue.Empty()) {
        projectile = queue.PopFront().Get();
        if (projectile != nullptr && projectile->gameObject().IsBeingDestroyed()) projectile = nullptr;
    }
    // An empty queue of a ready kind grows at once rather than lose the shot.
    if (projectile == nullptr) projectile = CreateProjectileInstance(config);
    if (projectile == nullptr) return nullptr;
    projectile->transform().SetPositionAndRotation(position, rotation);
    int32_t& active = _activeCounts[config];
    active = SaturatingAdd(active, 1);
    // Still inactive: Projectile::Initialize switches it on and stores the config by which
    // ReleaseProjectile later finds the queue.
    return projectile;
}

// Expects one call per flight, which Projectile::ReturnToPool ensures with its _isActive flag; the
// queue itself is not searched for duplicates.
void ProjectilePoolManager::ReleaseProjectile(Projectile* projectile)
{
    if (projectile == nullptr) return;
    engine::GameObject& object = projectile->gameObject();
    object.SetActive(false);
    if (object.transform().Parent() != &transform()) object.transform().SetParent(&transform(), true);
    ProjectileConfig* config = projectile->Config();
    if (config == nullptr) return;
    // Floored at zero, so a release that was not counted cannot leave a debt that hides a later
    // flight from trimming.
    if (auto count = _activeCounts.find(config); count != _activeCounts.end())
        count->second = std::max(0, count->second - 1);
    if (auto queue = _pools.find(config); queue != _pools.end()) {
        queue->second.PushBack(projectile);
        return;
    }
    engine::Log::Warning("No pool found for ProjectileConfig " + ProjectileName(config) + ". Destroying projectile.");
    if (!object.IsBeingDestroyed()) world().Destroy(object);
}

Projectile* ProjectilePoolManager::CreateProjectileInstance(ProjectileConfig* config)
{
    const auto cached = _prefabCache.find(config);
    if (cached == _prefabCache.end() || !cached->second) {
        engine::Log::Error("No prefab cached for ProjectileConfig " + ProjectileName(config) + ". Ensure it is preloaded.");
        return nullptr;
    }
    engine::GameObject* object = world().System<engine::Assets>().Instantiate(cached->second, &transform());
    if (object == nullptr) return nullptr;
    // Idle copies stay inactive, so they neither fly nor hit anything while queued.
    object->SetActive(false);
    auto* projectile = object->GetComponent<Projectile>();
    if (projectile == nullptr) {
        engine::Log::Error("Projectile prefab " + cached->second.Name() + " is missing the Projectile component.");
        world().Destroy(*object);
        return nullptr;
    }
    return projectile;
}

// ---- preloading ----

void ProjectilePoolManager::AddRequired(ProjectileConfig* config)
{
    // Drops nullptrs and repeats but keeps the order: A, nullptr, B, A becomes A, B.
    if (config != nullptr && std::find(_requiredConfigs.begin(), _requiredConfigs.end(), config) == _requiredConfigs.end())
        _requiredConfigs.push_back(config);
}

void ProjectilePoolManager::RequestLevelPreload()
{
    std::vector<ProjectileConfig*> kinds;
    // The gun in hand goes first, because PreloadKinds works through the kinds in order.
    if (SquadWeaponManager* weapons = FindWeaponManager(world()))
        if (WeaponConfig* weapon = weapons->CurrentWeaponConfig()) kinds.push_back(weapon->projectileConfig);
    if (LevelProgressionManager* progression = FindProgression(world())) {
        if (const LevelConfig* level = progression->CurrentLevelConfig()) {
            for (const LevelConfig::LevelEvent& e : level->events) {
                if (e.weaponConfig != nullptr) kinds.push_back(e.weaponConfig->projectileConfig);
                kinds.push_back(e.bulletProjectileConfig);
                for (const LanePowerupEntry& entry : e.lanePowerups) {
                    if (entry.weaponConfig != nullptr) kinds.push_back(entry.weaponConfig->projectileConfig);
                    kinds.push_back(entry.bulletProjectileConfig);
                }
            }
        }
    }
    RequestLevelPreload(kinds);
}

void ProjectilePoolManager::RequestLevelPreload(std::span<ProjectileConfig* const> configs)
{
    // The list outlives the preload: it also shields these kinds from ReleaseUnusedCachedConfigs
    // until the next level request.
    _requiredConfigs.clear();
    for (ProjectileConfig* config : configs) AddRequired(config);
    // With no kind from the caller, preloadConfigs serves as the default.
    if (_requiredConfigs.empty())
        for (ProjectileConfig* config : preloadConfigs) AddRequired(config);
    // Loads already under way stay in _prefabLoadHandles, and the new routine waits for those
    // instead of starting again.
    StopRoutine(_levelPreloadRoutine);
    _levelPreloadRoutine.Reset();
    if (!IsActiveAndEnabled()) return;
    _levelPreloadRoutine = StartRoutine(PreloadKinds(_requiredConfigs, false));
}

void ProjectilePoolManager::RequestConfigPreload(ProjectileConfig* config)
{
    // A kind that the level routine is loading is not marked pending, so a second routine may
    // start for it; both then share one load handle.
    if (config == nullptr || IsReady(config) || _configsPendingPreload.contains(config) || !IsActiveAndEnabled()) return;
    StartRoutine(PreloadKinds({config}, true));
}

// The list is taken by value, so the routine keeps its own while RequestLevelPreload rewrites
// _requiredConfigs during a wait.
engine::Routine ProjectilePoolManager::PreloadKinds(std::vector<ProjectileConfig*> configs, bool markPending)
{
    const PendingMark mark(markPending ? &_configsPendingPreload : nullptr, configs.empty() ? nullptr : configs.front());
    for (ProjectileConfig* config : configs) {
        if (config == nullptr) continue;
        if (!_prefabCache.contains(config)) {
            if (!config->projectileReference.IsValid()) {
                engine::Log::Warning("ProjectilePoolManager: ProjectileConfig " + ProjectileName(config) +
                                     " has no projectile template reference; nothing to preload.");
                continue;
            }
            // One load per kind, whichever routine asked first; the others wait for the same one.
            engine::LoadHandle handle;
            if (auto recorded = _prefabLoadHandles.find(config); recorded != _prefabLoadHandles.end()) {
                handle = recorded->second;
            } else {
                handle = world().System<engine::Assets>().LoadTemplateAsync(config->projectileReference);
                // Recorded before the wait, so a routine that asks meanwhile finds it.
                _prefabLoadHandles.emplace(config, handle);
            }
            if (!handle.IsDone()) co_await engine::WaitFor(handle);

            // Several routines can wake on one load; only the one that finds its handle still
            // recorded settles it, so a failed load is reported and released exactly once.
            const auto recorded = _prefabLoadHandles.find(config);
            // No record can mean the kind was trimmed or its failure already handled; a different
            // one belongs to a newer load.
            if (recorded == _prefabLoadHandles.end() || !(recorded->second == handle) || !handle.IsValid()) continue;
            if (!handle.Succeeded()) {
                engine::Log::Error("Failed to load projectile prefab for " + ProjectileName(config) + ": " + handle.Error());
                handle.Release();
                // With the record gone, a later request starts a fresh load.
                _prefabLoadHandles.erase(recorded);
                continue;
            }
            // The handle stays recorded as long as the template is cached and is released on
            // trimming or destruction.
            _prefabCache[config] = handle.Result();
        }

        // Opening the queue makes the kind ready. An existing queue or count is left as it is,
        // since projectiles may be in flight.
        const auto queue = _pools.try_emplace(config).first;
        _activeCounts.try_emplace(config, 0);
        // Counts idle ones, not those in flight: a size of 20 with 5 idle creates 15, with 30 idle
        // none.
        const int32_t toCreate = std::max(0, initialPoolSize - SaturatingCount(queue->second.Size()));
        // At least 1, as the remainder below divides by it.
        const int32_t budget = std::max(1, preloadCreateBudgetPerFrame);
        for (int32_t i = 0; i < toCreate; ++i) {
            // A kind released while this routine waited has nothing left to fill: stop quietly.
            if (!IsReady(config)) break;
            Projectile* created = CreateProjectileInstance(config);
            // Looked up afresh, because the queue may have been erased during the frame wait
            // below.
            if (auto pool = _pools.find(config); created != nullptr && pool != _pools.end()) pool->second.PushBack(created);
            // With a budget of 4 and 10 to create, it pauses after the 4th and the 8th.
            if ((i + 1) % budget == 0) co_await engine::NextFrame();
        }
    }
}

// ---- trimming ----

int32_t ProjectilePoolManager::ReleaseUnusedCachedConfigs()
{
    // Collected first, since erasing from _prefabCache inside the loop over it would invalidate
    // the iteration.
    std::vector<ProjectileConfig*> unused;
    for (const auto& [config, prefab] : _prefabCache) {
        const auto active = _activeCounts.find(config);
        const bool inFlight = active != _activeCounts.end() && active->second > 0;
        const bool required = std::find(_requiredConfigs.begin(), _requiredConfigs.end(), config) != _requiredConfigs.end();
        if (!required && !inFlight) unused.push_back(config);
    }
    for (ProjectileConfig* config : unused) {
        if (auto queue = _pools.find(config); queue != _pools.end()) {
            while (!queue->second.Empty())
                if (Projectile* p = queue->second.PopFront().Get(); p != nullptr && !p->gameObject().IsBeingDestroyed())
                    world().Destroy(p->gameObject());
            _pools.erase(queue);
        }
        if (auto handle = _prefabLoadHandles.find(config); handle != _prefabLoadHandles.end()) {
            if (handle->second.IsValid()) handle->second.Release();
            _prefabLoadHandles.erase(handle);
        }
        // Without its template the kind is no longer ready: a preload still filling it stops, and
        // the next GetProjectile asks for a new load.
        _prefabCache.erase(config);
        _activeCounts.erase(config);
    }
    return SaturatingCount(unused.size());
}

// ---- state ----

int32_t ProjectilePoolManager::IdleCount(ProjectileConfig* config) const
{
    // May include entries whose object is already destroyed; GetProjectile discards those when it
    // pops them.
    const auto queue = _pools.find(config);
    return queue == _pools.end() ? 0 : SaturatingCount(queue->second.Size());
}

int32_t ProjectilePoolManager::ActiveCount(ProjectileConfig* config) const
{
    const auto count = _activeCounts.find(config);
    return count == _activeCounts.end() ? 0 : count->second;
}

// True while the load is still running, not just once the template is cached.
bool ProjectilePoolManager::HasLoadHandle(ProjectileConfig* config) const { return _prefabLoadHandles.contains(config); }

} // namespace game
