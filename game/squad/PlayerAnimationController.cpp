/*
 * Turns gun handler calls and game events into animator parameters for one soldier. Event handlers
 * are subscribed only while the component is enabled. A shown death or victory sets
 * _requiresReset, and the next level start clears the leftovers and returns the soldier to its
 * combat state.
 */
#include "game/squad/PlayerAnimationController.h"

#include "game/core/EventManager.h"
#include "game/squad/Player.h"

namespace game {

// ---- wiring ----

void PlayerAnimationController::Configure(engine::Animator* soldierAnimator) { animator = soldierAnimator; }

void PlayerAnimationController::SetOwner(Player* player) { ownerPlayer = player; }

// ---- parameters ----

void PlayerAnimationController::SetWeapon(int weaponType)
{
    if (engine::Animator* a = animator.Get()) a->SetInteger(WeaponTypeHash, weaponType);
}

void PlayerAnimationController::PlayFire()
{
    if (engine::Animator* a = animator.Get()) a->SetTrigger(FireHash);
}

void PlayerAnimationController::SetStrafe(float direction)
{
    if (engine::Animator* a = animator.Get()) a->SetFloat(StrafeHash, direction);
}

// ---- lifecycle ----

void PlayerAnimationController::OnEnable()
{
    _subscriptions.Add<&PlayerAnimationController::HandlePlayerDied>(EventManager::OnPlayerDied, this);
    _subscriptions.Add<&PlayerAnimationController::HandleLevelCompleted>(EventManager::OnLevelCompleted, this);
    _subscriptions.Add<&PlayerAnimationController::HandleLevelStarted>(EventManager::OnLevelStarted, this);
    _subscriptions.Add<&PlayerAnimationController::HandleSquadStrafeChanged>(EventManager::OnSquadStrafeChanged, this);
}

void PlayerAnimationController::OnDisable()
{
    // The reset flag is not cleared here: a soldier disabled across a level start misses that
    // event and is reset at the next one it hears.
    _subscriptions.Clear();
}

// ---- hub ----

void PlayerAnimationController::HandlePlayerDied(engine::Ref<Player> player)
{
    // Every soldier hears every death; only the owner's own shows here, and clones own none.
    Player* owner = ownerPlayer.Get();
    engine::Animator* a = animator.Get();
    if (owner == nullptr || player.Get() != owner || a == nullptr) return;
    _requiresReset = true;
    a->SetTrigger(DeathHash);
}

void PlayerAnimationController::HandleLevelCompleted()
{
    engine::Animator* a = animator.Get();
    if (a == nullptr) return;
    // Unlike a death, a victory has no owner check, so clones show it too.
    _requiresReset = true;
    a->SetTrigger(VictoryHash);
}

void PlayerAnimationController::HandleLevelStarted()
{
    engine::Animator* a = animator.Get();
    // Without a shown death or victory the running animation is left alone. Without an animator
    // the flag stays set, so a later level start can still do the reset.
    if (!_requiresReset || a == nullptr) return;
    // Triggers set late in the last level would otherwise fire in the new one.
    a->ResetTrigger(DeathHash);
    a->ResetTrigger(VictoryHash);
    // PlayFire does not set the flag, so a pending shot is dropped only together with a death or
    // victory.
    a->ResetTrigger(FireHash);
    a->SetFloat(StrafeHash, 0);
    a->Play(DefaultCombatState, 0, 0);
    _requiresReset = false;
}

void PlayerAnimationController::HandleSquadStrafeChanged(float direction) { SetStrafe(direction); }

} // namespace game
