/*
 * Implements the calls on tween handles and the building of sequences. A handle refers weakly to
 * shared state, so setters lock it first, do nothing once it is gone or ended, and return the
 * handle for chaining. TweenSequence works out a time and passes it to Tweens::Insert, which
 * checks each step, links tweens to their parent and keeps the list in time order. Times are fixed
 * when a step is added: changing its delay or loops afterwards does not shift the steps placed
 * behind it.
 */
#include "engine/anim/TweenState.h"
#include "engine/anim/Tweens.h"
#include "engine/platform/Log.h"

#include <algorithm>

namespace engine {

using detail::TweenState;

// ---- handles ----

template <class Self>
bool BasicTweenHandle<Self>::IsActive() const
{
    auto s = _state.lock();
    // A state that can be locked is not proof of activity, since something may hold it after the
    // tween completed or was killed.
    return s && !s->ended && !s->completed;
}

template <class Self>
void BasicTweenHandle<Self>::Kill(bool complete)
{
    // The locked pointer keeps the state alive through the call, even if the owner drops its own
    // reference.
    if (auto s = _state.lock()) s->owner->Kill(*s, complete);
}

template <class Self>
Self& BasicTweenHandle<Self>::SetEase(Ease ease)
{
    auto s = _state.lock();
    if (!s || s->ended) return Me();
    if (s->kind == detail::Sequence)
        Log::Warning("Tweens: a sequence has no ease of its own; give its steps eases instead");
    else
        s->ease = ease;
    return Me();
}

template <class Self>
Self& BasicTweenHandle<Self>::SetDelay(float seconds)
{
    auto s = _state.lock();
    // Negative delays count as 0. For a step the delay adds to its place: at 2 with delay 0.5 and
    // duration 1, it ends at 3.5.
    if (s && !s->ended) s->delay = std::max(0.0f, seconds);
    return Me();
}

template <class Self>
Self& BasicTweenHandle<Self>::SetLoops(int loops, TweenLoop type)
{
    auto s = _state.lock();
    if (!s || s->ended) return Me();
    if (s->kind == detail::Sequence) {
        Log::Warning("Tweens: sequences do not loop; SetLoops ignored");
        return Me();
    }
    // An endless step would make the sequence's TotalTime infinite and leave Append no end to
    // place the next step at.
    if (loops < 0 && (s->parent || s->duration <= 0)) {
        Log::Warning(s->parent ? "Tweens: a step of a sequence cannot loop forever; it plays once"
                               : "Tweens: a tween of no duration cannot loop forever; it plays once");
        loops = 1;
    }
    // Stored loops are -1 or at least 1: -5 becomes -1 and 0 becomes 1.
    s->loops = loops < 0 ? -1 : std::max(1, loops);
    s->loopType = type;
    return Me();
}

template <class Self>
Self& BasicTweenHandle<Self>::SetRealTime(bool realTime)
{
    auto s = _state.lock();
    if (s && !s->ended) s->realTime = realTime;
    return Me();
}

template <class Self>
Self& BasicTweenHandle<Self>::SetTarget(GameObject& target)
{
    auto s = _state.lock();
    if (s && !s->ended) {
        // The driver keeps its own Ref, so this changes the object that HasDeadTarget and Involves
        // see, not the one being moved.
        s->target = Ref<GameObject>(&target);
        s->hasTarget = true;
    }
    return Me();
}

template <class Self>
Self& BasicTweenHandle<Self>::OnStart(std::function<void()> callback)
{
    auto s = _state.lock();
    // One slot per event: a second call replaces the earlier callback. The other three setters
    // work alike.
    if (s && !s->ended) s->onStart = std::move(callback);
    return Me();
}

template <class Self>
Self& BasicTweenHandle<Self>::OnUpdate(std::function<void()> callback)
{
    auto s = _state.lock();
    if (s && !s->ended) s->onUpdate = std::move(callback);
    return Me();
}

template <class Self>
Self& BasicTweenHandle<Self>::OnComplete(std::function<void()> callback)
{
    auto s = _state.lock();
    if (s && !s->ended) s->onComplete = std::move(callback);
    return Me();
}

template <class Self>
Self& BasicTweenHandle<Self>::OnKill(std::function<void()> callback)
{
    auto s = _state.lock();
    if (s && !s->ended) s->onKill = std::move(callback);
    return Me();
}

// The templates are defined in a source file, so each handle type in use has to be instantiated
// here to link.
template class BasicTweenHandle<TweenHandle>;
template class BasicTweenHandle<TweenSequence>;

// Refers to the same state as the sequence, which lets a sequence be added to another one as a
// step.
TweenHandle::TweenHandle(const TweenSequence& sequence) : BasicTweenHandle(sequence._state) {}

// ---- sequences ----

void Tweens::Insert(TweenState& sequence, float at, const std::shared_ptr<TweenState>& step, bool isTween)
{
    if (sequence.ended) return;
    if (sequence.stepped) {
        Log::Warning("Tweens: steps can be added to a sequence only before it starts; ignored");
        return;
    }
    if (!step) {
        Log::Warning("Tweens: cannot add an ended or empty tween to a sequence");
        return;
    }
    if (isTween) {
        bool loop = false;
        // Climbs from the sequence through its parents. If A holds B, adding A to B is found when
        // p reaches A; such a cycle would make TotalTime recurse without end.
        for (const TweenState* p = &sequence; p; p = p->parent) loop = loop || p == step.get();
        const char* problem = loop                          ? "a sequence cannot hold itself"
                              : step->owner != this         ? "the tween belongs to another World"
                              : step->parent                ? "the tween is in a sequence already"
                              : step->ended || step->stepped ? "the tween has already started or ended"
                                                             : nullptr;
        if (problem) {
            Log::Warning(std::string("Tweens: cannot add the tween to the sequence: ") + problem);
            return;
        }
        // SetLoops turns down endless loops only when a parent is already set, so a tween made
        // endless before being added is caught here.
        if (step->loops < 0) {
            Log::Warning("Tweens: a step of a sequence cannot loop forever; it plays once");
            step->loops = 1;
        }
        step->parent = &sequence;
        // Callbacks do not change this. After appending a 2 s tween and a callback to an empty
        // sequence, Join still starts at 0, beside the tween.
        sequence.lastInsertAt = at;
    }
    // After any step placed at the same time, so equal times keep the order of adding.
    auto pos = std::upper_bound(sequence.steps.begin(), sequence.steps.end(), at,
                                [](float t, const TweenState::Step& s) { return t < s.at; });
    sequence.steps.insert(pos, TweenState::Step{step, std::max(0.0f, at)});
}

TweenSequence& TweenSequence::Append(const TweenHandle& tween)
{
    // Duration() is evaluated before the insertion, so it is the end of the sequence without the
    // new tween.
    if (auto s = _state.lock()) s->owner->Insert(*s, Duration(), tween._state.lock(), true);
    return *this;
}

TweenSequence& TweenSequence::Join(const TweenHandle& tween)
{
    // Before any tween has been added this is 0, so Join then starts with the sequence.
    if (auto s = _state.lock()) s->owner->Insert(*s, s->lastInsertAt, tween._state.lock(), true);
    return *this;
}

TweenSequence& TweenSequence::Insert(float at, const TweenHandle& tween)
{
    if (auto s = _state.lock()) s->owner->Insert(*s, at, tween._state.lock(), true);
    return *this;
}

TweenSequence& TweenSequence::AppendInterval(float seconds)
{
    auto s = _state.lock();
    if (!s || s->ended) return *this;
    if (s->stepped) {
        Log::Warning("Tweens: steps can be added to a sequence only before it starts; ignored");
        return *this;
    }
    // After a 2 s step, AppendInterval(1) moves the end to 3, where the next Append starts. A step
    // that ends later still extends the sequence.
    s->intervalEnd = Duration() + std::max(0.0f, seconds);
    return *this;
}

// A callback takes no time, so the next Append starts at the same moment.
TweenSequence& TweenSequence::AppendCallback(std::function<void()> callback) { return InsertCallback(Duration(), std::move(callback)); }

TweenSequence& TweenSequence::InsertCallback(float at, std::function<void()> callback)
{
    auto s = _state.lock();
    if (!s) return *this;
    auto step = std::make_shared<TweenState>();
    step->owner = s->owner;
    // Set here because Insert links only tweens. Passing false for isTween also skips the check
    // that refuses a step with a parent. If Insert declines, the step is freed on return.
    step->parent = s.get();
    step->kind = detail::Callback;
    step->callback = std::move(callback);
    s->owner->Insert(*s, at, step, false);
    return *this;
}

float TweenSequence::Duration() const
{
    auto s = _state.lock();
    // Step times count from after the sequence's delay; leaving it in would make Append count the
    // delay twice.
    return s ? static_cast<float>(detail::TotalTime(*s) - s->delay) : 0.0f;
}

} // namespace engine
