/*
 * Each frame turns the input axis first into the announced strafe value and then into a sideways
 * step of the squad root, clamped so that the furthest member stays in the band. The event
 * handlers move nothing: they switch _canMove or mark the cached reach stale, and the next moving
 * frame measures it again.
 */
#include "game/squad/PlayerMover.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/core/EventManager.h"
#include "game/squad/Player.h"
#include "game/squad/SquadPlayerSpawner.h"

namespace game {

namespace {

// Members spread wider than the band leave no room to move: the root then holds the band's middle.
float ClampToBand(float value, float left, float right)
{
    // std::clamp is undefined when the low bound exceeds the high one, so this case is answered
    // first.
    if (left > right) return (left + right) * 0.5f;
    return std::clamp(value, left, right);
}

} // namespace

void PlayerMover::Awake()
{
    _moveInput = gameObject().GetComponent<IMoveInput>();
    if (!squadManager) squadManager = gameObject().GetComponent<SquadPlayerSpawner>();
    if (!_moveInput) {
        engine::Log::Error("PlayerMover on '" + gameObject().name +
                           "' requires a component implementing IMoveInput on the same GameObject; disabled.");
        SetEnabled(false);
    }
}

void PlayerMover::OnEnable()
{
    _subscriptions.Add<&PlayerMover::HandleLevelStarted>(EventManager::OnLevelStarted, this);
    _subscriptions.Add<&PlayerMover::HandleFightStarted>(EventManager::OnFightStarted, this);
    _subscriptions.Add<&PlayerMover::HandleSquadDied>(EventManager::OnSquadDied, this);
    _subscriptions.Add<&PlayerMover::HandlePlayerDied>(EventManager::OnPlayerDied, this);
    _subscriptions.Add<&PlayerMover::HandleClonesChanged>(EventManager::OnClonesAdded, this);
    _subscriptions.Add<&PlayerMover::HandleClonesChanged>(EventManager::OnClonesRemoved, this);
}

void PlayerMover::OnDisable()
{
    _subscriptions.Clear();
}

void PlayerMover::HandleLevelStarted()
{
    _canMove = true;
    _boundsDirty = true;
}

void PlayerMover::HandleFightStarted()
{
    _canMove = true;
    _boundsDirty = true;
}

void PlayerMover::HandleSquadDied() { _canMove = false; }

// Only a mark: the spawner's list may still hold the dead member while this event runs, so it is
// read at the next move.
void PlayerMover::HandlePlayerDied(engine::Ref<Player> /*player*/) { _boundsDirty = true; }

void PlayerMover::HandleClonesChanged(int32_t /*amount*/) { _boundsDirty = true; }

engine::GameObject& PlayerMover::SquadRoot() const
{
    if (const SquadPlayerSpawner* spawner = squadManager.Get()) return spawner->MovementRoot();
    return gameObject();
}

void PlayerMover::Update()
{
    const IMoveInput* input = _moveInput.Get();
    if (input == nullptr) return;

    const float moveAxis = input->MoveAxis();
    // A squad that may not move gets axis 0 instead of an early return, so its strafe value still
    // blends back to 0.
    const float axis = (!_canMove || std::abs(moveAxis) < 0.01f) ? 0.0f : moveAxis;

    // Announced every frame, changed or not: the members' animation follows this value alone.
    const float dt = world().time().deltaTime;
    const float step = strafeBlendSpeed * dt;
    const float gap = axis - _animationStrafe;
    // The last step lands on the axis instead of overshooting: with a step of 0.2 and an axis of
    // 0.5, the value goes 0, 0.2, 0.4, 0.5.
    if (std::abs(gap) <= step)
        _animationStrafe = axis;
    else
        _animationStrafe += gap > 0 ? step : -step;
    EventManager::TriggerSquadStrafeChanged(_animationStrafe);

    if (axis == 0) return;

    engine::Transform& root = SquadRoot().transform();
    const Band band = Bounds();
    engine::Vector3 position = root.GetPosition();
    position.x = ClampToBand(position.x + axis * moveSpeed * dt, band.left, band.right);
    root.SetPosition(position);
}

// Recomputed only at the first move after a stale mark: members registered later wait for the next mark.
PlayerMover::Band PlayerMover::Bounds()
{
    const SquadPlayerSpawner* spawner = squadManager.Get();
    // Without members the full band is open and the stale mark stays set, so the reach is measured
    // once members exist.
    if (spawner == nullptr || spawner->ActivePlayers().empty()) return {minX, maxX};
    if (_boundsDirty) {
        _cachedFurthestX = FurthestMemberX(*spawner);
        _boundsDirty = false;
    }
    // A reach of 2 narrows -5..5 to -3..3. A reach of 6 crosses the edges to 1 and -1, and
    // ClampToBand then holds 0.
    return {minX + _cachedFurthestX, maxX - _cachedFurthestX};
}

// Clones are not members: only the registered players narrow the band.
float PlayerMover::FurthestMemberX(const SquadPlayerSpawner& spawner) const
{
    // Offsets are taken in the root's local space, so the reach does not change as the root
    // slides. One reach serves both edges: members at -1 and 2 give 2.
    const engine::Transform& root = spawner.MovementRoot().transform();
    float furthest = 0;
    for (const engine::Ref<Player>& member : spawner.ActivePlayers())
        if (const Player* player = member.Get())
            furthest = std::max(furthest, std::abs(root.InverseTransformPoint(player->transform().GetPosition()).x));
    return furthest;
}

} // namespace game
