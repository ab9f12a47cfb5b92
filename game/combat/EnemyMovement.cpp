/*
 * Steers one enemy from its current state, once per frame. Update reads the player target and
 * state from Enemy, then either turns on the spot, or picks a run direction, moves along it and
 * asks Enemy for the attack. The march direction is the fallback of the whole chain: the run
 * direction and the move both return to it when the chase has no usable direction.
 */
#include "game/combat/EnemyMovement.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Random.h"
#include "game/combat/Enemy.h"

namespace game {

namespace {

constexpr float MinForwardLength = 0.00001f;
// Compared with squared lengths, so 0.0001 stands for a length of 0.01 world units.
constexpr float MinSqrLength = 0.0001f;

engine::Vector3 Flat(engine::Vector3 v) { return {v.x, 0.0f, v.z}; }

} // namespace

void EnemyMovement::Awake()
{
    _enemy = gameObject().GetComponent<Enemy>();
    BuildDirection();
}

void EnemyMovement::OnEnable()
{
    // Rebuilt here because a pooled enemy gets a new pose before each activation, long after Awake
    // ran.
    BuildDirection();
    _laneOffsetInitialized = false; // each spawn draws its own offset
    // Forgets the last turn, so the first FaceTarget of a new spawn compares against nothing
    // stale.
    _hasFaced = false;
}

void EnemyMovement::Update()
{
    Enemy* enemy = _enemy.Get();
    if (enemy == nullptr || moveSpeed <= 0.0f) return;
    engine::GameObject* target = enemy->PlayerTarget();
    if (target == nullptr) return;
    EnsureLaneOffset();

    const Enemy::EnemyState state = enemy->CurrentState();
    if (state == Enemy::EnemyState::Dead || state == Enemy::EnemyState::Idle) return;
    const engine::Vector3 targetPosition = target->transform().GetPosition();
    const engine::Vector3 toTarget = Flat(targetPosition - transform().GetPosition());
    if (state == Enemy::EnemyState::Attacking) {
        FaceTarget(toTarget);
        return;
    }

    // Measured before this frame's move: the attack starts from where the enemy stood.
    const float distance = toTarget.Length();
    MoveInDirection(ComputeRunDirection(targetPosition, distance));
    // With the defaults and a 0.02 s frame, an enemy measured at 1.52 moves 0.04 to 1.48 but still
    // runs; the next frame measures 1.48 and requests the attack.
    if (distance <= attackDistance && enemy->CurrentState() != Enemy::EnemyState::Attacking)
        enemy->RequestState(Enemy::EnemyState::Attacking);
}

void EnemyMovement::BuildDirection()
{
    const engine::Vector3 forward = transform().Forward();
    _marchDirection = forward.Length() > MinForwardLength ? forward.Normalized() : engine::Vector3::Zero();
    // The direction is now either unit length or zero, and zero must not reach LookRotation.
    if (_marchDirection.SqrLength() > MinSqrLength)
        transform().SetRotation(engine::Quaternion::LookRotation(_marchDirection, engine::Vector3::Up()));
}

void EnemyMovement::EnsureLaneOffset()
{
    if (_laneOffsetInitialized) return;
    _laneOffsetInitialized = true;
    _laneOffset = laneOffsetRange > 0.0f
                      ? engine::Vector3(engine::Random::Range(-laneOffsetRange, laneOffsetRange), 0.0f, 0.0f)
                      : engine::Vector3::Zero();
}

void EnemyMovement::FaceTarget(engine::Vector3 toTarget)
{
    if (toTarget.SqrLength() <= MinSqrLength) return;
    engine::Transform& t = transform();
    const engine::Quaternion parentRotation = t.Parent() != nullptr ? t.Parent()->GetRotation() : engine::Quaternion();
    // A line of attackers before a squad that stands still would turn to the same rotation every
    // frame: the turn is worked out again only when the way to the squad, the rotation or the
    // parent's rotation has changed since the last one.
    if (_hasFaced && toTarget == _facedToward && t.localRotation == _facedRotation && parentRotation == _facedParentRotation)
        return;
    t.SetRotation(engine::Quaternion::LookRotation(toTarget.Normalized(), engine::Vector3::Up()));
    _hasFaced = true;
    _facedToward = toTarget;
    // Read back after the turn, so a rotation changed by other code fails the comparison and is
    // corrected.
    _facedRotation = t.localRotation;
    _facedParentRotation = parentRotation;
}

engine::Vector3 EnemyMovement::ComputeRunDirection(engine::Vector3 targetPosition, float distance)
{
    if (distance <= chaseRadius) {
        const engine::Vector3 aim = targetPosition + _laneOffset;
        const engine::Vector3 toAim = Flat(aim - transform().GetPosition());
        // Within 0.01 of the aim point there is no usable direction, so the enemy marches on
        // instead of normalizing almost zero.
        if (toAim.SqrLength() > MinSqrLength) {
            const engine::Vector3 direction = toAim.Normalized();
            transform().SetRotation(engine::Quaternion::LookRotation(direction, engine::Vector3::Up()));
            return direction;
        }
    }
    return _marchDirection;
}

void EnemyMovement::MoveInDirection(engine::Vector3 direction)
{
    const engine::Vector3 step = direction.SqrLength() <= MinSqrLength ? _marchDirection : direction.Normalized();
    transform().SetPosition(transform().GetPosition() + step * (moveSpeed * world().time().deltaTime));
}

} // namespace game
