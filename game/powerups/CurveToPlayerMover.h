#pragma once
// Flies its object along a raised arc to the squad: a Catmull-Rom path through where it stands,
// a point arcHeight above the middle of the straight line, and the squad root's position (plus
// targetOffset) taken at the start, eased in and out, while it turns to face the end point. The
// display gun of a weapon pickup carries it.

#include <functional>

#include "engine/anim/Tweens.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class CurveToPlayerMover : public engine::Component {
public:
    float travelDuration = 0.75f;          // seconds, when the time is not derived from the distance
    bool scaleDurationByDistance = true;   // derive the time from the distance
    float distancePerSecond = 10.0f;       // world units a second for the derived time; at least 0.01
    float minDuration = 0.25f;             // bounds of the derived time, seconds
    float maxDuration = 1.25f;
    float arcHeight = 2.0f;                // lift of the path's middle above the straight line
    engine::Vector3 targetOffset;          // added to the squad root's position
    bool autoStart = false;                // fly (without a callback) whenever enabled
    bool destroyOnArrive = true;           // destroy its own object on arrival

    bool AutoStart() const { return autoStart; }
    void AutoStart(bool on) { autoStart = on; }
    bool DestroyOnArrive() const { return destroyOnArrive; }
    void DestroyOnArrive(bool on) { destroyOnArrive = on; }

    // Starts a flight from here to the squad root, replacing a running one. Without a gameplay
    // root or squad root nothing moves and `onArrived` is never called.
    void MoveToPlayer(std::function<void()> onArrived = {});
    bool IsMoving() const { return _moveTween.IsActive(); }
    // The flight time for a flight from `start` to `end`, seconds (at least 0.1).
    float FlightDuration(engine::Vector3 start, engine::Vector3 end) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::TweenHandle _moveTween;
};

} // namespace game
