/*
 * Runs an enemy's swings as a coroutine, started and stopped by the hub's state and by fight and
 * squad events. Each start takes a new loop id and a stop sets the current id to 0. The loop
 * compares its own id after every wait, notice and strike, so a stopped or replaced loop ends
 * without acting further. Hits are not applied here but sent through EventManager with the locked
 * member.
 */
#include "game/combat/EnemyAttack.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "game/combat/EnemyHealth.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerHealth.h"
#include "game/squad/SquadPlayerSpawner.h"

namespace game {

namespace {

// A member without a PlayerHealth counts as not living and is passed over as a target.
bool IsLivingMember(const Player* member)
{
    const PlayerHealth* health = member != nullptr ? member->Health() : nullptr;
    return health != nullptr && !health->IsDead();
}

} // namespace

void EnemyAttack::Awake()
{
    _owner = gameObject().GetComponent<Enemy>();
    if (!enemyHealth) enemyHealth = gameObject().GetComponent<EnemyHealth>();
}

void EnemyAttack::OnEnable()
{
    _subscriptions.Add<&EnemyAttack::HandleSquadDied>(EventManager::OnSquadDied, this);
    _subscriptions.Add<&EnemyAttack::HandleFightStarted>(EventManager::OnFightStarted, this);
    _playerAlive = true;
    if (Enemy* owner = _owner.Get()) {
        _subscriptions.Add<&EnemyAttack::HandleStateChanged>(owner->OnStateChanged, this, owner);
        // Catches up with a hub enabled earlier. If the hub comes later, its ResetAttackState
        // stops whatever the last life's state started here.
        HandleStateChanged(owner->CurrentState());
    }
}

void EnemyAttack::OnDisable()
{
    _subscriptions.Clear();
    StopAttackLoop();
}

void EnemyAttack::ResetAttackState()
{
    StopAttackLoop();
    _lockedTarget.Reset();
    _playerAlive = true;
}

// 10.5 gives 10 and 11.5 gives 12; 3e9 is held to 2147483647, because casting a value outside the
// int32 range is undefined.
int32_t EnemyAttack::RoundedDamage() const
{
    // nearbyint rounds half to even in the default rounding mode.
    const double rounded = std::nearbyint(static_cast<double>(attackDamage));
    // NaN would fail both range tests below and reach the cast.
    if (std::isnan(rounded)) return 0;
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

// ---- reactions ----

void EnemyAttack::HandleStateChanged(Enemy::EnemyState state)
{
    if (state != Enemy::EnemyState::Attacking || !CanStrike()) {
        StopAttackLoop();
        return;
    }
    LockTargetIfNeeded();
    // A loop already running is kept, so a repeated call does not restart the swing.
    if (!_attackRoutine.IsRunning()) StartAttackLoop();
}

void EnemyAttack::HandleSquadDied()
{
    _playerAlive = false;
    StopAttackLoop();
}

void EnemyAttack::HandleFightStarted()
{
    _lockedTarget.Reset();
    _playerAlive = true;
    // An enemy already Attacking gets no state change from the fight's start, so its state is put
    // through again to restart the swings.
    if (Enemy* owner = _owner.Get()) HandleStateChanged(owner->CurrentState());
}

bool EnemyAttack::CanStrike() const
{
    const EnemyHealth* health = enemyHealth.Get();
    // A missing EnemyHealth does not stop the swings; PerformAttack is what keeps them from
    // hitting.
    return _playerAlive && !(health != nullptr && health->IsDead());
}

// ---- targets ----

void EnemyAttack::LockTargetIfNeeded()
{
    if (!IsLivingMember(_lockedTarget.Get())) _lockedTarget = FindNearestTarget();
}

Player* EnemyAttack::FindNearestTarget() const
{
    GameManager* root = GameManager::Instance();
    const SquadPlayerSpawner* spawner = root != nullptr ? root->SquadSpawner() : nullptr;
    if (spawner == nullptr) return nullptr;
    const engine::Vector3 from = transform().GetPosition();
    Player* nearest = nullptr;
    // Squared distances give the same order without a root: 3 and 4 compare as 9 and 16.
    float nearestSqr = std::numeric_limits<float>::infinity();
    for (const engine::Ref<Player>& entry : spawner->ActivePlayers()) {
        Player* member = entry.Get();
        if (!IsLivingMember(member)) continue;
        // Strictly nearer replaces: the first of equal distances keeps the lock.
        const float sqr = (member->transform().GetPosition() - from).SqrLength();
        if (nearest == nullptr || sqr < nearestSqr) {
            nearest = member;
            nearestSqr = sqr;
        }
    }
    return nearest;
}

// ---- the swing loop ----

void EnemyAttack::StartAttackLoop()
{
    // Ids only grow and 0 means no loop: if loop 4 is replaced by 5, loop 4 sees 5 and ends.
    const uint64_t id = ++_lastLoopId;
    _currentLoopId = id;
    engine::RoutineHandle handle = StartRoutine(AttackLoop(id));
    // The first swing runs inside StartRoutine; it may already have been stopped, or replaced.
    if (_currentLoopId == id)
        _attackRoutine = handle;
    else
        StopRoutine(handle);
}

void EnemyAttack::StopAttackLoop()
{
    // Lets a loop that is stopped from inside its own step find out when control returns to it.
    _currentLoopId = 0;
    StopRoutine(_attackRoutine);
    _attackRoutine.Reset();
}

engine::Routine EnemyAttack::AttackLoop(uint64_t loopId)
{
    // Read once: every swing of this loop keeps the cooldown it started with.
    const float cooldown = attackCooldown;
    const auto current = [this, loopId] { return _currentLoopId == loopId; };
    while (current()) {
        if (!CanStrike()) {
            // The loop ends itself, so it clears its own traces and a later Attacking can start a
            // new one. In the first step this also makes StartAttackLoop discard its handle.
            _currentLoopId = 0;
            _attackRoutine.Reset();
            co_return;
        }
        OnAttackStarted.Raise();
        if (!current()) co_return;
        const float delay = hitDelay;
        if (delay > 0.0f) {
            co_await engine::WaitForSeconds(delay);
            if (!current()) co_return;
        }
        PerformAttack();
        // The strike may have ended the level or this enemy's life, which stops this loop.
        if (!current()) co_return;
        // The cooldown runs from the hit, so the defaults start a swing about every 0.3 + 1.5 =
        // 1.8 seconds. With no cooldown the one-frame wait is essential: without it and without a
        // hit delay the loop would never yield.
        if (cooldown > 0.0f)
            co_await engine::WaitForSeconds(cooldown);
        else
            co_await engine::NextFrame();
    }
}

void EnemyAttack::PerformAttack()
{
    const EnemyHealth* health = enemyHealth.Get();
    if (!_playerAlive || health == nullptr || health->IsDead()) return;
    // The locked member may have died during the hit delay, so the lock is checked again at the
    // moment of the strike.
    if (!IsLivingMember(_lockedTarget.Get())) _lockedTarget = FindNearestTarget();
    Player* target = _lockedTarget.Get();
    if (target == nullptr || target->Health() == nullptr) return;
    if (!target->Health()->IsDead()) EventManager::TriggerTargetedPlayerDamaged(_lockedTarget, RoundedDamage());
}

} // namespace game
