#include "game/combat/ClonePlayer.h"

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/combat/CombatNames.h"
#include "game/combat/GunAnimationSets.h"
#include "game/combat/GunVisual.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/combat/WeaponFireUtility.h"
#include "game/combat/WeaponVisualPoolManager.h"
#include "game/core/EventManager.h"
#include "game/squad/PlayerAnimationController.h"

namespace game {

namespace {

const int IntroRunDoneHash = engine::Animator::StringToHash("IntroRunDone");
const int IntroDoneHash = engine::Animator::StringToHash("IntroDone");

} // namespace

// ---- lifecycle ----

void ClonePlayer::Awake()
{
    engine::Animator* a = animator.Get();
    if (a != nullptr) _baseController = a->runtimeAnimatorController();
    if (PlayerAnimationController* controller = animController.Get(); controller != nullptr && a != nullptr)
        controller->Configure(a);
}

void ClonePlayer::OnEnable()
{
    _subscriptions.Add<&ClonePlayer::HandleWeaponFired>(EventManager::OnWeaponFired, this);
    _subscriptions.Add<&ClonePlayer::HandleWeaponChanged>(EventManager::OnWeaponChanged, this);
    if (const SquadWeaponManager* weapons = SquadWeaponManager::Instance())
        if (WeaponConfig* current = weapons->CurrentWeaponConfig()) SetWeapon(current);
    SkipIntro();
}

void ClonePlayer::OnDisable()
{
    _subscriptions.Clear();
    StopRoutine(_equipRoutine);
    _equipRoutine.Reset();
    ClearGun();
}

void ClonePlayer::ClearGun()
{
    if (engine::GameObject* model = _currentGunInstance.Get()) ReturnToGunPool(_currentWeapon, model);
    _currentGunInstance.Reset();
    _gunVisual.Reset();
    _canFire = false;
}

void ClonePlayer::SkipIntro()
{
    engine::Animator* a = animator.Get();
    if (a == nullptr) return;
    a->ResetTrigger(IntroRunDoneHash);
    a->ResetTrigger(IntroDoneHash);
    a->SetTrigger(IntroRunDoneHash);
    a->SetTrigger(IntroDoneHash);
}

// ---- hub ----

void ClonePlayer::HandleWeaponFired(WeaponConfig* config)
{
    const GunVisual* gun = _gunVisual.Get();
    engine::GameObject* firePoint = gun != nullptr ? gun->FirePoint() : nullptr;
    if (!_canFire || firePoint == nullptr) return;
    // The notice's record, not the one held.
    WeaponFireUtility::SpawnShot(config, firePoint);
    if (PlayerAnimationController* controller = animController.Get()) controller->PlayFire();
}

void ClonePlayer::HandleWeaponChanged(WeaponConfig* config) { SetWeapon(config); }

// ---- equipping ----

void ClonePlayer::SetWeapon(WeaponConfig* config)
{
    _currentWeapon = config;
    ++_equipRequestId;
    if (engine::Animator* a = animator.Get()) {
        std::shared_ptr<const engine::RuntimeAnimatorController> set;
        if (config != nullptr && config->animatorOverride.IsValid()) set = GunAnimationSets::Find(config->animatorOverride);
        a->SetRuntimeAnimatorController(set ? set : _baseController);
    }
    if (PlayerAnimationController* controller = animController.Get(); controller != nullptr && config != nullptr)
        controller->SetWeapon(static_cast<int>(config->weaponType));
    StopRoutine(_equipRoutine);
    _equipRoutine.Reset();
    if (config != nullptr) WeaponVisualPoolManager::Instance(world())->PreloadWeapon(config);
    _equipRoutine = StartRoutine(EquipRoutine(config, _equipRequestId));
    SkipIntro();
}

engine::Routine ClonePlayer::EquipRoutine(WeaponConfig* config, int32_t requestId)
{
    // Without a slot the clone keeps whatever it holds.
    if (!gunSlot) co_return;
    ClearGun();
    if (config == nullptr || !config->gunModelReference.IsValid()) co_return;
    GunRentWait wait(*this, _rent, config, requestId);
    wait.Rent(gunSlot.Get());
    if (!wait.Done()) co_await wait.Answer();
    engine::GameObject* model = nullptr;
    if (!wait.TakeCurrent(model)) co_return;
    if (model == nullptr) {
        engine::Log::Error("ClonePlayer failed to rent gun for " + WeaponName(config) + ".");
        co_return;
    }
    _currentGunInstance = model;
    GunVisual* gun = model->GetComponent<GunVisual>();
    if (gun == nullptr) gun = &model->AddComponent<GunVisual>();
    _gunVisual = gun;
    _canFire = gun->FirePoint() != nullptr;
}

} // namespace game
