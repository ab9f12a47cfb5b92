#pragma once
// Internals of the tween runner, shared by its source files; not for use elsewhere.

#include "engine/anim/Tweens.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine::detail {

// What a tween changes: takes its start values when the tween starts, then applies eased progress.
struct TweenDriver {
    virtual ~TweenDriver() = default;
    virtual void Begin() = 0;
    // `eased` is 0 at the start and 1 at the end; Back eases go beyond in between.
    virtual void Apply(float eased) = 0;
};

enum TweenKind : int { Tweener = 0, Sequence = 1, Callback = 2 };

struct TweenState {
    struct Step {
        std::shared_ptr<TweenState> tween;
        float at = 0; // seconds from the sequence's start
    };

    Tweens* owner = nullptr;
    TweenState* parent = nullptr; // the sequence holding it; only tested, never followed from a handle
    int kind = Tweener;
    std::unique_ptr<TweenDriver> driver;
    Ref<GameObject> target;
    bool hasTarget = false;

    float delay = 0;
    float duration = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1; // -1: forever
    TweenLoop loopType = TweenLoop::Restart;
    bool realTime = false;

    double elapsed = 0;           // top-level only: seconds since it was created, delay included
    bool stepped = false;         // has run at least once: a sequence takes no more steps
    bool began = false;           // start values taken
    bool completed = false;       // reached its end
    bool ended = false;           // completed or killed: the handle is inactive
    bool running = false;         // inside its own step (a Kill with completion waits for it)
    bool pendingComplete = false;

    std::function<void()> callback; // Callback kind
    std::function<void()> onStart, onUpdate, onComplete, onKill;

    std::vector<Step> steps; // Sequence kind, ordered by `at`
    float intervalEnd = 0;   // end of the last appended interval
    float lastInsertAt = 0;  // where Join places the next tween
};

// Seconds from placement to the end: delay + duration x loops (infinite for endless loops).
double TotalTime(const TweenState& s);
// True when the tween or any of its steps moves a destroyed object.
bool HasDeadTarget(const TweenState& s);
// True when the tween or any of its steps moves `object`.
bool Involves(const TweenState& s, const GameObject* object);

std::unique_ptr<TweenDriver> MakeMoveDriver(Transform& t, Vector3 target, bool local);
std::unique_ptr<TweenDriver> MakePathDriver(Transform& t, std::vector<Vector3> waypoints, PathOptions options);
std::unique_ptr<TweenDriver> MakeRotateDriver(Transform& t, Quaternion target, bool local);
std::unique_ptr<TweenDriver> MakeRotateByDriver(Transform& t, Vector3 eulerDegrees);
std::unique_ptr<TweenDriver> MakeLookAtDriver(Transform& t, Vector3 worldPoint, Vector3 up);
std::unique_ptr<TweenDriver> MakeScaleDriver(Transform& t, Vector3 target);
std::unique_ptr<TweenDriver> MakeValueDriver(float from, float to, std::function<void(float)> setter);

// Spherical interpolation that keeps going past the ends, for eases that overshoot.
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);

} // namespace engine::detail
