#pragma once
// A clone soldier of the formation: keeps a model of the squad's gun in its gun slot (rented from
// the gun-model pool, swapped on every weapon request, returned when the clone leaves), switches
// its animation set and weapon type at once on each request, and fires a volley from its own gun
// on every OnWeaponFired. A clone is no squad member: enemies never target it and it raises no
// member events. Only the latest weapon request may attach a model.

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
#include "game/squad/ICloneSoldier.h"

namespace engine {
class Animator;
}

namespace game {

class GunVisual;
class PlayerAnimationController;

class ClonePlayer : public engine::Component, public ICloneSoldier {
public:
    // ---- authored ----
    engine::Ref<engine::Animator> animator;                // the clone's figure
    engine::Ref<PlayerAnimationController> animController; // drives it; has no owner member
    engine::Ref<engine::GameObject> gunSlot;               // where the gun model is attached

    // Equips `config` (nullptr: unarmed): animation set and weapon type now, the model when the
    // pool delivers it. Also skips the level intro, for a clone that joins mid-level.
    void SetWeapon(WeaponConfig* config) override;

    // ---- state ----
    WeaponConfig* CurrentWeapon() const { return _currentWeapon; }                 // of the latest request
    engine::GameObject* CurrentGunInstance() const { return _currentGunInstance.Get(); } // nullptr while unarmed
    bool CanFire() const { return _canFire; }
    int32_t EquipRequestId() const { return _equipRequestId; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleWeaponFired(WeaponConfig* config);
    void HandleWeaponChanged(WeaponConfig* config);
    void ClearGun();
    void SkipIntro();
    engine::Routine EquipRoutine(WeaponConfig* config, int32_t requestId);

    engine::Ref<GunVisual> _gunVisual;
    std::shared_ptr<const engine::RuntimeAnimatorController> _baseController;
    WeaponConfig* _currentWeapon = nullptr;
    engine::Ref<engine::GameObject> _currentGunInstance;
    bool _canFire = false;
    engine::RoutineHandle _equipRoutine;
    int32_t _equipRequestId = 0;
    GunRentSlot _rent{_equipRequestId}; // the answer the running equip routine waits for
    engine::Subscriptions _subscriptions;
};

} // namespace game
