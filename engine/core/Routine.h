#pragma once
// Routines: C++20 coroutines owned by a component and stepped once a frame by the World.
//
//   Routine Intro() { co_await WaitForSeconds(1.5f); animator.SetTrigger(hash); }
//   _intro = StartRoutine(Intro());
//
// A routine's first step runs inside StartRoutine. It stops when its owner is disabled or
// destroyed, or on request; stopping destroys its frame, so the destructors of its locals run.
// A routine stopped from inside its own step finishes that step and never resumes.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Component;

namespace detail {

struct RoutineState;

enum class WaitKind { None, NextFrame, GameTime, RealTime, Condition };

struct Wait {
    WaitKind kind = WaitKind::None;
    double until = 0;                // game or real clock value at which the wait ends
    std::function<bool()> condition; // for WaitKind::Condition
    std::int64_t frame = 0;          // the frame in which the wait began; no wait ends in it
};

} // namespace detail

// The return type of a routine body.
class Routine {
public:
    struct promise_type {
        detail::Wait wait;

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

// A started routine, as seen by its owner. Copies share the routine; the handle never keeps it
// alive. IsRunning is true only until the routine has ended, for whatever reason.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : _state(std::move(s)) {}
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    void Reset() { _state.reset(); }

private:
    friend class RoutineScheduler;
    std::weak_ptr<detail::RoutineState> _state;
};

namespace detail {
std::int64_t CurrentFrame();
template <class F>
struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h)
    {
        wait.frame = CurrentFrame();
        h.promise().wait = std::move(wait);
    }
    void await_resume() const noexcept {}
};
using BasicAwaiter = WaitAwaiter<void>;
double GameClockNow();
double RealClockNow();
} // namespace detail

// Resumes on the next frame.
inline detail::BasicAwaiter NextFrame() { return {{detail::WaitKind::NextFrame, 0, {}}}; }
// Resumes once `seconds` of game time (scaled; frozen at time scale 0) have passed.
inline detail::BasicAwaiter WaitForSeconds(float seconds)
{
    return {{detail::WaitKind::GameTime, detail::GameClockNow() + seconds, {}}};
}
// Resumes once `seconds` of real time have passed, whatever the time scale.
inline detail::BasicAwaiter WaitForSecondsRealtime(float seconds)
{
    return {{detail::WaitKind::RealTime, detail::RealClockNow() + seconds, {}}};
}
// Resumes on the first frame on which `condition` holds (tested from the next frame on).
inline detail::BasicAwaiter WaitUntil(std::function<bool()> condition)
{
    return {{detail::WaitKind::Condition, 0, std::move(condition)}};
}
// Resumes once the other routine has ended.
inline detail::BasicAwaiter WaitForRoutine(RoutineHandle other)
{
    return WaitUntil([other] { return !other.IsRunning(); });
}
// Resumes once an asynchronous operation (anything with IsDone()) has completed. The operation
// is copied; handle types share their state.
template <class Op>
detail::BasicAwaiter WaitFor(Op op)
{
    return WaitUntil([op = std::move(op)] { return op.IsDone(); });
}

// Steps the routines of one World. Owned by the World.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Component& owner, Routine routine);
    void Stop(RoutineHandle& handle);
    void StopAllOwnedBy(const Component& owner);
    // Resumes every routine whose wait is over. A wait never ends in the frame in which it began.
    void Step(std::int64_t frame, double gameTime, double realTime);
    std::size_t Count() const { return _routines.size(); }
    void Clear();

private:
    void Resume(const std::shared_ptr<detail::RoutineState>& s);
    void Finish(detail::RoutineState& s);
    std::vector<std::shared_ptr<detail::RoutineState>> _routines;
    std::vector<std::shared_ptr<detail::RoutineState>> _stepping;
};

} // namespace engine
