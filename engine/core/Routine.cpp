#include "engine/core/Routine.h"

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

#include <exception>

namespace engine {
namespace detail {

struct RoutineState {
    Routine::Handle coroutine;
    Ref<Component> owner;
    bool running = true;
    bool resuming = false;
    bool stopRequested = false;
};

double GameClockNow()
{
    World* w = World::Current();
    return w ? w->time().time : 0.0;
}

std::int64_t CurrentFrame()
{
    World* w = World::Current();
    return w ? w->time().frameCount : 0;
}

double RealClockNow()
{
    World* w = World::Current();
    return w ? w->time().realtimeSinceStartup : 0.0;
}

} // namespace detail

void Routine::promise_type::unhandled_exception()
{
    // A failing routine ends; the failure is logged, never thrown into the frame.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Error("Routine failed with an unknown exception");
    }
}

bool RoutineHandle::IsRunning() const
{
    auto s = _state.lock();
    return s && s->running;
}

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine)
{
    auto state = std::make_shared<detail::RoutineState>();
    state->coroutine = routine.Release();
    state->owner = Ref<Component>(&owner);
    if (!state->coroutine) {
        state->running = false;
        return RoutineHandle(state);
    }
    _routines.push_back(state);
    RoutineHandle handle(state);
    Resume(state); // the first step runs inside the call that starts it
    return handle;
}

void RoutineScheduler::Resume(const std::shared_ptr<detail::RoutineState>& s)
{
    // Keep the state alive across the step: the step may stop this routine or clear the scheduler.
    std::shared_ptr<detail::RoutineState> keep = s;
    keep->resuming = true;
    keep->coroutine.promise().wait = {};
    keep->coroutine.resume();
    keep->resuming = false;
    if (keep->stopRequested || keep->coroutine.done()) Finish(*keep);
}

void RoutineScheduler::Finish(detail::RoutineState& s)
{
    if (!s.running) return;
    s.running = false;
    if (s.coroutine) {
        auto c = std::exchange(s.coroutine, {});
        c.destroy(); // runs the destructors of the routine's locals
    }
    std::erase_if(_routines, [&s](const auto& p) { return p.get() == &s; });
}

void RoutineScheduler::Stop(RoutineHandle& handle)
{
    auto s = handle._state.lock();
    if (!s || !s->running) return;
    if (s->resuming) {
        // Stopped from inside its own step: finish the step, then never resume.
        s->stopRequested = true;
        return;
    }
    Finish(*s);
}

void RoutineScheduler::StopAllOwnedBy(const Component& owner)
{
    std::vector<std::shared_ptr<detail::RoutineState>> owned;
    for (const auto& s : _routines)
        if (s->owner.Raw() == &owner) owned.push_back(s);
    for (const auto& s : owned) {
        if (s->resuming)
            s->stopRequested = true;
        else
            Finish(*s);
    }
}

void RoutineScheduler::Step(std::int64_t frame, double gameTime, double realTime)
{
    _stepping = _routines; // routines started during this step wait for the next frame
    for (const auto& s : _stepping) {
        if (!s->running || s->resuming) continue;
        if (!s->owner) {
            Finish(*s); // the owner is gone; never resume into it
            continue;
        }
        const detail::Wait& w = s->coroutine.promise().wait;
        if (w.kind != detail::WaitKind::None && frame <= w.frame) continue;
        bool ready = false;
        switch (w.kind) {
        case detail::WaitKind::None:
        case detail::WaitKind::NextFrame: ready = true; break;
        case detail::WaitKind::GameTime: ready = gameTime >= w.until; break;
        case detail::WaitKind::RealTime: ready = realTime >= w.until; break;
        case detail::WaitKind::Condition: ready = !w.condition || w.condition(); break;
        }
        if (ready && s->running) Resume(s);
    }
    _stepping.clear();
}

void RoutineScheduler::Clear()
{
    auto all = std::move(_routines);
    _routines.clear();
    for (const auto& s : all) {
        s->running = false;
        if (s->coroutine && !s->resuming) {
            auto c = std::exchange(s->coroutine, {});
            c.destroy();
        }
    }
}

} // namespace engine
