/*
 * Runs tweens as shared states held in one list, while callers keep only weak handles. The
 * creation calls build a state, give it a driver where one is needed and append it; nothing moves
 * until Step. Step advances each top-level state's clock and hands it to Run, which recurses
 * through sequence steps, applies the eased value and calls user code. That code may kill or add
 * tweens at any point, so ending a tween only sets flags, and the entries leave the list once the
 * pass is over.
 */
#include "engine/anim/Tweens.h"

#include "engine/anim/TweenState.h"
#include "engine/platform/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

using detail::TweenState;

namespace {

// Marks a tween and all its steps ended, so no handle to any of them acts any more.
void MarkEnded(TweenState& s)
{
    s.ended = true;
    for (TweenState::Step& step : s.steps) MarkEnded(*step.tween);
}

// Once-only callbacks are moved out before the call: the callback may replace them or end the tween.
void CallOnce(std::function<void()>& f)
{
    if (!f) return;
    auto call = std::move(f);
    f = nullptr;
    call();
}

// Kill notices of the steps, deepest first, once the sequence holding them has ended.
void NotifyStepsKilled(TweenState& s)
{
    for (TweenState::Step& step : s.steps) {
        auto keep = step.tween;
        NotifyStepsKilled(*keep);
        CallOnce(keep->onKill);
    }
}

} // namespace

// Shutdown may have run already; a second call finds an empty list and does nothing.
Tweens::~Tweens() { Shutdown(); }

void Tweens::Shutdown()
{
    // At teardown the objects the callbacks would talk to are gone already.
    for (auto& s : _tweens) MarkEnded(*s);
    _tweens.clear();
}

// ---- creation ----

std::shared_ptr<TweenState> Tweens::NewState(int kind, float duration, GameObject* target)
{
    // The state is not in the list yet, so the caller can finish setting it up before Add. A
    // negative duration becomes 0.
    auto s = std::make_shared<TweenState>();
    s->owner = this;
    s->kind = kind;
    s->duration = std::max(0.0f, duration);
    if (target) {
        s->target = Ref<GameObject>(target);
        // Kept apart from the reference, so that a target that has died can be told from no target
        // at all.
        s->hasTarget = true;
    }
    return s;
}

TweenHandle Tweens::Add(std::shared_ptr<TweenState> state)
{
    // The handle has to be made first, because the push moves the pointer away.
    TweenHandle handle{std::weak_ptr<TweenState>(state)};
    _tweens.push_back(std::move(state));
    return handle;
}

TweenHandle Tweens::Move(Transform& t, Vector3 worldTarget, float duration)
{
    auto s = NewState(detail::Tweener, duration, &t.gameObject());
    s->driver = detail::MakeMoveDriver(t, worldTarget, false);
    return Add(std::move(s));
}

TweenHandle Tweens::MoveLocal(Transform& t, Vector3 localTarget, float duration)
{
    auto s = NewState(detail::Tweener, duration, &t.gameObject());
    s->driver = detail::MakeMoveDriver(t, localTarget, true);
    return Add(std::move(s));
}

TweenHandle Tweens::MovePath(Transform& t, std::vector<Vector3> worldWaypoints, float duration, PathOptions options)
{
    auto s = NewState(detail::Tweener, duration, &t.gameObject());
    s->driver = detail::MakePathDriver(t, std::move(worldWaypoints), options);
    return Add(std::move(s));
}

TweenHandle Tweens::Rotate(Transform& t, Quaternion worldTarget, float duration)
{
    auto s = NewState(detail::Tweener, duration, &t.gameObject());
    s->driver = detail::MakeRotateDriver(t, worldTarget, false);
    return Add(std::move(s));
}

TweenHandle Tweens::RotateLocal(Transform& t, Quaternion localTarget, float duration)
{
    auto s = NewState(detail::Tweener, duration, &t.gameObject());
    s->driver = detail::MakeRotateDriver(t, localTarget, true);
    return Add(std::move(s));
}

TweenHandle Tweens::RotateBy(Transform& t, Vector3 eulerDegrees, float duration)
{
    auto s = NewState(detail::Tweener, duration, &t.gameObject());
    s->driver = detail::MakeRotateByDriver(t, eulerDegrees);
    return Add(std::move(s));
}

TweenHandle Tweens::LookAt(Transform& t, Vector3 worldPoint, float duration, Vector3 up)
{
    auto s = NewState(detail::Tweener, duration, &t.gameObject());
    s->driver = detail::MakeLookAtDriver(t, worldPoint, up);
    return Add(std::move(s));
}

