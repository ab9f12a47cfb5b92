#pragma once
// The rent of a gun model as a soldier's equip routine waits for it. The pool may answer inside
// the rent call or frames later, and a newer request or a stopped routine may leave an answer that
// nobody waits for: such a model goes straight back to the pool. Shared by the member gun handler
// and the clone:
//
//   GunRentWait wait(*this, _rent, weapon, requestId);
//   wait.Rent(gunSlot.Get());
//   if (!wait.Done()) co_await wait.Answer();
//   engine::GameObject* model = nullptr;
//   if (!wait.TakeCurrent(model)) co_return; // superseded
//
// Main thread only.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/Records.h"

namespace game {

// Gives `model` back to the gun-model pool (for `weapon`, or the gun it was rented for when
// nullptr); nothing for nullptr or when the pool is gone.
void ReturnToGunPool(WeaponConfig* weapon, engine::GameObject* model);

// One soldier's slot for the answer of its latest rent; a member of the soldier's component.
class GunRentSlot {
public:
    // `latestRequestId`: the soldier's count of requests, a field that lives as long as the slot.
    explicit GunRentSlot(const int32_t& latestRequestId) : _latest(latestRequestId) {}
    GunRentSlot(const GunRentSlot&) = delete;
    GunRentSlot& operator=(const GunRentSlot&) = delete;

private:
    friend class GunRentWait;
    // Kept when the routine of the latest request waits for it and has no answer yet, else returned.
    void Deliver(int32_t requestId, engine::GameObject* model);

    const int32_t& _latest;
    int32_t _awaitedRequestId = 0; // 0: no routine waits
    bool _arrived = false;
    engine::Ref<engine::GameObject> _answer;
};

// Lives in the equip routine's frame: marks which rent the routine waits for, and on any end of
// the routine (done, superseded, stopped by a disable) gives back an answer it never took.
class GunRentWait {
public:
    GunRentWait(engine::Component& owner, GunRentSlot& slot, WeaponConfig* weapon, int32_t requestId);
    ~GunRentWait();
    GunRentWait(const GunRentWait&) = delete;
    GunRentWait& operator=(const GunRentWait&) = delete;

    // Asks the pool for a model under `parent`; the answer may come inside this call.
    void Rent(engine::GameObject* parent);
    // The answer came, or a newer request took this one's place.
    bool Done() const { return _slot._arrived || _requestId != _slot._latest; }
    // Resumes the routine on the first frame on which Done holds.
    engine::detail::WaitAwaiter Answer() const;
    // The delivered model (nullptr when the pool had none), now the routine's; false, with anything
    // delivered given back, when a newer request took this one's place.
    bool TakeCurrent(engine::GameObject*& model);

private:
    engine::Component& _owner;
    GunRentSlot& _slot;
    WeaponConfig* _weapon;
    int32_t _requestId;
};

} // namespace game
