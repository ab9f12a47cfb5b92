#pragma once
// The gun models held by squad members and clones. Loads each gun's model template once for the
// life of the process, hands out returned models at once, and creates new ones a few per frame
// from a queue of rents, so a gun change for a large squad spreads its work over frames. One per
// process, kept across scene loads; it makes its own object when first asked for.

#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>

#include "engine/assets/AssetHandle.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/Records.h"

namespace game {

class WeaponVisualPoolManager : public engine::Component {
public:
    // Answer to a rent: the requester's number and the model attached to its parent, or nullptr.
    using ReadyCallback = std::function<void(int32_t requestId, engine::GameObject* model)>;

    struct RentRequest {
        WeaponConfig* weapon = nullptr;
        engine::Ref<engine::GameObject> parent;
        int32_t requestId = 0;
        ReadyCallback onReady;
    };

    enum class CreateResult { Success = 0, Failed = 1, PendingPrefab = 2 };

    // The live pool; else the first in `world`'s scenes; else a new object "WeaponVisualPoolManager"
    // in `world` (the asker's, not whichever World is current). Never nullptr.
    static WeaponVisualPoolManager* Instance(engine::World& world);
    // The live pool, or nullptr; never makes one.
    static WeaponVisualPoolManager* Existing() { return _kept.Get(); }

    // ---- authored ----
    int32_t maxNewGunInstancesPerFrame = 2; // queued rents answered per frame; at least 1

    // Starts the gun's model template load, once per gun. Nothing without a model reference.
    void PreloadWeapon(WeaponConfig* weapon);
    // A model of `weapon` attached to `parent` (zero local pose), answered through `onReady`
    // inside this call (a returned model, or none for a gun without a model) or in a later frame.
    void RentWeaponVisual(WeaponConfig* weapon, engine::GameObject* parent, int32_t requestId, ReadyCallback onReady);
    // Takes a model back, inactive, under this pool for the gun it was rented for (`weapon` when
    // unknown); a model of no gun is destroyed.
    void ReturnWeaponVisual(WeaponConfig* weapon, engine::GameObject* model);

    // ---- state ----
    int32_t PooledCount(WeaponConfig* weapon) const;   // returned models waiting, destroyed ones included
    int32_t RentedCount() const;                       // models handed out and not returned
    int32_t PendingRentCount() const;                  // rents waiting for a new model
    bool HasLoad(WeaponConfig* weapon) const;          // a template load of the gun was started

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct Rented {
        engine::Ref<engine::GameObject> model;
        WeaponConfig* weapon = nullptr;
    };

    // The gun's load, started when missing; nullptr when it cannot be started.
    engine::LoadHandle* EnsureLoad(WeaponConfig* weapon);
    engine::GameObject* TakePooled(WeaponConfig* weapon);
    void Attach(engine::GameObject& model, engine::GameObject* parent, WeaponConfig* weapon);
    CreateResult TryCreateNewInstanceForRequest(const RentRequest& request, engine::GameObject*& model);
    engine::Routine ProcessPendingRents();

    std::unordered_map<WeaponConfig*, std::deque<engine::Ref<engine::GameObject>>> _pooledByWeapon;
    std::unordered_map<const engine::GameObject*, Rented> _activeByInstance;
    std::unordered_map<WeaponConfig*, engine::LoadHandle> _prefabHandles; // released at destruction
    std::deque<RentRequest> _pendingRents;
    engine::RoutineHandle _rentRoutine;
    bool _answeringRents = false; // the answer routine lives (also during its first step)
    static inline engine::KeptInstance<WeaponVisualPoolManager> _kept;
};

} // namespace game
