/*
 * Keeps one enemy's state and turns fight, level and squad events into state requests. Each
 * activation takes the target anew, resets the attack and requests Idle, then Running if the fight
 * is on; the other parts follow through OnStateChanged.
 */
#include "game/combat/Enemy.h"

#include "game/combat/EnemyAnimationController.h"
#include "game/combat/EnemyAttack.h"
#include "game/combat/EnemyHealth.h"
#include "game/combat/EnemyMovement.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"

namespace game {

void Enemy::Awake()
{
    if (!movement) movement = gameObject().GetComponent<EnemyMovement>();
    if (!attack) attack = gameObject().GetComponent<EnemyAttack>();
    if (!health) health = gameObject().GetComponent<EnemyHealth>();
    if (!animationController) animationController = gameObject().GetComponent<EnemyAnimationController>();
}

void Enemy::OnEnable()
{
    _subscriptions.Add<&Enemy::HandleFightStarted>(EventManager::OnFightStarted, this);
    _subscriptions.Add<&Enemy::HandleLevelEnded>(EventManager::OnLevelEnded, this);
    _subscriptions.Add<&Enemy::HandleSquadDied>(EventManager::OnSquadDied, this);

    GameManager* root = GameManager::Instance();
    _playerTarget = root != nullptr ? root->Player() : nullptr;
    // Clears the last life's lock and swing loop before any state is announced for this one.
    if (EnemyAttack* swings = attack.Get()) swings->ResetAttackState();
    // Every spawn starts idle; a reused enemy that died before tells its parts it is back.
    RequestState(EnemyState::Idle);
    if (root != nullptr && root->IsFightActive()) RequestState(EnemyState::Running);
}

void Enemy::OnDisable()
{
    _subscriptions.Clear();
}

void Enemy::RequestState(EnemyState state)
{
    if (state == _currentState) return;
    // Stored before the notice, so a subscriber that reads the state or requests another one from
    // inside it works from the new value.
    _currentState = state;
    OnStateChanged.Raise(state);
}

void Enemy::HandleFightStarted()
{
    // Only an idle enemy starts to run; a dead one must stay dead.
    if (_currentState == EnemyState::Idle) RequestState(EnemyState::Running);
}

void Enemy::HandleLevelEnded(bool /*success*/) { StandDown(); }

void Enemy::HandleSquadDied() { StandDown(); }

void Enemy::StandDown()
{
    if (_currentState == EnemyState::Running || _currentState == EnemyState::Attacking) RequestState(EnemyState::Idle);
}

} // namespace game
