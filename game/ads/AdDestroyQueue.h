#pragma once
// Destroying platform ad objects can cost a noticeable part of a frame, and a scene change may
// release many at once, so the ad manager queues one destroy action per object and a routine of
// its own runs the queue over the following frames, within a count and a real-time budget.
//
// The routine waits one frame before its first batch: a cleanup queues its objects one by one, and
// a routine that ran at once would destroy each as it arrived and so ignore the budget.

#include "engine/core/Routine.h"
#include "engine/platform/Action.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace engine {
class Component;
}

namespace game {

class AdDestroyQueue {
public:
    // Real milliseconds since some fixed moment; a steady clock unless a test gives its own.
    using Clock = std::function<double()>;

    // `owner` runs the routine: it starts only while `owner` is active and enabled.
    explicit AdDestroyQueue(engine::Component& owner, Clock nowMs = {});

    std::int32_t adDestroyBudgetPerFrame = 3; // actions a frame; below 1 counts as 1
    float adDestroyTimeBudgetMs = 1.5f;       // a frame's work stops once this is spent; 0 = no limit

    // Queues `destroyAction` (nothing for an empty one) and makes sure the routine runs.
    void EnqueueAdDestroyAction(engine::Action destroyAction);
    // Starts the routine when it is not running, the queue holds work and the owner is active and enabled.
    void EnsureAdDestroyRoutine();
    // Stops the routine; the queue keeps its actions.
    void StopAdDestroyRoutine();
    // Runs up to `maxActions` (at least 1) queued actions now, without a time budget.
    void FlushAdDestroyQueueBounded(int maxActions);
    // Runs every queued action now (the manager's last act, so no platform object outlives it).
    void FlushAll();

    std::size_t PendingCount() const { return _adDestroyQueue.size(); }
    bool IsRoutineRunning() const { return _adDestroyRoutine.IsRunning(); }

private:
    engine::Routine ProcessAdDestroyQueue();
    void RunOne(engine::Action& action, const char* failure);

    engine::Component& _owner;
    Clock _nowMs;
    std::deque<engine::Action> _adDestroyQueue;
    engine::RoutineHandle _adDestroyRoutine;
};

} // namespace game
