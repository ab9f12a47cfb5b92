#pragma once
// Turns an enemy's changes of state and its swings into parameters of its animator, with a
// random clip variant for each: Idle, Running, Attacking (and every swing) and Dead.

#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "game/combat/Enemy.h"

namespace game {

class EnemyAttack;

class EnemyAnimationController : public engine::Component {
public:
    // ---- parameter ids of the enemy's state machine ----
    static inline const int IdleTrigger = engine::Animator::StringToHash("Idle");
    static inline const int RunTrigger = engine::Animator::StringToHash("Run");
    static inline const int AttackTrigger = engine::Animator::StringToHash("Attack");
    static inline const int DeathTrigger = engine::Animator::StringToHash("Die");
    static inline const int AttackIndex = engine::Animator::StringToHash("AttackIndex");
    static inline const int ExitIdleTrigger = engine::Animator::StringToHash("ExitIdle");
    static inline const int IdleIndex = engine::Animator::StringToHash("IdleIndex");
    static inline const int DeathIndex = engine::Animator::StringToHash("DeathIndex");
    static inline const int RunIndex = engine::Animator::StringToHash("RunIndex");
    static inline const int ExitRunTrigger = engine::Animator::StringToHash("ExitRun");

    // ---- parts, set on the template; empty ones are taken from this object at creation ----
    engine::Ref<Enemy> enemy;
    engine::Ref<EnemyAttack> attack;
    engine::Ref<engine::Animator> animator;
    // ---- clip variants per action; the index drawn is in [0, max(1, count) - 1] ----
    int32_t attackVariants = 1;
    int32_t idleVariants = 1;
    int32_t deathVariants = 1;
    int32_t runVariants = 1;

    // Each does nothing without an animator.
    void PlayIdle();
    void PlayRun();
    void PlayAttack();
    void PlayDeath();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleStateChanged(Enemy::EnemyState state);
    void HandleAttackStarted();
    static int RandomVariant(int32_t variants);
    engine::Subscriptions _subscriptions;
};

} // namespace game
