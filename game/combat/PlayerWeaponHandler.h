#pragma once
// A squad member's gun: holds a model of the squad's current gun in the member's hand (rented
// from the gun-model pool, swapped on every OnWeaponChanged), keeps the model's fire point,
// switches the member's animation set to the gun's, and fires the member's volley on every
// OnWeaponFired. A dead member keeps its gun in hand and stops firing until the next level start.

#include <cstdint>
#include <memory>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "game/combat/GunRent.h"
#include "game/core/Records.h"
#include "game/squad/IWeaponHandler.h"

namespace engine {
class Animator;
}

namespace game {

class Player;
class PlayerAnimationController;

class PlayerWeaponHandler : public engine::Component, public IWeaponHandler {
public:
    // ---- authored and wired ----
    engine::Ref<engine::GameObject> gunSlot;                      // the hand point the model is placed under
    engine::Ref<Player> ownerPlayer;                              // set through SetOwner
    engine::Ref<PlayerAnimationController> animController;        // set through Configure
    engine::Ref<engine::Animator> animator;                       // set through Configure

    // Wiring by the member at its creation.
    void Configure(PlayerAnimationController* controller, engine::Animator* memberAnimator) override;
    void SetOwner(Player* owner) override;
    // Asks the squad for a gun change (OnWeaponChangeRequested); the member re-equips when the
    // change is announced. Warns for nullptr.
    void ChangeGun(WeaponConfig* weapon);

    // ---- state ----
    WeaponConfig* CurrentWeaponConfig() const { return _currentWeaponConfig; } // equipping or held
    engine::GameObject* CurrentGunInstance() const { return _currentGunInstance.Get(); }
    engine::GameObject* CurrentFirePoint() const { return _currentFirePoint.Get(); } // nullptr while not equipped
    bool CanFire() const { return _canFire; }
    bool IsEquipping() const { return _equipRoutine.IsRunning(); }
    int32_t EquipRequestId() const { return _equipRequestId; }

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    class EquipWait; // lives in the equip routine's frame

    void HandleWeaponChanged(WeaponConfig* weapon);
    void HandleWeaponFired(WeaponConfig* weapon);
    void HandlePlayerDied(engine::Ref<Player> player);
    void HandleLevelStarted();

    void ApplyWeaponVisual(WeaponConfig* weapon);
    engine::Routine EquipRoutine(WeaponConfig* weapon, int32_t requestId);
    void ReturnCurrentModel();
    void ApplyAnimationSet(const WeaponConfig& weapon);

    WeaponConfig* _currentWeaponConfig = nullptr;
    engine::Ref<engine::GameObject> _currentGunInstance;
    engine::Ref<engine::GameObject> _currentFirePoint;
    std::shared_ptr<const engine::RuntimeAnimatorController> _baseAnimatorController;
    bool _canFire = true;
    engine::RoutineHandle _equipRoutine;
    int32_t _equipRequestId = 0;
    GunRentSlot _rent{_equipRequestId}; // the answer the running equip routine waits for
    engine::Subscriptions _subscriptions;
};

} // namespace game
