#pragma once
// Worker threads for slow work (file reads, parsing) whose results come back to the main thread.
//
// Run(work, continuation): `work` runs on a worker thread; its outcome, a Result<R>, is posted with
// `continuation` to the pool's MainThreadQueue (the engine's main-thread queue unless the pool was
// given another), whose drain hands it to the continuation: World::Step drains the main queue once
// a frame. An exception thrown by `work` becomes a failed Result with the exception's text, so the
// continuation runs exactly once, unless the pool is destroyed first.
//
// Where captures die: the work's captures on the worker that ran it, right after it ran; the
// continuation's on the thread that drains the queue, right after it ran (or was dropped). No
// thread keeps a share of either.

#include "engine/core/RingQueue.h"
#include "engine/platform/Action.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/Result.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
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
    // At least one thread is started. `continuations` must outlive the pool.
    explicit WorkerPool(unsigned threadCount = 2, MainThreadQueue& continuations = MainThreadQueue::Main());
    ~WorkerPool(); // see "Shutdown" below
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pool the game uses; lives until the process exits.
    static WorkerPool& Shared();

    // Queues `work` (callable as R()) for a worker; `continuation` (callable with Result<R>) is
    // posted when the work ends. Both may be move-only. Safe from any thread, including from work.
    template <class Work, class Continuation>
    void Run(Work work, Continuation continuation);

    // Blocks until no work is queued or running, so every continuation is posted, or until the pool
    // begins to shut down. For tests.
    void WaitIdleForTests();

    unsigned ThreadCount() const { return static_cast<unsigned>(_threads.size()); }

    // Shutdown: the destructor, on the thread that drains the continuations, lets running work
    // finish and joins the threads. Queued work that has not started, and work queued meanwhile,
    // is dropped: never run, its captures destroyed on the destroying thread once the threads are
    // joined (so nothing a running job still uses dies under it). Continuations still waiting in
    // the queue are dropped by its drain: never called, their captures destroyed there.

private:
    template <class R, class Work>
    static Result<R> RunCaught(Work& work);

    void Post(Action job); // queues a job for a worker
    void WorkerLoop();

    MainThreadQueue& _continuations;
    // Expires once the pool has shut down: the drain drops the continuations of a pool that is gone.
    std::shared_ptr<const bool> _alive = std::make_shared<const bool>(true);

    std::mutex _mutex;
    std::condition_variable _workReady;
    std::condition_variable _idle;
    RingQueue<Action> _work;
    std::vector<Action> _dropped; // refused or dropped at shutdown; destroyed after the join
    size_t _running = 0;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

template <class R, class Work>
Result<R> WorkerPool::RunCaught(Work& work)
{
    try {
        if constexpr (std::is_void_v<R>) {
            work();
            return Result<R>::Success();
        } else {
            return Result<R>::Success(work());
        }
    } catch (const std::exception& e) {
        return Result<R>::Failure(e.what());
    } catch (...) {
        return Result<R>::Failure("unknown exception");
    }
}

template <class Work, class Continuation>
void WorkerPool::Run(Work work, Continuation continuation)
{
    using R = std::invoke_result_t<Work&>;
    static_assert(std::is_invocable_v<Continuation&, Result<R>>, "the continuation must accept the work's Result<R>");
    static_assert(!std::is_reference_v<R>, "work must return a value, not a reference");

    Post([this, work = std::optional<Work>(std::move(work)), continuation = std::move(continuation)]() mutable {
        Result<R> result = RunCaught<R>(*work);
        work.reset();
        // The continuation moves on with the result: this job keeps nothing of it.
        _continuations.Post([alive = std::weak_ptr<const bool>(_alive), continuation = std::move(continuation),
                             result = std::move(result)]() mutable {
            if (!alive.expired()) continuation(std::move(result));
        });
    });
}

} // namespace engine
