/*
 * Work passes through two containers: a queue shared under a mutex, and a batch that belongs to
 * the draining thread. A drain moves actions from the first to the second under the lock, then
 * runs them with the lock released, so an action may post again without deadlocking.
 */
#include "engine/platform/MainThread.h"

#include "engine/platform/Log.h"

#include <algorithm>
#include <exception>
#include <string>
#include <thread>

namespace engine {
namespace {

// Static initialisation runs on the thread that runs main.
const std::thread::id g_mainThread = std::this_thread::get_id();

} // namespace

bool IsMainThread() noexcept { return std::this_thread::get_id() == g_mainThread; }

// A cap of 0 is raised to 1; otherwise a drain would take nothing and the queue would only grow.
MainThreadQueue::MainThreadQueue(std::size_t maxActionsPerDrain) : _maxPerDrain(std::max<std::size_t>(1, maxActionsPerDrain))
{
    _batch.reserve(_maxPerDrain);
}

MainThreadQueue::~MainThreadQueue() = default;

MainThreadQueue& MainThreadQueue::Main()
{
    // Left alive at exit: threads that are joined only during exit may still post.
    static MainThreadQueue* const queue = new MainThreadQueue(MainMaxActionsPerDrain);
    return *queue;
}

void MainThreadQueue::Post(Action action)
{
    std::lock_guard lock(_mutex);
    _queue.PushBack(std::move(action));
}

std::size_t MainThreadQueue::Drain()
{
    // A nested drain would append to and clear the batch that the outer loop is still iterating.
    // The flag is unlocked because one thread drains.
    if (_draining) return 0;
    _draining = true;
    {
        std::lock_guard lock(_mutex);
        while (_batch.size() < _maxPerDrain && !_queue.Empty()) _batch.push_back(_queue.PopFront());
    }
    // With a cap of 32 and 40 queued, this is 32 and 8 stay queued.
    const std::size_t taken = _batch.size();
    for (Action& action : _batch) {
        if (action) {
            try {
                action();
            } catch (const std::exception& e) {
                Log::Error(std::string("MainThreadQueue: an action threw: ") + e.what());
            } catch (...) {
                Log::Error("MainThreadQueue: an action threw an unknown exception");
            }
        }
        // Releases the captures before the next action runs, not at the clear below.
        action = nullptr;
    }
    _batch.clear();
    _draining = false;
    return taken;
}

std::size_t MainThreadQueue::PendingCount() const
{
    std::lock_guard lock(_mutex);
    return _queue.Size();
}

} // namespace engine
