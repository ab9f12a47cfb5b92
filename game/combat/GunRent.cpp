#include "game/combat/GunRent.h"

#include "engine/core/World.h"
#include "game/combat/WeaponVisualPoolManager.h"

namespace game {

void ReturnToGunPool(WeaponConfig* weapon, engine::GameObject* model)
{
    if (model == nullptr) return;
    if (WeaponVisualPoolManager* pool = WeaponVisualPoolManager::Existing()) pool->ReturnWeaponVisual(weapon, model);
}

void GunRentSlot::Deliver(int32_t requestId, engine::GameObject* model)
{
    const bool awaited = _awaitedRequestId != 0 && requestId == _awaitedRequestId && requestId == _latest;
    if (awaited && !_arrived) {
        _arrived = true;
        _answer = model;
        return;
    }
    // Nobody waits for it any more: the routine ended or a newer request took its place.
    ReturnToGunPool(nullptr, model);
}

GunRentWait::GunRentWait(engine::Component& owner, GunRentSlot& slot, WeaponConfig* weapon, int32_t requestId)
    : _owner(owner), _slot(slot), _weapon(weapon), _requestId(requestId)
{
    _slot._awaitedRequestId = requestId;
    _slot._arrived = false;
    _slot._answer.Reset();
}

GunRentWait::~GunRentWait()
{
    if (_slot._awaitedRequestId != _requestId) return;
    _slot._awaitedRequestId = 0;
    if (_slot._arrived) ReturnToGunPool(_weapon, _slot._answer.Get());
    _slot._arrived = false;
    _slot._answer.Reset();
}

void GunRentWait::Rent(engine::GameObject* parent)
{
    // The slot is a member of the owner: while the owner lives, so does the slot.
    const engine::Ref<engine::Component> owner(&_owner);
    GunRentSlot* slot = &_slot;
    WeaponVisualPoolManager::Instance(_owner.world())
        ->RentWeaponVisual(_weapon, parent, _requestId, [owner, slot](int32_t id, engine::GameObject* model) {
            if (owner)
                slot->Deliver(id, model);
            else
                ReturnToGunPool(nullptr, model);
        });
}

engine::detail::WaitAwaiter GunRentWait::Answer() const
{
    return engine::WaitUntil([this] { return Done(); });
}

bool GunRentWait::TakeCurrent(engine::GameObject*& model)
{
    model = nullptr;
    // Superseded: the destructor gives back whatever this request was delivered.
    if (_slot._awaitedRequestId != _requestId || _requestId != _slot._latest) return false;
    model = _slot._arrived ? _slot._answer.Get() : nullptr;
    _slot._arrived = false;
    _slot._answer.Reset();
    return true;
}

} // namespace game
