#pragma once
// Routines: C++20 coroutines owned by a component and stepped once a frame by the World.
//
//   Routine Intro() { co_await WaitForSeconds(1.5f); animator.SetTrigger(hash); }
//   _intro = StartRoutine(Intro());
//
// A routine's first step runs inside StartRoutine. It stops when its owner is disabled or
// destroyed, or on request; stopping destroys its frame, so the destructors of its locals run.
// A routine stopped from inside its own step finishes that step and never resumes.
// A wait is measured on the clock of the World that runs the routine, whichever World is current.
// Routine frames are recycled, so starting one allocates nothing once the game has warmed up.
// Main thread only, like every scene object.

#include "engine/core/Ref.h"

#include <array>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

class Component;
class RoutineScheduler;
struct Time;

namespace detail {

enum class WaitKind { None, NextFrame, GameTime, RealTime, Condition };

// What an awaiter asks for: a length, not a deadline. The scheduler that runs the routine turns
// it into a deadline on its own World's clock when the routine suspends.
struct Wait {
    WaitKind kind = WaitKind::None;
    double seconds = 0;              // GameTime, RealTime: how long from the suspension
    std::function<bool()> condition; // Condition
};

inline constexpr std::size_t NotTimed = static_cast<std::size_t>(-1); // waits on no deadline

// What the scheduler keeps in each routine's frame.
struct RoutineState {
    Wait wait;
    double until = 0;          // game or real clock value at which the wait ends
    std::int64_t frame = 0;    // the frame in which the wait began; no wait ends in it
    Ref<Component> owner;
    RoutineScheduler* scheduler = nullptr;
    Handle id;                 // alive while the routine runs; what its handles test
    std::size_t slot = 0;      // index in the scheduler's list
    std::size_t timedSlot = NotTimed; // index in the scheduler's deadline heap of its wait's clock
    // The other running routines whose owners share this one's bucket, in start order.
    RoutineState* previousInBucket = nullptr;
    RoutineState* nextInBucket = nullptr;
    bool resuming = false;
    bool stopRequested = false;
};

// Coroutine frames come from free lists by size class and go back to them; the lists are emptied
// when the last World goes, since no routine can run without one.
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* frame, std::size_t size) noexcept;
void ReleaseCachedRoutineFrames() noexcept;

} // namespace detail

// The return type of a routine body.
class Routine {
public:
    struct promise_type {
        detail::RoutineState state;

        static void* operator new(std::size_t size) { return detail::AllocateRoutineFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { detail::FreeRoutineFrame(frame, size); }

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _handle(h) {}
    Routine(Routine&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
    Routine& operator=(Routine&& o) noexcept
    {
        if (this != &o) {
            if (_handle) _handle.destroy();
            _handle = std::exchange(o._handle, {});
        }
        return *this;
    }
    ~Routine()
    {
        if (_handle) _handle.destroy();
    }

    // Hands the coroutine over (used by the scheduler).
    Handle Release() { return std::exchange(_handle, {}); }

private:
    Handle _handle;
};

// A started routine, as seen by its owner. Copies name the same routine; the handle never keeps
// it alive. IsRunning is true only until the routine has ended, for whatever reason.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const { return detail::HandleTable::IsAlive(_id); }
    explicit operator bool() const { return IsRunning(); }
    void Reset() { *this = RoutineHandle(); }

private:
    friend class RoutineScheduler;
    RoutineHandle(Routine::Handle frame, detail::Handle id) : _frame(frame), _id(id) {}
    Routine::Handle _frame; // valid only while _id is alive
    detail::Handle _id;
};

namespace detail {
struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().state.wait = std::move(wait); }
    void await_resume() const noexcept {}
};
} // namespace detail

// Resumes on the next frame.
inline detail::WaitAwaiter NextFrame() { return {{detail::WaitKind::NextFrame, 0, {}}}; }
// Resumes once `seconds` of game time (scaled; frozen at time scale 0) have passed.
inline detail::WaitAwaiter WaitForSeconds(float seconds) { return {{detail::WaitKind::GameTime, seconds, {}}}; }
// Resumes once `seconds` of real time have passed, whatever the time scale.
inline detail::WaitAwaiter WaitForSecondsRealtime(float seconds)
{
    return {{detail::WaitKind::RealTime, seconds, {}}};
}
// Resumes on the first frame on which `condition` holds (tested from the next frame on).
inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition)
{
    return {{detail::WaitKind::Condition, 0, std::move(condition)}};
}
// Resumes once the other routine has ended.
inline detail::WaitAwaiter WaitForRoutine(RoutineHandle other)
{
    return WaitUntil([other] { return !other.IsRunning(); });
}
// Resumes once an asynchronous operation (anything with IsDone()) has completed. The operation
// is copied; handle types share their state.
template <class Op>
detail::WaitAwaiter WaitFor(Op op)
{
    return WaitUntil([op = std::move(op)] { return op.IsDone(); });
}

// Steps the routines of one World on that World's clock. Owned by the World.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& clock) : _clock(clock) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(RoutineHandle& handle);
    void StopAllOwnedBy(const Component& owner);
    // Resumes, in the order they were started, the routines whose wait is over. A wait never ends
    // in the frame in which it began; routines started during the step wait for the next one.
    void Step();
    std::size_t Count() const { return _routines.size() - _holes; } // running routines
    void Clear();

private:
    // Routines waiting on one clock, by deadline (a binary heap): a step looks only at those due.
    struct TimedWait {
        double until;
        detail::RoutineState* state;
    };
    using Deadlines = std::vector<TimedWait>;

    void Resume(Routine::Handle frame);
    void Queue(detail::RoutineState& state);
    void Unqueue(detail::RoutineState& state);
    void Finish(Routine::Handle frame);
    void Compact();
    std::size_t NextToVisit(std::size_t from, std::size_t end) const;
    void MarkDue(Deadlines& heap, double now);
    Deadlines& DeadlinesOf(detail::WaitKind kind)
    {
        return kind == detail::WaitKind::RealTime ? _realWaits : _gameWaits;
    }
    static void PushDeadline(Deadlines& heap, detail::RoutineState& state);
    static void RemoveDeadline(Deadlines& heap, std::size_t at);
    static void SetBit(std::vector<std::uint64_t>& bits, std::size_t slot, bool on);
    static std::uint64_t OwnerHash(const Component* owner);
    static std::size_t OwnerBucket(const Component* owner);
    std::uint8_t& OwnerMark(const Component* owner);

    const Time& _clock;
    std::vector<Routine::Handle> _routines; // in start order; an ended routine leaves an empty slot
    std::size_t _holes = 0;                 // empty slots, removed at the end of a step once they are many
    // Bits by slot: routines to look at every step (next frame, a condition), and those whose
    // deadline has passed, taken out of their heap at the start of this step.
    std::vector<std::uint64_t> _everyStep, _due;
    Deadlines _gameWaits, _realWaits;
    // Running routines listed by a hash of their owner, in start order: stopping a component's
    // routines (every pooled object going back) walks only the few of its bucket, never all.
    static constexpr std::size_t OwnerBuckets = 1024;
    std::array<detail::RoutineState*, OwnerBuckets> _bucketFirst{}, _bucketLast{};
    // Running routines counted by another part of their owner's hash, up to a count that then
    // sticks: most components switched off have none, and are turned away without a walk.
    static constexpr std::size_t OwnerMarks = std::size_t{1} << 16;
    static constexpr std::uint8_t MarkFull = 255;
    std::vector<std::uint8_t> _ownerMarks = std::vector<std::uint8_t>(OwnerMarks);
};

} // namespace engine
