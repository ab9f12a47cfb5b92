#pragma once
// The tween runner: eased moves, paths, turns, scales, values and delays, and sequences of them,
// stepped in FramePhase::Animate (after routines, before LateUpdate) on game time, or on real
// time per tween. Reach it with world.System<Tweens>(). Main thread only.
//
// A tween takes its start values when it starts (after its delay), so a move appended to a
// sequence starts from wherever the previous steps left the object. A tween created during a
// frame's updates takes that frame's time; one created by a tween callback starts next frame.
// A tween never touches a destroyed object: once its target (or any target inside a sequence)
// is destroyed it is dropped at its next step, without callbacks, as they belong to the dead object.

#include "engine/anim/Ease.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Tweens;
class TweenSequence;
namespace detail {
struct TweenState;
}

enum class TweenLoop {
    Restart, // each loop runs from the start value to the end value
    Yoyo,    // every second loop runs back
};

struct PathOptions {
    int resolution = 10;         // samples per segment of the arc-length table
    bool lookAlongPath = false;  // turn the object's +z along its direction of travel
    float lookAhead = 0.01f;     // fraction of the path looked ahead for that direction
    Vector3 up = Vector3::Up();
};

// A weak, copyable handle to a tween. Empty, ended and killed handles do nothing; the settings
// return the handle so they chain, and take effect at the next step.
template <class Self>
class BasicTweenHandle {
public:
    BasicTweenHandle() = default;

    // ---- state ----
    // Neither completed nor killed (a tween inside a sequence: its sequence is running and it has not completed).
    bool IsActive() const;
    // Stops it at once. complete=false: OnKill runs, OnComplete doesn't. complete=true: it jumps to
    // its end first (a sequence runs its remaining steps and callbacks), then OnComplete and OnKill run.
    // A tween inside a sequence is stopped through its sequence (warning).
    void Kill(bool complete = false);

    // ---- settings ----
    Self& SetEase(Ease ease);                                       // default OutQuad; not for sequences
    Self& SetDelay(float seconds);                                  // wait before starting
    Self& SetLoops(int loops, TweenLoop type = TweenLoop::Restart); // -1: forever; not for sequences or their steps
    Self& SetRealTime(bool realTime = true);                        // real time: runs on while paused; a sequence's steps follow the sequence
    Self& SetTarget(GameObject& target);                            // dies with it; KillAllOn finds it

    // ---- callbacks (each may start or kill tweens, this one included) ----
    Self& OnStart(std::function<void()> callback);    // when it starts, after its delay
    Self& OnUpdate(std::function<void()> callback);   // after each step that changed it
    Self& OnComplete(std::function<void()> callback); // when it reaches its end
    Self& OnKill(std::function<void()> callback);     // once, whenever it ends: completed or killed

    bool operator==(const BasicTweenHandle& o) const { return !_state.owner_before(o._state) && !o._state.owner_before(_state); }

protected:
    friend class Tweens;
    friend class TweenHandle;
    friend class TweenSequence;
    explicit BasicTweenHandle(std::weak_ptr<detail::TweenState> state) : _state(std::move(state)) {}
    Self& Me() { return static_cast<Self&>(*this); }

    std::weak_ptr<detail::TweenState> _state;
};

class TweenHandle : public BasicTweenHandle<TweenHandle> {
public:
    TweenHandle() = default;
    TweenHandle(const TweenSequence& sequence); // a sequence is a tween too (implicit on purpose)

private:
    friend class Tweens;
    friend class TweenSequence;
    explicit TweenHandle(std::weak_ptr<detail::TweenState> state) : BasicTweenHandle(std::move(state)) {}
};

// Steps placed on a timeline. Steps can be added only before the sequence's first step.
class TweenSequence : public BasicTweenHandle<TweenSequence> {
public:
    TweenSequence() = default;

    TweenSequence& Append(const TweenHandle& tween);           // after everything so far
    TweenSequence& Join(const TweenHandle& tween);             // together with the step added last
    TweenSequence& Insert(float at, const TweenHandle& tween); // at `at` seconds from the start
    TweenSequence& AppendInterval(float seconds);
    TweenSequence& AppendCallback(std::function<void()> callback);
    TweenSequence& InsertCallback(float at, std::function<void()> callback);

    // Seconds from its start to its end, its own delay not included.
    float Duration() const;

private:
    friend class Tweens;
    explicit TweenSequence(std::weak_ptr<detail::TweenState> state) : BasicTweenHandle(std::move(state)) {}
};

class Tweens final : public WorldSystem {
public:
    explicit Tweens(World& world) : _world(world) {}
    ~Tweens() override;

    void Step(FramePhase phase) override;
    void Shutdown() override; // drops every tween without callbacks

    // ---- transform tweens: the object is the target; durations in seconds ----
    TweenHandle Move(Transform& transform, Vector3 worldTarget, float duration);
    TweenHandle MoveLocal(Transform& transform, Vector3 localTarget, float duration);
    // Along a Catmull-Rom curve from where the object stands through `worldWaypoints`, at even speed.
    TweenHandle MovePath(Transform& transform, std::vector<Vector3> worldWaypoints, float duration, PathOptions options = {});
    TweenHandle Rotate(Transform& transform, Quaternion worldTarget, float duration);
    TweenHandle RotateLocal(Transform& transform, Quaternion localTarget, float duration);
    // Turns by Euler angles (degrees) about the object's own axes; may turn past 360.
    TweenHandle RotateBy(Transform& transform, Vector3 eulerDegrees, float duration);
    // Turns to face `worldPoint` (taken when it starts), no axis locked.
    TweenHandle LookAt(Transform& transform, Vector3 worldPoint, float duration, Vector3 up = Vector3::Up());
    TweenHandle Scale(Transform& transform, Vector3 localScale, float duration);

    // ---- other tweens ----
    // Calls `setter` with the value each step. Give it a target (SetTarget) when the setter
    // touches an object, so it dies with that object.
    TweenHandle Value(float from, float to, float duration, std::function<void(float)> setter);
    // Does nothing for `seconds`, then completes.
    TweenHandle Delay(float seconds, std::function<void()> onComplete = {});
    TweenSequence Sequence();

    // ---- control ----
    // Kills every tween and sequence that moves `object`; returns how many.
    int KillAllOn(const GameObject& object, bool complete = false);
    int KillAllOn(const Transform& transform, bool complete = false);
    void KillAll(bool complete = false);
    bool IsTweening(const GameObject& object) const;
    std::size_t ActiveCount() const; // running tweens and sequences, not counting their steps

private:
    template <class>
    friend class BasicTweenHandle;
    friend class TweenSequence;

    std::shared_ptr<detail::TweenState> NewState(int kind, float duration, GameObject* target);
    TweenHandle Add(std::shared_ptr<detail::TweenState> state);
    // Brings `s` to `elapsed` seconds since it was placed; false when user code ended `root`.
    bool Run(detail::TweenState& s, double elapsed, detail::TweenState& root);
    void End(detail::TweenState& s, bool completed);
    void Kill(detail::TweenState& s, bool complete);
    void CompleteNow(detail::TweenState& s);
    void Insert(detail::TweenState& sequence, float at, const std::shared_ptr<detail::TweenState>& step, bool isTween);
    template <class Pred>
    int KillWhere(Pred pred, bool complete);

    World& _world;
    std::vector<std::shared_ptr<detail::TweenState>> _tweens; // top-level, in creation order
};

} // namespace engine
