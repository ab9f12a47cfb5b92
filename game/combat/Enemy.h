#pragma once
// The hub of one enemy object: its state and its target (the squad root). The pool activates the
// object at its spawn pose for every spawn; each activation starts Idle, and Running when the fight
// is already on. Every change of state is told to the enemy's other components through
// OnStateChanged. Main thread only.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Notice.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"

namespace game {

class EnemyMovement;
class EnemyAttack;
class EnemyHealth;
class EnemyAnimationController;

class Enemy : public engine::Component {
public:
    enum class EnemyState : int32_t { Idle = 0, Running = 1, Attacking = 2, Dead = 3 };

    // ---- parts, set on the template; empty ones are taken from this object at creation ----
    engine::Ref<EnemyMovement> movement;
    engine::Ref<EnemyAttack> attack;
    engine::Ref<EnemyHealth> health;
    engine::Ref<EnemyAnimationController> animationController;

    // Raised after each change of CurrentState, with the new state. Subscribers add themselves
    // while enabled and remove themselves when disabled.
    engine::Notice<EnemyState> OnStateChanged;

    EnemyState CurrentState() const { return _currentState; }
    // The squad root taken at the latest activation; nullptr without one (or once it is destroyed).
    engine::GameObject* PlayerTarget() const { return _playerTarget.Get(); }

    // Stores `state` and then raises OnStateChanged; nothing when it is the current state.
    void RequestState(EnemyState state);
    // RequestState(Dead).
    void HandleDeath() { RequestState(EnemyState::Dead); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleFightStarted();
    void HandleLevelEnded(bool success);
    void HandleSquadDied();
    // Running or Attacking go back to Idle; Idle and Dead stay.
    void StandDown();

    EnemyState _currentState = EnemyState::Idle;
    engine::Ref<engine::GameObject> _playerTarget;
    engine::Subscriptions _subscriptions;
};

} // namespace game
