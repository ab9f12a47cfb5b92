#pragma once
// Worker threads for slow work (file reads, parsing) whose results come back to the main thread.
//
// Run(work, continuation): `work` runs on a worker thread; its outcome, a Result<R>, is queued and
// handed to `continuation` on whichever thread next calls DrainContinuations() — the main thread,
// once per frame. An exception thrown by `work` becomes a failed Result with the exception's text,
// so the continuation always runs exactly once (unless the pool is destroyed first).

#include "engine/platform/Result.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class WorkerPool {
public:
    explicit WorkerPool(unsigned threadCount = 2);          // at least one thread is started
    ~WorkerPool();                                          // see "Shutdown" below
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pool the game uses; lives until the process exits.
    static WorkerPool& Shared();

    // Queues `work` (callable as R()) for a worker; `continuation` (callable with Result<R>) is
    // queued when the work ends. Both may be move-only. Safe from any thread, including from work.
    template<class Work, class Continuation>
    void Run(Work work, Continuation continuation);

    // Runs, on the calling thread, the continuations queued before this call, oldest first.
    // Continuations queued meanwhile wait for the next call. A continuation that throws is logged
    // as an error and the rest still run. Returns how many ran.
    size_t DrainContinuations();

    // Blocks until no work is queued or running, so every continuation is queued. For tests.
    void WaitIdleForTests();

    unsigned ThreadCount() const { return static_cast<unsigned>(_threads.size()); }

    // Shutdown: the destructor lets running work finish, drops queued work that has not started
    // and every continuation not yet drained (their callables are destroyed, never called), then
    // joins the threads.

private:
    using Job = std::function<void()>;

    void Post(Job work);                      // queues work for a worker
    void Deliver(Job continuation);           // queues a continuation for the drain
    void WorkerLoop();

    std::mutex _mutex;
    std::condition_variable _workReady;
    std::condition_variable _idle;
    std::deque<Job> _work;
    std::vector<Job> _continuations;
    size_t _running = 0;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

template<class Work, class Continuation>
void WorkerPool::Run(Work work, Continuation continuation)
{
    using R = std::invoke_result_t<Work&>;
    static_assert(std::is_invocable_v<Continuation&, Result<R>>,
                  "the continuation must accept the work's Result<R>");

    static_assert(!std::is_reference_v<R>, "work must return a value, not a reference");

    // std::function needs copyable callables; sharing the state lets move-only ones through.
    struct State {
        std::optional<Work> work;
        Continuation continuation;
        std::optional<Result<R>> result;
    };
    auto state = std::make_shared<State>(State{std::move(work), std::move(continuation), std::nullopt});

    Post([this, state]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                (*state->work)();
                state->result = Result<R>::Success();
            } else {
                state->result = Result<R>::Success((*state->work)());
            }
        } catch (const std::exception& e) {
            state->result = Result<R>::Failure(e.what());
        } catch (...) {
            state->result = Result<R>::Failure("unknown exception");
        }
        // The work's captures die here on the worker; the continuation's die on the draining
        // thread, so this job must keep no share of the state once it is delivered.
        state->work.reset();
        Deliver([owned = std::move(state)]() { owned->continuation(std::move(*owned->result)); });
    });
}

} // namespace engine
