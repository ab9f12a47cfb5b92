/*
 * Spreads queued destroy actions over frames. Enqueueing stores an action and starts a coroutine
 * on the owner if none runs; the coroutine takes actions from the front in batches until the queue
 * is empty, then ends, and a later enqueue starts a new one. The flush methods drain the same
 * queue directly, without waiting for a frame.
 */
#include "game/ads/AdDestroyQueue.h"

#include "engine/core/Component.h"
#include "engine/platform/Log.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <utility>

namespace game {
namespace {

double SteadyNowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

AdDestroyQueue::AdDestroyQueue(engine::Component& owner, Clock nowMs)
    : _owner(owner), _nowMs(nowMs ? std::move(nowMs) : Clock(SteadyNowMs))
{
}

void AdDestroyQueue::EnqueueAdDestroyAction(engine::Action destroyAction)
{
    if (!destroyAction) return;
    _adDestroyQueue.push_back(std::move(destroyAction));
    EnsureAdDestroyRoutine();
}

void AdDestroyQueue::EnsureAdDestroyRoutine()
{
    // The running check keeps a single routine on the queue. While the owner is inactive, actions
    // just wait until a later call gets past this line.
    if (_adDestroyRoutine.IsRunning() || _adDestroyQueue.empty() || !_owner.IsActiveAndEnabled()) return;
    _adDestroyRoutine = _owner.StartRoutine(ProcessAdDestroyQueue());
}

void AdDestroyQueue::StopAdDestroyRoutine()
{
    if (_adDestroyRoutine.IsRunning()) _owner.StopRoutine(_adDestroyRoutine);
    _adDestroyRoutine.Reset();
}

// Exceptions end here as a warning, so one failing action stops neither the batch nor a flush.
void AdDestroyQueue::RunOne(engine::Action& action, const char* failure)
{
    if (!action) return;
    try {
        action();
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string(failure) + e.what());
    } catch (...) {
        engine::Log::Warning(std::string(failure) + "unknown exception");
    }
}

engine::Routine AdDestroyQueue::ProcessAdDestroyQueue()
{
    // The budgets hold for the routine's whole life.
    const int countBudget = std::max(1, adDestroyBudgetPerFrame);
    const double timeBudgetMs = std::max(0.0f, adDestroyTimeBudgetMs);
    co_await engine::NextFrame();
    while (!_adDestroyQueue.empty()) {
        const double started = _nowMs();
        for (int taken = 0; taken < countBudget && !_adDestroyQueue.empty(); ++taken) {
            engine::Action action = std::move(_adDestroyQueue.front());
            // The action leaves the queue before it runs, so actions queued from inside it go
            // behind those already waiting.
            _adDestroyQueue.pop_front();
            RunOne(action, "Ad destroy action failed: ");
            // The clock is read after an action, so each batch runs at least one. With a 1.5 ms
            // limit and actions of 1 ms, the second ends at 2 ms and the third waits a frame.
            if (timeBudgetMs > 0 && _nowMs() - started >= timeBudgetMs) break;
        }
        if (!_adDestroyQueue.empty()) co_await engine::NextFrame();
    }
}

void AdDestroyQueue::FlushAdDestroyQueueBounded(int maxActions)
{
    for (int taken = 0; taken < std::max(1, maxActions) && !_adDestroyQueue.empty(); ++taken) {
        engine::Action action = std::move(_adDestroyQueue.front());
        _adDestroyQueue.pop_front();
        RunOne(action, "Ad destroy flush action failed: ");
    }
}

// The size is read again on each pass, so actions queued during the flush run too.
void AdDestroyQueue::FlushAll()
{
    while (!_adDestroyQueue.empty()) FlushAdDestroyQueueBounded(static_cast<int>(_adDestroyQueue.size()));
}

} // namespace game
