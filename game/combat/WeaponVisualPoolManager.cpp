/*
 * Serves gun models from per-gun queues of returned ones, and failing that queues the rent for a
 * routine that instantiates the gun's template once it is loaded. Either way the model passes
 * through Attach, which records it by address together with its gun. ReturnWeaponVisual uses that
 * record to put the model back in the right queue. Requests, loads and both sets of models live in
 * the pool until OnDestroy takes them all down.
 */
#include "game/combat/WeaponVisualPoolManager.h"

#include <algorithm>
#include <utility>

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "game/core/SaturatingMath.h"

namespace game {

namespace {

// Holds a flag up for as long as a routine lives, however it ends.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : _flag(flag) { _flag = true; }
    ~FlagScope() { _flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& _flag;
};

} // namespace

WeaponVisualPoolManager* WeaponVisualPoolManager::Instance(engine::World& world)
{
    return _kept.GetOrCreate(world, "WeaponVisualPoolManager");
}

// ---- lifecycle ----

void WeaponVisualPoolManager::Awake()
{
    // A pool that does not get the claim stops here and is not kept across scene loads.
    if (!_kept.Claim(*this)) return;
    world().KeepOnLoad(gameObject());
}

void WeaponVisualPoolManager::OnDestroy()
{
    // Stopped first, so the routine cannot resume on the queue and maps emptied below.
    StopRoutine(_rentRoutine);
    for (auto& [weapon, queue] : _pooledByWeapon)
        for (const engine::Ref<engine::GameObject>& model : queue)
            if (engine::GameObject* live = model.Get(); live != nullptr && !live->IsBeingDestroyed()) world().Destroy(*live);
    // Rented models hang under their holders, not under the pool, so they have to be destroyed one
    // by one.
    for (auto& [raw, rented] : _activeByInstance)
        if (engine::GameObject* live = rented.model.Get(); live != nullptr && !live->IsBeingDestroyed()) world().Destroy(*live);
    // Queued rents go unanswered: their requesters are being torn down or will ask again.
    _pendingRents.clear();
    // Templates are let go only after their models have been sent to destruction.
    for (auto& [weapon, handle] : _prefabHandles)
        if (handle.IsValid()) handle.Release();
    _pooledByWeapon.clear();
    _activeByInstance.clear();
    _prefabHandles.clear();
    _kept.Release(*this);
}

// ---- loads ----

engine::LoadHandle* WeaponVisualPoolManager::EnsureLoad(WeaponConfig* weapon)
{
    if (weapon == nullptr || !weapon->gunModelReference.IsValid()) return nullptr;
    // A load that failed keeps its entry too, so it is not started again.
    auto it = _prefabHandles.find(weapon);
    if (it == _prefabHandles.end())
        it = _prefabHandles.emplace(weapon, world().System<engine::Assets>().LoadTemplateAsync(weapon->gunModelReference)).first;
    // Pointers to the elements of an unordered_map survive later insertions, so this one stays
    // good until the map is cleared in OnDestroy.
    return &it->second;
}

void WeaponVisualPoolManager::PreloadWeapon(WeaponConfig* weapon) { EnsureLoad(weapon); }

bool WeaponVisualPoolManager::HasLoad(WeaponConfig* weapon) const { return _prefabHandles.contains(weapon); }

// ---- renting ----

void WeaponVisualPoolManager::RentWeaponVisual(WeaponConfig* weapon, engine::GameObject* parent, int32_t requestId,
                                               ReadyCallback onReady)
{
    if (weapon == nullptr || !weapon->gunModelReference.IsValid()) {
        if (onReady) onReady(requestId, nullptr);
        return;
    }
    EnsureLoad(weapon);
    // A returned model skips the queue: it is handed over ahead of older waiting rents and does
    // not count against the per-frame budget.
    if (engine::GameObject* model = TakePooled(weapon)) {
        Attach(*model, parent, weapon);
        if (onReady) onReady(requestId, model);
        return;
    }
    _pendingRents.push_back({weapon, parent, requestId, std::move(onReady)});
    // A living routine finds the new entry by itself, and a second one would double the budget.
    // The flag is tested instead of the handle because an onReady in the routine's first step can
    // rent again before StartRoutine has returned the handle.
    if (!_answeringRents && IsActiveAndEnabled()) _rentRoutine = StartRoutine(ProcessPendingRents());
}

engine::GameObject* WeaponVisualPoolManager::TakePooled(WeaponConfig* weapon)
{
    const auto it = _pooledByWeapon.find(weapon);
    if (it == _pooledByWeapon.end()) return nullptr;
    // Oldest first, dropping dead entries on the way: a queue of one destroyed and one live model
    // yields the live one and ends up empty.
    while (!it->second.empty()) {
        engine::GameObject* model = it->second.front().Get();
        it->second.pop_front();
        if (model != nullptr && !model->IsBeingDestroyed()) return model;
    }
    return nullptr;
}

void WeaponVisualPoolManager::Attach(engine::GameObject& model, engine::GameObject* parent, WeaponConfig* weapon)
{
    engine::Transform& t = model.transform();
    t.SetParent(parent != nullptr ? &parent->transform() : nullptr, false);
    // ReturnWeaponVisual keeps the world pose when it moves a model, so a reused one arrives with
    // arbitrary local values that must be reset.
    t.localPosition = engine::Vector3::Zero();
    t.localRotation = engine::Quaternion::Identity();
    t.localScale = engine::Vector3::One();
    model.SetActive(true);
    // Assigned, not inserted, so a stale entry left by an earlier object at this address is
    // replaced.
    _activeByInstance[&model] = {&model, weapon};
}

WeaponVisualPoolManager::CreateResult WeaponVisualPoolManager::TryCreateNewInstanceForRequest(const RentRequest& request,
                                                                                            engine::GameObject*& model)
{
    model = nullptr;
    engine::LoadHandle* load = EnsureLoad(request.weapon);
    if (load == nullptr) return CreateResult::Failed;
    if (!load->IsDone()) return CreateResult::PendingPrefab;
    // A load that is done but has no template counts as failed, not pending; otherwise its request
    // would circle in the queue for ever.
    const engine::Template prefab = load->Result();
    if (!prefab) return CreateResult::Failed;
    model = world().System<engine::Assets>().Instantiate(prefab);
    if (model == nullptr) return CreateResult::Failed;
    Attach(*model, request.parent.Get(), request.weapon);
    return CreateResult::Success;
}

engine::Routine WeaponVisualPoolManager::ProcessPendingRents()
{
    const FlagScope alive(_answeringRents);
    const int32_t budget = std::max(1, maxNewGunInstancesPerFrame);
    while (!_pendingRents.empty()) {
        // One look at each request queued when the pass began; answers may queue more for the next.
        const std::size_t toLook = _pendingRents.size();
        // With a budget of 2 and the queue A, B, C, D, where only A is still loading, A goes to
        // the back, B and C are answered and the pass ends. D and A are left for the next frame.
        int32_t answered = 0;
        for (std::size_t i = 0; i < toLook && answered < budget && !_pendingRents.empty(); ++i) {
            // Taken off the queue before the callback runs, so an onReady that rents again cannot
            // disturb the request in hand.
            RentRequest request = std::move(_pendingRents.front());
            _pendingRents.pop_front();
            engine::GameObject* model = nullptr;
            if (TryCreateNewInstanceForRequest(request, model) == CreateResult::PendingPrefab) {
                // Waiting for the template costs nothing against the budget.
                _pendingRents.push_back(std::move(request));
                continue;
            }
            // Failures count as well; their requesters get nullptr.
            ++answered;
            if (request.onReady) request.onReady(request.requestId, model);
        }
        if (_pendingRents.empty()) break;
        co_await engine::NextFrame();
    }
}

void WeaponVisualPoolManager::ReturnWeaponVisual(WeaponConfig* weapon, engine::GameObject* model)
{
    if (model == nullptr) return;
    WeaponConfig* gun = weapon;
    // The recorded gun wins over `weapon`: a model rented for one gun but returned under another
    // still goes to the first gun's queue, so no one is later handed the wrong model.
    if (const auto it = _activeByInstance.find(model); it != _activeByInstance.end()) {
        // The entry may name an earlier object that lived at the same address.
        if (it->second.model.Get() == model) gun = it->second.weapon;
        _activeByInstance.erase(it);
    }
    // A model going down with its holder is not kept.
    if (model->IsBeingDestroyed()) return;
    if (gun == nullptr) {
        world().Destroy(*model);
        return;
    }
    model->SetActive(false);
    // Under the pool's object, which is kept across scene loads, the model outlives the holder
    // that returned it.
    model->transform().SetParent(&transform(), true);
    _pooledByWeapon[gun].push_back(model);
}

// ---- state ----

int32_t WeaponVisualPoolManager::PooledCount(WeaponConfig* weapon) const
{
    const auto it = _pooledByWeapon.find(weapon);
    return it == _pooledByWeapon.end() ? 0 : SaturatingCount(it->second.size());
}

int32_t WeaponVisualPoolManager::RentedCount() const { return SaturatingCount(_activeByInstance.size()); }

int32_t WeaponVisualPoolManager::PendingRentCount() const { return SaturatingCount(_pendingRents.size()); }

} // namespace game
