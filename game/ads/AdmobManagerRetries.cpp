// Guards that every load and posted callback pass first, the deferral of loads and retries while
// the app is in the background or offline, the one automatic retry per unit, and the throttled log.

#include "game/ads/AdmobManager.h"

#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/Reachability.h"

#include <algorithm>
#include <utility>

namespace game {

bool AdmobManager::IsLoadContextInvalid(AdFormat format, const std::string& adUnitId) const
{
    const AdFormatTraits& traits = Traits(format);
    // Shutdown and a manager that is not the live instance are turned away silently; the checks
    // below leave a log line.
    if (_isShuttingDown || !IsLiveInstance()) return true;
    if (adUnitId.empty()) {
        engine::Log::Warning(JoinText({"QMT: ", traits.guardTitle, " load requested with empty ad unit ID; skipping."}));
        return true;
    }
    // A retry or reload can outlive the plan it was made for; this is where its unit is dropped.
    if (!State(format).InPlan(adUnitId)) {
        engine::Log::Info(JoinText({"QMT: ", traits.guardTitle, " ", adUnitId, " is not in active priority plan; skipping stale load."}));
        return true;
    }
    return false;
}

// Unlike the guard for loads, this one does not ask whether the unit is still planned. For a
// full-screen ad a live manager and a non-empty ID are enough; a banner must also be the stored
// view.
bool AdmobManager::IsCallbackContextInvalid(AdFormat format, const std::string& adUnitId,
                                            const sdk::ads::IBannerView* callbackView) const
{
    const AdFormatTraits& traits = Traits(format);
    if (_isShuttingDown || !IsLiveInstance()) return true;
    if (adUnitId.empty()) {
        engine::Log::Warning(JoinText({"QMT: ", traits.guardTitle, " callback received empty ad unit ID; skipping."}));
        return true;
    }
    if (!traits.bannerFamily || callbackView == nullptr) return false;
    const auto& map = State(format).adMap;
    if (auto it = map.find(adUnitId); it != map.end()) {
        const auto* view = std::get_if<std::shared_ptr<sdk::ads::IBannerView>>(&it->second);
        // Only addresses are compared, and the callback's view is not dereferenced. If view 1 was
        // replaced by view 2 for the same unit, a late callback of view 1 ends in the stale
        // message.
        if (view != nullptr && view->get() == callbackView) return false;
    }
    engine::Log::Info(JoinText({"QMT: Ignoring stale ", traits.word, " callback for ", adUnitId}));
    return true;
}

// Besides answering, this keeps the pending set up to date: in the background it adds the unit, in
// the foreground it removes it. A true result tells the caller to stop.
bool AdmobManager::ShouldDeferRetryToForeground(UnitIdSet* pendingBackground, const std::string& adUnitId,
                                                std::string_view formatName, std::string_view actionName)
{
    if (!_isAppForeground) {
        if (pendingBackground != nullptr && !adUnitId.empty()) pendingBackground->Add(adUnitId);
        LogRetryMessageThrottled(JoinText({"bg_deferred_", formatName, "_", actionName, "_", adUnitId}),
                                 JoinText({"QMT: Deferred ", formatName, " ", actionName, " for ", adUnitId, " while app is backgrounded."}));
        return true;
    }
    if (pendingBackground != nullptr) pendingBackground->Remove(adUnitId);
    return false;
}

bool AdmobManager::HasUsableInternetForAdRetries() const
{
    const std::shared_ptr<IAdServices> services = Services();
    const std::optional<AdRemoteSwitches> config = services ? services->Config() : std::nullopt;
    // Without a configuration, or with one that does not require internet, the network state holds
    // nothing back.
    if (!config || !config->requireInternet) return true;
    const std::optional<AdConnectivity> monitor = services->Connectivity(false);
    // Until the monitor has its first result, its answer is not used and the platform's
    // reachability decides instead.
    if (!monitor || !monitor->hasResolvedInitialStatus)
        return engine::CurrentReachability() != engine::NetworkReachability::NotReachable;
    return monitor->isInternetAvailable;
}

// Schedules at most one waiting retry per unit. Deferral to the foreground or the network is
// settled before the budget is touched, so a unit that is merely put off keeps its automatic
// retry.
void AdmobManager::ScheduleRetry(AdFormat format, const std::string& adUnitId, float delay, std::string reason)
{
    if (_isShuttingDown || !IsLiveInstance() || adUnitId.empty()) return;
    AdFormatState& state = St(format);
    const AdFormatTraits& traits = Traits(format);
    if (!state.InPlan(adUnitId)) return;
    if (ShouldDeferRetryToForeground(&state.retryPendingBackground, adUnitId, traits.word, "retry")) {
        CancelRetry(format, adUnitId, false);
        return;
    }
    if (!HasUsableInternetForAdRetries()) {
        CancelRetry(format, adUnitId, false);
        state.retryPendingOffline.Add(adUnitId);
        LogOfflineRetryDeferred(format, adUnitId);
        return;
    }
    state.retryPendingOffline.Remove(adUnitId);
    state.retryPendingBackground.Remove(adUnitId);
    if (auto it = state.retryCoroutines.find(adUnitId); it != state.retryCoroutines.end()) {
        // A retry that is already waiting stands; the new delay and reason are dropped.
        if (it->second.IsRunning()) return;
        state.retryCoroutines.erase(it);
    }
    // The first failure consumes the budget and starts a retry. If that retry fails too, the chain
    // ends here until a successful load or a reload on demand resets the budget.
    if (!TryConsumeAutoRetryBudget(format, adUnitId)) return;
    // At least a moment, so the routine always waits before it acts.
    state.retryCoroutines[adUnitId] = StartRoutine(RetryLoad(format, adUnitId, std::max(delay, 0.05f), std::move(reason)));
}

// The strings are taken by value because the routine goes on after its caller has returned.
engine::Routine AdmobManager::RetryLoad(AdFormat format, std::string adUnitId, float delay, std::string reason)
{
    co_await engine::WaitForSeconds(delay);
    AdFormatState& state = St(format);
    const AdFormatTraits& traits = Traits(format);
    // The routine removes its own entry before anything else; otherwise LoadForUnit would find the
    // handle through CancelRetry and stop the routine that is calling it.
    state.retryCoroutines.erase(adUnitId);
    if (_isShuttingDown || !IsLiveInstance()) co_return;
    if (ShouldDeferRetryToForeground(&state.retryPendingBackground, adUnitId, traits.word, "retry")) {
        // No attempt was made, so the budget is given back, and the unit can be retried when it is
        // taken from the pending set.
        ResetAutoRetryBudget(state, adUnitId);
        co_return;
    }
    if (!HasUsableInternetForAdRetries()) {
        state.retryPendingOffline.Add(adUnitId);
        ResetAutoRetryBudget(state, adUnitId);
        LogOfflineRetryDeferred(format, adUnitId);
        co_return;
    }
    state.retryPendingBackground.Remove(adUnitId);
    if (state.InPlan(adUnitId) && !state.loadingUnitIds.contains(adUnitId)) {
        LogRetryMessageThrottled(JoinText({"retrying_", traits.keyPart, "_", adUnitId}),
                                 JoinText({"QMT: Retrying ", traits.word, " load for ", adUnitId, " (", reason, ")"}));
        // The budget stays consumed through this load, which is what keeps a second failure from
        // starting another retry.
        LoadForUnit(format, adUnitId);
        co_return;
    }
    // Reached when the unit has left the plan or is already loading: this routine requests
    // nothing, so it returns the budget it took.
    ResetAutoRetryBudget(state, adUnitId);
}

void AdmobManager::CancelRetry(AdFormat format, const std::string& adUnitId, bool clearPendingOffline)
{
    if (adUnitId.empty()) return;
    AdFormatState& state = St(format);
    if (clearPendingOffline) state.retryPendingOffline.Remove(adUnitId);
    if (auto it = state.retryCoroutines.find(adUnitId); it != state.retryCoroutines.end()) {
        // The handle is copied out first, since erasing the entry invalidates the iterator.
        engine::RoutineHandle routine = it->second;
        state.retryCoroutines.erase(it);
        StopRoutine(routine);
    }
}

void AdmobManager::CancelAllRetries(AdFormat format)
{
    AdFormatState& state = St(format);
    // The handles are moved to a local map, so the loop does not depend on the member while
    // routines are being stopped.
    std::map<std::string, engine::RoutineHandle> routines = std::move(state.retryCoroutines);
    state.retryCoroutines.clear();
    for (auto& [id, routine] : routines) StopRoutine(routine);
    state.retryPendingOffline.Clear();
    state.retryPendingBackground.Clear();
    // With the budgets cleared as well, units of the next inventory start with their automatic
    // retry unused.
    state.autoRetryConsumed.clear();
}

void AdmobManager::ResumePendingRetriesAfterConnectivity(AdFormat format)
{
    // Tested before the pending units are taken, so their marks survive a call that comes too
    // early.
    if (!_isAppForeground || !HasUsableInternetForAdRetries()) return;
    const std::string reason = JoinText({"resuming pending ", Traits(format).word, " retry after connectivity restored"});
    // ScheduleRetry repeats the checks for each unit and puts it back into a pending set if the
    // state has changed again.
    for (const std::string& unit : ConsumePendingRetryUnits(St(format))) ScheduleRetry(format, unit, 0.25f, reason);
}

void AdmobManager::LogOfflineRetryDeferred(AdFormat format, const std::string& adUnitId)
{
    const AdFormatTraits& traits = Traits(format);
    LogRetryMessageThrottled(JoinText({"offline_deferred_", traits.keyPart, "_retry_", adUnitId}),
                             JoinText({"QMT: Deferred ", traits.word, " retry for ", adUnitId, " while offline."}));
}

bool AdmobManager::TryConsumeAutoRetryBudget(AdFormat format, const std::string& adUnitId)
{
    if (adUnitId.empty()) return false;
    if (game::TryConsumeAutoRetryBudget(St(format), adUnitId)) return true;
    const std::string_view word = Traits(format).budgetWord;
    LogRetryMessageThrottled(JoinText({"autoretry_consumed_", word, "_", adUnitId}),
                             JoinText({"QMT: ", word, " auto retry already consumed for ", adUnitId, "; waiting for demand load."}));
    return false;
}

void AdmobManager::LogRetryMessageThrottled(std::string_view key, std::string_view message)
{
    // The unit ID is part of the keys built in this code, so messages about one unit do not
    // silence those about another.
    _retryLog.LogRetryMessageThrottled(key, message, world().time().realtimeSinceStartup);
}

void AdmobManager::LogRetryWarningThrottled(std::string_view key, std::string_view message)
{
    _retryLog.LogRetryWarningThrottled(key, message, world().time().realtimeSinceStartup);
}

} // namespace game