TweenHandle Tweens::Scale(Transform& t, Vector3 localScale, float duration)
{
    auto s = NewState(detail::Tweener, duration, &t.gameObject());
    s->driver = detail::MakeScaleDriver(t, localScale);
    return Add(std::move(s));
}

TweenHandle Tweens::Value(float from, float to, float duration, std::function<void(float)> setter)
{
    auto s = NewState(detail::Tweener, duration, nullptr);
    s->driver = detail::MakeValueDriver(from, to, std::move(setter));
    return Add(std::move(s));
}

TweenHandle Tweens::Delay(float seconds, std::function<void()> onComplete)
{
    auto s = NewState(detail::Tweener, seconds, nullptr);
    // With no driver there is nothing to ease; Run only lets the time pass and then completes it.
    s->ease = Ease::Linear;
    s->onComplete = std::move(onComplete);
    return Add(std::move(s));
}

TweenSequence Tweens::Sequence()
{
    // The duration stays 0 because Run takes a sequence's length from detail::TotalTime.
    auto s = NewState(detail::Sequence, 0, nullptr);
    s->ease = Ease::Linear;
    TweenSequence handle{std::weak_ptr<TweenState>(s)};
    _tweens.push_back(std::move(s));
    return handle;
}

// ---- stepping ----

void Tweens::Step(FramePhase phase)
{
    if (phase != FramePhase::Animate) return;
    const Time& time = _world.time();
    // Tweens started by callbacks during this pass start next frame.
    const std::size_t count = _tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<TweenState> s = _tweens[i]; // a callback may grow the list
        // A tween placed in a sequence can still be in this list; its sequence runs it, so
        // stepping it here would advance it twice.
        if (s->ended || s->parent) continue;
        if (detail::HasDeadTarget(*s)) {
            MarkEnded(*s);
            continue;
        }
        // Only the top-level state's clock is read; steps get their time from it through Run.
        s->elapsed += s->realTime ? time.unscaledDeltaTime : time.deltaTime;
        // While this is set, Kill with complete only leaves a request in pendingComplete, so a
        // callback cannot re-enter Run on the same tween.
        s->running = true;
        const bool alive = Run(*s, s->elapsed, *s);
        s->running = false;
        // A callback ended it, and End has already sent its notices.
        if (!alive || s->ended) continue;
        // Reaching the end by itself takes precedence: a completion asked for during that same
        // step then needs no second run.
        if (s->completed)
            End(*s, true);
        else if (s->pendingComplete)
            CompleteNow(*s);
    }
    // Erasing waits until here so the indices used in the loop stay valid.
    std::erase_if(_tweens, [](const std::shared_ptr<TweenState>& s) { return s->ended || s->parent; });
}

// Passes false up through all levels as soon as the root has ended, so nothing more is applied or
// called after a kill. For a sequence step, elapsed counts from the step's place on the timeline:
// placed at 1.5 with a delay of 0.5, at sequence time 2.25 it gets 0.75 and has a local time of
// 0.25.
bool Tweens::Run(TweenState& s, double elapsed, TweenState& root)
{
    // A sequence visits its finished steps again on each run; this keeps them from being applied
    // twice.
    if (s.completed) return true;
    s.stepped = true;
    const double local = elapsed - s.delay;
    if (local < 0) return true;

    if (!s.began) {
        // Set before any user code runs, so the start happens once.
        s.began = true;
        if (s.kind == detail::Callback) {
            // A callback step is complete before its call and returns here, so it never reaches
            // onUpdate or onComplete.
            s.completed = true;
            CallOnce(s.callback);
            return !root.ended;
        }
        if (s.driver) s.driver->Begin();
        CallOnce(s.onStart);
        if (root.ended) return false;
    }

    bool done = false;
    if (s.kind == detail::Sequence) {
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            // Holds the step alive while its callbacks run.
            auto step = s.steps[i].tween;
            if (!Run(*step, local - s.steps[i].at, root)) return false;
        }
        // TotalTime counts the delay, which local has already left out.
        done = local >= detail::TotalTime(s) - s.delay;
    } else if (s.kind == detail::Tweener) {
        // A negative total marks an endless tween, which is never done by time. With a duration of
        // 0 and a finite loop count the total is 0, so the first run finishes it at progress 1.
        const double total = s.loops < 0 ? -1 : static_cast<double>(s.duration) * s.loops;
        done = total >= 0 && local >= total;
        float progress = 1;
        if (done) {
            // A yoyo with an even number of loops ends where it began.
            if (s.loopType == TweenLoop::Yoyo && s.loops % 2 == 0) progress = 0;
        } else if (s.duration > 0) {
            // With a duration of 2 and a local time of 2.5, cycles is 1.25: one whole loop and
            // progress 0.25. Under Yoyo loop 1 runs backwards, so progress becomes 0.75.
            const double cycles = local / s.duration;
            const double whole = std::floor(cycles);
            progress = static_cast<float>(cycles - whole);
            if (s.loopType == TweenLoop::Yoyo && static_cast<long long>(whole) % 2 == 1) progress = 1 - progress;
        }
        if (s.driver) {
            s.driver->Apply(EvaluateEase(s.ease, progress));
            if (root.ended) return false; // a value setter is user code
        }
    }

    if (s.onUpdate) {
        // Called through a copy, since the callback may replace onUpdate while it runs; unlike the
        // once-only callbacks it must stay in place for the next step.
        auto call = s.onUpdate;
        call();
        if (root.ended) return false;
    }
    if (done) {
        s.completed = true;
        // A step reports completion here while its sequence runs on. The root leaves this to End,
        // which marks it ended before calling anything.
        if (&s != &root) {
            CallOnce(s.onComplete);
            if (root.ended) return false;
        }
    }
    return true;
}

