/*
 * Moves an object along a fixed unit direction, frame by frame, once the fight runs. The direction
 * is worked out at creation and on a restore from the pool, so turning the object or editing
 * localDirection in between does not bend its path.
 */
#include "game/powerups/PowerupMovement.h"

#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"

namespace game {

void PowerupMovement::Awake() { FixDirection(); }

void PowerupMovement::FixDirection()
{
    engine::Vector3 direction{0, 0, 1};
    if (localDirection.SqrLength() > 0.0f) {
        const float length = localDirection.Length();
        // Unit length leaves the pace to moveSpeed alone: {0, 0, 2} becomes {0, 0, 1}. A length
        // too small to divide by gives zero, which Update takes as no drift.
        direction = length > 0.00001f ? localDirection / length : engine::Vector3::Zero();
    }
    if (!useWorldSpaceDirection) direction = transform().GetRotation() * direction;
    _moveDirection = direction;
}

void PowerupMovement::RememberTemplateState()
{
    _templateMoveSpeed = moveSpeed;
    _templateLocalDirection = localDirection;
    _templateUseWorldSpaceDirection = useWorldSpaceDirection;
    _templateEnableMovement = enableMovement;
}

void PowerupMovement::RestoreTemplateState()
{
    moveSpeed = _templateMoveSpeed;
    localDirection = _templateLocalDirection;
    useWorldSpaceDirection = _templateUseWorldSpaceDirection;
    enableMovement = _templateEnableMovement;
    // Last, because it reads the two direction fields restored above.
    FixDirection();
}

void PowerupMovement::OnEnable()
{
    const GameManager* manager = GameManager::Instance();
    // The fight may have begun before this pickup was enabled, in which case the event alone would
    // leave it standing.
    _fightStarted = manager != nullptr && manager->IsFightActive();
    _subscriptions.Add<&PowerupMovement::HandleFightStarted>(EventManager::OnFightStarted, this);
}

void PowerupMovement::OnDisable()
{
    _subscriptions.Clear();
}

void PowerupMovement::HandleFightStarted()
{
    _fightStarted = true;
}

void PowerupMovement::Update()
{
    if (!_fightStarted || !enableMovement || _moveDirection.SqrLength() <= 0.0001f || moveSpeed <= 0.0f) return;
    transform().SetPosition(transform().GetPosition() + _moveDirection * moveSpeed * world().time().deltaTime);
}

} // namespace game
