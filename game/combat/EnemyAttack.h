#pragma once
// The swing loop of one enemy: while the enemy is Attacking, the squad is alive and the enemy
// lives, each swing announces itself (OnAttackStarted), waits hitDelay, then strikes the squad
// member it has locked on, wherever that member stands, through the hub's OnTargetedPlayerDamaged;
// a cooldown follows. The lock is taken on the nearest living member when the attack starts and
// moves to the nearest living one only when the locked member is gone or dead.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Notice.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "game/combat/Enemy.h"

namespace game {

class EnemyHealth;
class Player;

class EnemyAttack : public engine::Component {
public:
    float attackCooldown = 1.5f; // seconds after a hit before the next swing; 0 or less: one frame
    float attackDamage = 10.0f;  // damage of one hit, rounded half to even when sent
    float hitDelay = 0.3f;       // seconds from the start of a swing to its hit; 0 or less: at once
    engine::Ref<EnemyHealth> enemyHealth; // taken from this object at creation when empty; without it no hit lands

    // Raised at the start of every swing. Subscribers add themselves while enabled.
    engine::Notice<> OnAttackStarted;

    // Stops the swing loop, forgets the locked member and takes the squad for alive.
    void ResetAttackState();

    bool IsAttacking() const { return _attackRoutine.IsRunning(); }        // the swing loop runs
    Player* LockedTarget() const { return _lockedTarget.Get(); }           // nullptr when none; valid this frame
    // attackDamage as sent: rounded half to even, held to the int32 range (NaN sends 0).
    int32_t RoundedDamage() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleStateChanged(Enemy::EnemyState state);
    void HandleSquadDied();
    void HandleFightStarted();

    void LockTargetIfNeeded();
    Player* FindNearestTarget() const;
    void StartAttackLoop();
    void StopAttackLoop();
    engine::Routine AttackLoop(uint64_t loopId);
    void PerformAttack();
    bool CanStrike() const; // the squad is alive and this enemy has a living health

    engine::RoutineHandle _attackRoutine;
    // The loop allowed to act: a loop stopped from inside its own step (its strike ended the
    // level, or killed this enemy) finishes that step without touching what a newer loop owns.
    uint64_t _currentLoopId = 0;
    uint64_t _lastLoopId = 0;
    bool _playerAlive = true;
    engine::Ref<Enemy> _owner;
    engine::Ref<Player> _lockedTarget;
    engine::Subscriptions _subscriptions;
};

} // namespace game
