/*
 * Flies the object with a single path tween, and _moveTween is the handle through which a flight
 * is replaced, stopped on disable or asked about. MoveToPlayer fixes the end point and the
 * duration once, at the start, so a squad that walks on during the flight is not followed. Arrival
 * runs the callback first and then, with destroyOnArrive, destroys the object.
 */
#include "game/powerups/CurveToPlayerMover.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "game/core/GameManager.h"

namespace game {

void CurveToPlayerMover::OnEnable()
{
    if (autoStart) MoveToPlayer();
}

void CurveToPlayerMover::OnDisable()
{
    _moveTween.Kill(false);
    _moveTween = {};
}

float CurveToPlayerMover::FlightDuration(engine::Vector3 start, engine::Vector3 end) const
{
    float t = travelDuration;
    // With the default values 5 units take 0.5 s, 1 unit is raised from 0.1 to 0.25 s, and 20
    // units are cut from 2 to 1.25 s.
    if (scaleDurationByDistance) {
        t = (end - start).Length() / std::max(0.01f, distancePerSecond);
        if (t < minDuration)
            t = minDuration;
        else if (t > maxDuration)
            t = maxDuration;
    }
    return std::max(0.1f, t);
}

void CurveToPlayerMover::MoveToPlayer(std::function<void()> onArrived)
{
    GameManager* manager = GameManager::Instance();
    engine::GameObject* squadRoot = manager != nullptr ? manager->Player() : nullptr;
    if (squadRoot == nullptr) return;
    _moveTween.Kill(false);

    engine::Transform& t = transform();
    const engine::Vector3 start = t.GetPosition();
    const engine::Vector3 end = squadRoot->transform().GetPosition() + targetOffset;
    const float duration = FlightDuration(start, end);
    const engine::Vector3 middle = (start + end) * 0.5f + engine::Vector3::Up() * arcHeight;

    auto& tweens = world().System<engine::Tweens>();
    engine::PathOptions path;
    path.resolution = 10;
    _moveTween = tweens.MovePath(t, {middle, end}, duration, path).SetEase(engine::Ease::InOutSine);
    tweens.LookAt(t, end, 0.2f);
    // The callbacks run later, when the mover may be gone, so they hold a Ref and look it up again
    // instead of capturing this.
    const engine::Ref<CurveToPlayerMover> self(this);
    _moveTween
        .OnComplete([self, arrived = std::move(onArrived)] {
            CurveToPlayerMover* mover = self.Get();
            if (arrived) arrived();
            if (mover != nullptr && mover->destroyOnArrive) mover->world().Destroy(mover->gameObject());
        })
        .OnKill([self] {
            if (CurveToPlayerMover* mover = self.Get()) mover->_moveTween = {};
        });
}

} // namespace game
