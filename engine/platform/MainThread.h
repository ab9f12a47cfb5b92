#pragma once
// The main thread, and the one road to it from any other thread.
//
//   // on a thread of an SDK callback:
//   engine::MainThreadQueue::Main().Post([manager, result] { manager->Apply(result); });
//
// Scene objects, the World and the raising of notices belong to the main thread: the thread that
// runs main() (it initialises the program's statics). Other threads hand work to it by posting an
// Action to a MainThreadQueue; the thread that drains the queue runs the action and destroys it, so
// the captures of an action live and die where it runs. The engine's queue, Main(), is drained by
// World::Step once a frame, after the late work (World.cpp says why there); the worker pool's
// continuations come back through it.

#include "engine/core/RingQueue.h"
#include "engine/platform/Action.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace engine {

// True on the thread that runs main().
bool IsMainThread() noexcept;

class MainThreadQueue {
public:
    // The most actions Main() runs in one frame: a burst of results is spread over frames instead
    // of stalling one.
    static constexpr std::size_t MainMaxActionsPerDrain = 32;

    explicit MainThreadQueue(std::size_t maxActionsPerDrain); // at least 1
    ~MainThreadQueue();                                       // destroys what is still queued
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // The engine's queue, drained by World::Step. Never destroyed, so a thread may post to it at
    // any time, also while the process exits.
    static MainThreadQueue& Main();

    // Appends `action` at the tail; any thread. The lock is held only for the append. An empty
    // action is accepted: it is skipped when its turn comes and counts against the cap.
    void Post(Action action);

    // Runs on the calling thread the oldest queued actions, at most MaxActionsPerDrain(), in posting
    // order, each destroyed right after it ran. Actions posted meanwhile, also by an action of this
    // batch, wait for the next drain. An action that throws is logged as an error and the rest of
    // the batch still runs. One thread drains a queue (the main thread for Main()); a drain from
    // inside one of the queue's own actions does nothing. Returns how many actions were taken.
    std::size_t Drain();

    std::size_t PendingCount() const; // actions queued and not yet taken; any thread
    std::size_t MaxActionsPerDrain() const { return _maxPerDrain; }

private:
    mutable std::mutex _mutex;
    RingQueue<Action> _queue;   // guarded by _mutex; once grown to the longest wait, a post allocates nothing
    std::vector<Action> _batch; // the draining thread's; room for the cap, reused, so a drain never allocates
    const std::size_t _maxPerDrain;
    bool _draining = false;
};

} // namespace engine