void Tweens::End(TweenState& s, bool completed)
{
    if (s.ended) return;
    // Marked first, so a callback that kills this tween again finds it ended and returns. The
    // order after that is its own onComplete, the steps' onKill, then its own onKill.
    MarkEnded(s);
    if (completed) CallOnce(s.onComplete);
    NotifyStepsKilled(s);
    CallOnce(s.onKill);
}

void Tweens::Kill(TweenState& s, bool complete)
{
    if (s.ended) return;
    if (s.parent) {
        Log::Warning("Tweens: a tween inside a sequence is stopped through its sequence; Kill ignored");
        return;
    }
    if (!complete) {
        End(s, false);
        return;
    }
    if (s.running) {
        s.pendingComplete = true; // finished right after its current step
        return;
    }
    CompleteNow(s);
}

void Tweens::CompleteNow(TweenState& s)
{
    s.pendingComplete = false;
    // Completing would write to the dead object, so it is dropped without callbacks, as in Step.
    if (detail::HasDeadTarget(s)) {
        MarkEnded(s);
        return;
    }
    if (s.loops < 0) s.loops = 1; // an endless tween completes at the end of one loop
    s.running = true;
    // Jumps the clock to the end. In a sequence the finished steps are skipped and the others run
    // in list order.
    const bool alive = Run(s, detail::TotalTime(s), s);
    s.running = false;
    if (alive && !s.ended) End(s, true);
}

// ---- control ----

template <class Pred>
int Tweens::KillWhere(Pred pred, bool complete)
{
    int killed = 0;
    // Tweens that callbacks add during the loop lie past this count and survive. Nothing is erased
    // here, so KillWhere can also be called from a callback inside Step.
    const std::size_t count = _tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<TweenState> s = _tweens[i];
        if (s->ended || s->parent || !pred(*s)) continue;
        Kill(*s, complete);
        // Also counts a running tween whose completion was only put off until its step ends.
        ++killed;
    }
    return killed;
}

int Tweens::KillAllOn(const GameObject& object, bool complete)
{
    return KillWhere([&object](const TweenState& s) { return detail::Involves(s, &object); }, complete);
}

int Tweens::KillAllOn(const Transform& transform, bool complete) { return KillAllOn(transform.gameObject(), complete); }

void Tweens::KillAll(bool complete)
{
    KillWhere([](const TweenState&) { return true; }, complete);
}

bool Tweens::IsTweening(const GameObject& object) const
{
    // Ended tweens stay in the list until the next Step has passed, so they must be filtered out.
    for (const auto& s : _tweens)
        if (!s->ended && !s->parent && detail::Involves(*s, &object)) return true;
    return false;
}

std::size_t Tweens::ActiveCount() const
{
    return static_cast<std::size_t>(std::count_if(_tweens.begin(), _tweens.end(), [](const auto& s) { return !s->ended && !s->parent; }));
}

} // namespace engine
