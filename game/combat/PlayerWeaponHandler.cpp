/*
 * Turns squad-wide weapon notices into one member's gun. A change notice gives the held model
 * back, raises the request number and starts a routine that waits for a rented model, then sets
 * the fire point and the animation set and allows firing. The request number ties these together:
 * a routine that wakes to a different number leaves the member's state alone. A volley needs both
 * a live fire point and _canFire, and disabling or destroying the member stops the routine and
 * returns its model.
 */
#include "game/combat/PlayerWeaponHandler.h"

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/combat/CombatNames.h"
#include "game/combat/GunAnimationSets.h"
#include "game/combat/GunRent.h"
#include "game/combat/GunVisual.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/combat/WeaponFireUtility.h"
#include "game/combat/WeaponVisualPoolManager.h"
#include "game/core/EventManager.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerAnimationController.h"

namespace game {

// Clears the equip routine's handle at any end of the routine.
class PlayerWeaponHandler::EquipWait {
public:
    explicit EquipWait(PlayerWeaponHandler& handler) : _handler(handler) {}
    ~EquipWait() { _handler._equipRoutine.Reset(); }
    EquipWait(const EquipWait&) = delete;
    EquipWait& operator=(const EquipWait&) = delete;

private:
    PlayerWeaponHandler& _handler;
};

// ---- wiring ----

void PlayerWeaponHandler::Configure(PlayerAnimationController* controller, engine::Animator* memberAnimator)
{
    animController = controller;
    animator = memberAnimator;
    // Taken here too, before any equip can swap it.
    if (memberAnimator != nullptr && !_baseAnimatorController)
        _baseAnimatorController = memberAnimator->runtimeAnimatorController();
}

void PlayerWeaponHandler::SetOwner(Player* owner) { ownerPlayer = owner; }

void PlayerWeaponHandler::ChangeGun(WeaponConfig* weapon)
{
    if (weapon == nullptr) {
        engine::Log::Warning("PlayerWeaponHandler.ChangeGun called with null weapon.");
        return;
    }
    EventManager::TriggerWeaponChangeRequested(weapon);
}

// ---- lifecycle ----

void PlayerWeaponHandler::Start()
{
    // Covers an animator that was set without Configure; a base already taken is kept.
    if (!_baseAnimatorController)
        if (engine::Animator* a = animator.Get()) _baseAnimatorController = a->runtimeAnimatorController();
}

void PlayerWeaponHandler::OnEnable()
{
    _subscriptions.Add<&PlayerWeaponHandler::HandleWeaponChanged>(EventManager::OnWeaponChanged, this);
    _subscriptions.Add<&PlayerWeaponHandler::HandleWeaponFired>(EventManager::OnWeaponFired, this);
    _subscriptions.Add<&PlayerWeaponHandler::HandlePlayerDied>(EventManager::OnPlayerDied, this);
    _subscriptions.Add<&PlayerWeaponHandler::HandleLevelStarted>(EventManager::OnLevelStarted, this);
    // Catches up with the squad's gun: OnDisable gave the model back, and a change announced while
    // disabled was not heard.
    if (SquadWeaponManager* weapons = SquadWeaponManager::Instance())
        if (WeaponConfig* current = weapons->CurrentWeaponConfig()) ApplyWeaponVisual(current);
}

void PlayerWeaponHandler::OnDisable()
{
    _subscriptions.Clear();
    // Stopping also ends the GunRentWait in the routine, so an answer that comes later finds
    // nobody waiting and goes back to the pool.
    StopRoutine(_equipRoutine);
    _equipRoutine.Reset();
    ReturnCurrentModel();
}

void PlayerWeaponHandler::OnDestroy()
{
    StopRoutine(_equipRoutine);
    _equipRoutine.Reset();
    ReturnCurrentModel();
}

void PlayerWeaponHandler::ReturnCurrentModel()
{
    ReturnToGunPool(_currentWeaponConfig, _currentGunInstance.Get());
    _currentGunInstance.Reset();
    _currentFirePoint.Reset();
}

// ---- hub ----

void PlayerWeaponHandler::HandleWeaponChanged(WeaponConfig* weapon)
{
    // A member the respawn has just released still hears the level start's gun reset before it is
    // gone at the end of the frame: it has no hand left to arm.
    if (gameObject().IsBeingDestroyed()) return;
    ApplyWeaponVisual(weapon);
}

void PlayerWeaponHandler::HandleWeaponFired(WeaponConfig* weapon)
{
    engine::GameObject* firePoint = _currentFirePoint.Get();
    if (weapon == nullptr || firePoint == nullptr || !_canFire) return;
    // The notice's record, not the one held: a gun without a model still fires its own bullets.
    WeaponFireUtility::SpawnShot(weapon, firePoint);
    if (PlayerAnimationController* controller = animController.Get()) controller->PlayFire();
}

void PlayerWeaponHandler::HandlePlayerDied(engine::Ref<Player> player)
{
    if (!ownerPlayer || player.Get() != ownerPlayer.Get()) return;
    _canFire = false;
    // _canFire alone would not last: an equip that finishes after the death sets it to true again.
    _subscriptions.Remove<&PlayerWeaponHandler::HandleWeaponFired>(EventManager::OnWeaponFired, this);
}

void PlayerWeaponHandler::HandleLevelStarted()
{
    // Can arrive in the middle of an equip; the empty fire point still holds back shots until the
    // model is there.
    _canFire = true;
    // Exactly one volley handler, moved to the end of the list: it sets this member's turn in a frame.
    _subscriptions.Remove<&PlayerWeaponHandler::HandleWeaponFired>(EventManager::OnWeaponFired, this);
    _subscriptions.Add<&PlayerWeaponHandler::HandleWeaponFired>(EventManager::OnWeaponFired, this);
}

// ---- equipping ----

void PlayerWeaponHandler::ApplyWeaponVisual(WeaponConfig* weapon)
{
    if (weapon == nullptr) return;
    // Leaves the old model, fire point and config in place, so HandleWeaponFired can still shoot
    // this gun's bullets from the old muzzle.
    if (!weapon->gunModelReference.IsValid()) {
        engine::Log::Warning("WeaponConfig " + WeaponName(weapon) + " is missing gunModelReference.");
        return;
    }
    // Outdates a waiting rent through the slot's reference to this field: with request 4 waiting,
    // 5 here makes its Done true and its TakeCurrent false.
    ++_equipRequestId;
    // Must come before the next line, since the model goes back under the gun it was rented for.
    ReturnCurrentModel();
    _currentWeaponConfig = weapon;
    if (!gunSlot) {
        engine::Log::Warning("PlayerWeaponHandler is missing gunSlot reference.");
        return;
    }
    // The old wait has to end before the new one is built: its destructor returns a model that
    // arrived but was not taken, while the new constructor just empties the slot.
    StopRoutine(_equipRoutine);
    WeaponVisualPoolManager::Instance(world())->PreloadWeapon(weapon);
    _equipRoutine = StartRoutine(EquipRoutine(weapon, _equipRequestId));
}

engine::Routine PlayerWeaponHandler::EquipRoutine(WeaponConfig* weapon, int32_t requestId)
{
    const EquipWait clearsHandle(*this);
    GunRentWait wait(*this, _rent, weapon, requestId);
    _canFire = false;
    wait.Rent(gunSlot.Get());
    if (!wait.Done()) co_await wait.Answer();
    engine::GameObject* model = nullptr;
    if (!wait.TakeCurrent(model)) co_return;
    _currentGunInstance = model;
    if (model == nullptr) {
        engine::Log::Error("Failed to rent gun model for " + WeaponName(weapon) + ".");
        co_return;
    }
    const GunVisual* gun = model->GetComponent<GunVisual>();
    if (gun == nullptr || gun->FirePoint() == nullptr) {
        engine::Log::Warning("Gun prefab " + WeaponName(weapon) + " is missing GunVisual or firePoint.");
        ReturnToGunPool(weapon, model);
        // Reset after the return, or ReturnCurrentModel would later hand the same model back
        // twice.
        _currentGunInstance.Reset();
        co_return;
    }
    _currentFirePoint = gun->FirePoint();
    if (PlayerAnimationController* controller = animController.Get())
        controller->SetWeapon(static_cast<int>(weapon->weaponType));
    ApplyAnimationSet(*weapon);
    _canFire = true;
}

void PlayerWeaponHandler::ApplyAnimationSet(const WeaponConfig& weapon)
{
    engine::Animator* a = animator.Get();
    if (a == nullptr) return;
    std::shared_ptr<const engine::RuntimeAnimatorController> set;
    if (weapon.animatorOverride.IsValid()) set = GunAnimationSets::Find(weapon.animatorOverride);
    // A gun with no override, or with an id nobody registered, gets the member's base set back,
    // which also undoes the previous gun's set.
    a->SetRuntimeAnimatorController(set ? set : _baseAnimatorController);
}

} // namespace game
