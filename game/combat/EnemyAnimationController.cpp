/*
 * Translates enemy states and swing starts into animator triggers and variant indices. State
 * changes and the catch-up in OnEnable both go through HandleStateChanged, while each swing calls
 * PlayAttack directly. Idle and Run also take back triggers left over from earlier actions; Attack
 * and Death only add theirs.
 */
#include "game/combat/EnemyAnimationController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/platform/Random.h"
#include "game/combat/EnemyAttack.h"

namespace game {

void EnemyAnimationController::Awake()
{
    if (!enemy) enemy = gameObject().GetComponent<Enemy>();
    if (!attack) attack = gameObject().GetComponent<EnemyAttack>();
    if (!animator) animator = gameObject().GetComponent<engine::Animator>();
}

void EnemyAnimationController::OnEnable()
{
    // The parts are enabled in no fixed order: catch up with the state the enemy is already in.
    if (Enemy* owner = enemy.Get()) {
        _subscriptions.Add<&EnemyAnimationController::HandleStateChanged>(owner->OnStateChanged, this, owner);
        // If this part is enabled before the hub, a reused enemy may still read Dead here; the
        // hub's request for Idle then follows and PlayIdle takes the death trigger back.
        HandleStateChanged(owner->CurrentState());
    }
    if (EnemyAttack* swings = attack.Get())
        _subscriptions.Add<&EnemyAnimationController::HandleAttackStarted>(swings->OnAttackStarted, this, swings);
}

void EnemyAnimationController::OnDisable()
{
    _subscriptions.Clear();
}

void EnemyAnimationController::HandleStateChanged(Enemy::EnemyState state)
{
    switch (state) {
    case Enemy::EnemyState::Idle: PlayIdle(); break;
    case Enemy::EnemyState::Running: PlayRun(); break;
    case Enemy::EnemyState::Attacking: PlayAttack(); break;
    case Enemy::EnemyState::Dead: PlayDeath(); break;
    }
}

// The first swing can come on top of the change to Attacking, so PlayAttack may run twice in a
// row; the later draw sets the variant.
void EnemyAnimationController::HandleAttackStarted() { PlayAttack(); }

void EnemyAnimationController::PlayIdle()
{
    engine::Animator* a = animator.Get();
    if (a == nullptr) return;
    a->ResetTrigger(AttackTrigger);
    a->ResetTrigger(DeathTrigger);
    a->ResetTrigger(RunTrigger);
    a->ResetTrigger(ExitIdleTrigger);
    a->SetTrigger(ExitRunTrigger);
    // The index is set before its trigger, so the new variant is in place when the trigger is
    // acted on.
    a->SetInteger(IdleIndex, RandomVariant(idleVariants));
    a->SetTrigger(IdleTrigger);
}

void EnemyAnimationController::PlayRun()
{
    engine::Animator* a = animator.Get();
    if (a == nullptr) return;
    a->ResetTrigger(AttackTrigger);
    a->ResetTrigger(DeathTrigger);
    a->ResetTrigger(IdleTrigger);
    // Mirror of PlayIdle: the exit from idle is requested and a pending exit from run is
    // withdrawn, or it could end the run being started.
    a->SetTrigger(ExitIdleTrigger);
    a->ResetTrigger(ExitRunTrigger);
    a->SetInteger(RunIndex, RandomVariant(runVariants));
    a->SetTrigger(RunTrigger);
}

void EnemyAnimationController::PlayAttack()
{
    engine::Animator* a = animator.Get();
    if (a == nullptr) return;
    a->SetInteger(AttackIndex, RandomVariant(attackVariants));
    // Both exits are requested, so this serves an enemy that was idle as well as one that was
    // running.
    a->SetTrigger(ExitIdleTrigger);
    a->SetTrigger(ExitRunTrigger);
    a->SetTrigger(AttackTrigger);
}

void EnemyAnimationController::PlayDeath()
{
    engine::Animator* a = animator.Get();
    if (a == nullptr) return;
    a->SetInteger(DeathIndex, RandomVariant(deathVariants));
    a->SetTrigger(ExitRunTrigger);
    a->SetTrigger(DeathTrigger);
}

int EnemyAnimationController::RandomVariant(int32_t variants)
{
    // The upper bound is exclusive: 3 variants give 0, 1 or 2, and a count of 0 or less gives 0.
    return engine::Random::Range(0, std::max(1, variants));
}

} // namespace game
