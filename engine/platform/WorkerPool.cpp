#include "engine/platform/WorkerPool.h"

#include "engine/platform/Log.h"

#include <algorithm>
#include <string>

namespace engine {

WorkerPool::WorkerPool(unsigned threadCount)
{
    const unsigned count = std::max(1u, threadCount);
    _threads.reserve(count);
    for (unsigned i = 0; i < count; ++i) _threads.emplace_back([this] { WorkerLoop(); });
}

WorkerPool::~WorkerPool()
{
    std::deque<Job> dropped;
    std::vector<Job> undelivered;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        dropped.swap(_work);
        undelivered.swap(_continuations);
    }
    _workReady.notify_all();
    // Destroyed outside the lock: a capture's destructor may call back into the pool.
    dropped.clear();
    undelivered.clear();
    for (std::thread& t : _threads) t.join();
    // Work that was running when the stop began has queued its continuation since; drop it too.
    _continuations.clear();
}

WorkerPool& WorkerPool::Shared()
{
    static WorkerPool pool(2);
    return pool;
}

void WorkerPool::Post(Job work)
{
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return;
        _work.push_back(std::move(work));
    }
    _workReady.notify_one();
}

void WorkerPool::Deliver(Job continuation)
{
    std::lock_guard lock(_mutex);
    _continuations.push_back(std::move(continuation));
}

void WorkerPool::WorkerLoop()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        _workReady.wait(lock, [this] { return _stopping || !_work.empty(); });
        if (_stopping) return;
        Job job = std::move(_work.front());
        _work.pop_front();
        ++_running;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        --_running;
        if (_running == 0 && _work.empty()) _idle.notify_all();
    }
}

size_t WorkerPool::DrainContinuations()
{
    std::vector<Job> ready;
    {
        std::lock_guard lock(_mutex);
        ready.swap(_continuations);
    }
    for (Job& continuation : ready) {
        try {
            continuation();
        } catch (const std::exception& e) {
            Log::Error(std::string("WorkerPool: a continuation threw: ") + e.what());
        } catch (...) {
            Log::Error("WorkerPool: a continuation threw an unknown exception");
        }
        continuation = nullptr;
    }
    return ready.size();
}

void WorkerPool::WaitIdleForTests()
{
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _stopping || (_running == 0 && _work.empty()); });
}

} // namespace engine
