/*
 * Runs jobs on threads that share one queue under one mutex: Post appends and wakes a worker,
 * WorkerLoop takes from the front and runs unlocked. The destructor sets the stop flag, moves
 * waiting jobs aside, wakes all waiters and joins.
 */
#include "engine/platform/WorkerPool.h"

#include <algorithm>

namespace engine {

WorkerPool::WorkerPool(unsigned threadCount, MainThreadQueue& continuations) : _continuations(continuations)
{
    const unsigned count = std::max(1u, threadCount);
    _threads.reserve(count);
    for (unsigned i = 0; i < count; ++i) _threads.emplace_back([this] { WorkerLoop(); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        while (!_work.Empty()) _dropped.push_back(_work.PopFront());
    }
    _workReady.notify_all();
    _idle.notify_all();
    for (std::thread& t : _threads) t.join();
    // Only now: a dropped capture may share something with work that was still running.
    std::vector<Action> dropped;
    {
        std::lock_guard lock(_mutex);
        // Swapped out so the captures die unlocked: a destructor among them that calls Post would
        // otherwise lock the mutex twice.
        dropped.swap(_dropped);
    }
    dropped.clear();
    _alive.reset();
}

WorkerPool& WorkerPool::Shared()
{
    static WorkerPool pool(2);
    return pool;
}

void WorkerPool::Post(Action job)
{
    {
        std::lock_guard lock(_mutex);
        if (_stopping) {
            _dropped.push_back(std::move(job));
            return;
        }
        _work.PushBack(std::move(job));
    }
    _workReady.notify_one();
}

void WorkerPool::WorkerLoop()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        _workReady.wait(lock, [this] { return _stopping || !_work.Empty(); });
        if (_stopping) return;
        Action job = _work.PopFront();
        ++_running;
        lock.unlock();
        job();
        // Destroys the captures unlocked and while the job still counts as running, so
        // WaitIdleForTests also waits for their destructors.
        job = nullptr;
        lock.lock();
        --_running;
        if (_running == 0 && _work.Empty()) _idle.notify_all();
    }
}

void WorkerPool::WaitIdleForTests()
{
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _stopping || (_running == 0 && _work.Empty()); });
}

} // namespace engine
