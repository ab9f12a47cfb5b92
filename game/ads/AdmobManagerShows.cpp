// The show flows: whether an ad can show, showing it with a one-shot result, the app-open shows
// (once after the first load, and on each return to the foreground), and the banner family's and
// the native overlay's show and hide.

#include "game/ads/AdmobManager.h"

#include "engine/platform/Log.h"
#include "game/ads/MainThreadDispatcher.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>

namespace game {
namespace {

// A reward amount as the shortest text that reads back the same ("10", "2.5").
std::string AmountText(double amount)
{
    // The shortest form of a double needs at most 24 characters, so the buffer is large enough.
    // to_chars writes no terminator, which is why the string is built from the end pointer.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, amount);
    return std::string(text, result.ptr);
}

// The ad a format holds for a unit, as the kind `Ad` it is; nullptr when none is stored.
template <class Ad>
std::shared_ptr<Ad> StoredAd(const AdFormatState& state, const std::string& adUnitId)
{
    auto it = state.adMap.find(adUnitId);
    if (it == state.adMap.end()) return nullptr;
    // An ad of another kind also gives nullptr, so callers ask for the type that belongs to the
    // format.
    const auto* held = std::get_if<std::shared_ptr<Ad>>(&it->second);
    return held ? *held : nullptr;
}

bool HoldsObject(const AdFormatState& state, const std::string& adUnitId)
{
    auto it = state.adMap.find(adUnitId);
    if (it == state.adMap.end()) return false;
    // An entry alone is not enough: both the empty alternative and a null pointer count as holding
    // nothing.
    return std::visit(
        [](const auto& object) {
            if constexpr (std::is_same_v<std::decay_t<decltype(object)>, std::monostate>) return false;
            else return object != nullptr;
        },
        it->second);
}

} // namespace

// ---- availability ----

bool AdmobManager::CanShowStored(AdFormat format, const std::string& adUnitId) const
{
    const AdFormatState& state = State(format);
    auto it = state.adMap.find(adUnitId);
    if (it == state.adMap.end()) return false;
    const sdk::ads::IFullScreenAd* ad = FullScreenAdOf(it->second);
    if (ad == nullptr || !ad->CanShowAd()) return false;
    if (format != AdFormat::AppOpen) return true;
    const auto expiry = state.appOpenAdExpireTimes.find(adUnitId);
    // An app-open ad without a recorded expiry counts as expired.
    return expiry != state.appOpenAdExpireTimes.end() && LocalNow() < expiry->second;
}

std::optional<std::string> AdmobManager::FindShowableUnit(AdFormat format) const
{
    const AdFormatState& state = State(format);
    // The active unit is preferred; the others are tried in plan order, so with A active but used
    // up and B and C ready, B is returned.
    if (state.activeUnitId && CanShowStored(format, *state.activeUnitId)) return state.activeUnitId;
    for (const std::string& id : state.priorityOrder)
        if (CanShowStored(format, id)) return id;
    return std::nullopt;
}

bool AdmobManager::canShowInterstitialAd()
{
    if (!IsAdsEnabled()) return false;
    if (FindShowableUnit(AdFormat::Interstitial)) return true;
    // The question has a side effect: a negative answer may start loads, so that a later call can
    // succeed. The answer for this call stays false.
    ReloadExhaustedUnits(AdFormat::Interstitial);
    return false;
}

bool AdmobManager::isRewardedAdAvailable()
{
    if (!IsAdsEnabled()) return false;
    if (FindShowableUnit(AdFormat::Rewarded)) return true;
    ReloadExhaustedUnits(AdFormat::Rewarded);
    return false;
}

bool AdmobManager::IsAdAvailable() const
{
    const AdFormatState& state = State(AdFormat::AppOpen);
    // Only the active unit counts here; a ready ad of another planned unit does not make this
    // true, and no reload is started.
    return !state.adMap.empty() && state.activeUnitId && CanShowStored(AdFormat::AppOpen, *state.activeUnitId);
}

bool AdmobManager::isNativeOverlayAdAvailable() const
{
    if (!IsAdsEnabled()) return false;
    const AdFormatState& state = State(AdFormat::NativeOverlay);
    // For the overlay a stored object is sufficient, as it enters adMap only once its load has
    // succeeded.
    if (state.activeUnitId && HoldsObject(state, *state.activeUnitId)) return true;
    for (const std::string& id : state.priorityOrder)
        if (HoldsObject(state, id)) return true;
    return false;
}

// ---- reloads on demand ----

std::optional<std::string> AdmobManager::TakeUnitToShow(AdFormat format)
{
    std::optional<std::string> unit = FindShowableUnit(format);
    if (!unit) {
        // The reload serves a later request; this one still ends with no unit, and the caller has
        // to finish its flow.
        DemandReload(format);
        engine::Log::Warning(Traits(format).nothingToShow);
        return std::nullopt;
    }
    // The chosen unit becomes the active one, so ads that load later are ranked against it in
    // ShouldUse.
    St(format).activeUnitId = unit;
    return unit;
}

void AdmobManager::DemandReload(AdFormat format)
{
    AdFormatState& state = St(format);
    // The loop runs over a copy, so it does not depend on the member while the loads change the
    // format's state.
    const std::vector<std::string> plan = state.priorityOrder;
    for (const std::string& id : plan) {
        if (id.empty()) continue;
        // The budget is renewed and a waiting retry cancelled before the load, so a load on demand
        // that fails may have its own automatic retry.
        ResetAutoRetryBudget(state, id);
        CancelRetry(format, id, true);
        LoadForUnit(format, id);
    }
}

// The screens ask whether an ad is available and show one only when it is, so the show's own
// demand reload never comes for a unit that has used its automatic retry. The ask reloads exactly
// those units (retry used, none pending, not loading); every other unit is left as it is.
void AdmobManager::ReloadExhaustedUnits(AdFormat format)
{
    AdFormatState& state = St(format);
    // Collected first, because the loads below change the sets tested here. Frequent asking does
    // not repeat requests: after one reload the unit is loading, then waiting for its retry, then
    // loading again, and it qualifies once more only when that retry has failed too.
    std::vector<std::string> exhausted;
    for (const std::string& id : state.priorityOrder)
        if (state.autoRetryConsumed.contains(id) && !state.retryCoroutines.contains(id) &&
            !state.loadingUnitIds.contains(id))
            exhausted.push_back(id);
    for (const std::string& id : exhausted) {
        ResetAutoRetryBudget(state, id);
        CancelRetry(format, id, true);
        LoadForUnit(format, id);
    }
}

// ---- interstitial ----

void AdmobManager::showInterstitialAd(std::function<void(bool)> callback)
{
    // The first request keeps the flow. A second one is answered at once with true, which tells
    // its caller to carry on, not that an ad was shown.
    if (isInterstitialFlowPending) {
        engine::Log::Warning("QMT: Interstitial flow already pending; ignoring duplicate request.");
        if (callback) callback(true);
        return;
    }
    interstitialContinueAction = std::move(callback);
    // Set before the first exit below, so that each of them can end the flow through
    // CompleteInterstitialFlow. A show that starts without an exception leaves the flow pending
    // when this method returns.
    isInterstitialFlowPending = true;
    if (!IsAdsEnabled()) {
        CompleteInterstitialFlow(true);
        return;
    }
    const std::optional<std::string> unit = TakeUnitToShow(AdFormat::Interstitial);
    if (!unit) {
        CompleteInterstitialFlow(true);
        return;
    }
    // The local pointer keeps the ad alive during Show even if its entry in adMap is removed
    // meanwhile. It is not null, as TakeUnitToShow has just found a showable ad for the unit.
    const std::shared_ptr<sdk::ads::IInterstitialAd> ad = StoredAd<sdk::ads::IInterstitialAd>(State(AdFormat::Interstitial), *unit);
    try {
        // Noted before Show, so that a cleanup while the ad is up can recognise it and end the
        // flow.
        _interstitialOnScreen = ad;
        ad->Show();
        engine::Log::Info("QMT: Showing interstitial " + *unit);
    } catch (const std::exception& e) {
        engine::Log::Warning("QMT: Interstitial show threw exception for " + *unit + " - " + e.what());
        CompleteInterstitialFlow(true);
    }
}

void AdmobManager::CompleteInterstitialFlow(bool continueTask)
{
    // The callback is moved out and the state cleared before it runs, so it may start the next
    // interstitial itself without being refused as a duplicate. A moved-from function has no
    // specified content, hence the explicit null.
    std::function<void(bool)> callback = std::move(interstitialContinueAction);
    interstitialContinueAction = nullptr;
    isInterstitialFlowPending = false;
    _interstitialOnScreen.reset();
    if (callback) callback(continueTask);
}

// ---- rewarded ----

void AdmobManager::showRewardedAd(std::function<void(bool)> callback)
{
    if (isRewardedFlowPending) {
        engine::Log::Warning("QMT: Rewarded flow already pending; ignoring duplicate request.");
        // Here a duplicate gets false, as true would hand out a reward that was not earned.
        if (callback) callback(false);
        return;
    }
    rewardedFlowAction = std::move(callback);
    isRewardedFlowPending = true;
    // Each flow starts without a reward, whatever the previous one left behind.
    rewardGrantedForCurrentFlow = false;
    if (!IsAdsEnabled()) {
        CompleteRewardedFlow(false);
        return;
    }
    const std::optional<std::string> unit = TakeUnitToShow(AdFormat::Rewarded);
    if (!unit) {
        CompleteRewardedFlow(false);
        return;
    }
    const std::shared_ptr<sdk::ads::IRewardedAd> ad = StoredAd<sdk::ads::IRewardedAd>(State(AdFormat::Rewarded), *unit);
    const engine::Ref<AdmobManager> self(this);
    try {
        _rewardedOnScreen = ad;
        // The reward comes on the platform's thread; the flow is the main thread's.
        ad->Show([self, id = *unit](const sdk::ads::Reward& reward) {
            MainThreadDispatcher::Enqueue([self, id, reward] {
                if (AdmobManager* manager = self.Get()) manager->HandleRewardEarned(id, reward);
            });
        });
        engine::Log::Info("QMT: Showing rewarded " + *unit);
    } catch (const std::exception& e) {
        engine::Log::Warning("QMT: Rewarded show threw exception for " + *unit + " - " + e.what());
        CompleteRewardedFlow(false);
    }
}

void AdmobManager::HandleRewardEarned(const std::string& adUnitId, const sdk::ads::Reward& reward)
{
    if (IsCallbackContextInvalid(AdFormat::Rewarded, adUnitId)) return;
    engine::Log::Info("QMT: Rewarded ad completed, reward: " + reward.type + " - " + AmountText(reward.amount));
    rewardGrantedForCurrentFlow = true;
    // Success is reported as soon as the reward arrives, without waiting for the ad to close.
    CompleteRewardedFlow(true);
}

void AdmobManager::CompleteRewardedFlow(bool success)
{
    // Makes the result one-shot: after a reward has completed the flow with true, a later call
    // with false for the same show finds nothing pending and does not reach the caller.
    if (!isRewardedFlowPending) return;
    std::function<void(bool)> callback = std::move(rewardedFlowAction);
    rewardedFlowAction = nullptr;
    isRewardedFlowPending = false;
    rewardGrantedForCurrentFlow = false;
    _rewardedOnScreen.reset();
    if (callback) callback(success);
}

// Ends a show only when its ad is among those being cleaned up; a show whose ad is not in the list
// goes on. The interstitial's caller is told to continue, while the rewarded one gets false.
void AdmobManager::EndShowsOfCleanedUpAds(AdFormat format, const std::vector<AdObject>& cleanedUp)
{
    const auto takesAd = [&cleanedUp](const std::weak_ptr<sdk::ads::IFullScreenAd>& shown) {
        // Locking fails when the ad is already gone, and then nothing matches.
        const std::shared_ptr<sdk::ads::IFullScreenAd> onScreen = shown.lock();
        return onScreen && std::any_of(cleanedUp.begin(), cleanedUp.end(),
                                       [&](const AdObject& ad) { return FullScreenAdOf(ad) == onScreen.get(); });
    };
    if (format == AdFormat::Interstitial && isInterstitialFlowPending && takesAd(_interstitialOnScreen))
        CompleteInterstitialFlow(true);
    else if (format == AdFormat::Rewarded && isRewardedFlowPending && takesAd(_rewardedOnScreen))
        CompleteRewardedFlow(false);
    else if (format == AdFormat::AppOpen && isAppOpenShowing && takesAd(_appOpenOnScreen)) {
        // Its close never comes once it is destroyed, and the flag would hold off every later app-open show.
        isAppOpenShowing = false;
        _appOpenOnScreen.reset();
    }
}

// ---- app open ----

void AdmobManager::ShowAppOpenAd()
{
    if (!IsAdsEnabled() || isAppOpenShowing) return;
    const std::optional<std::string> unit = TakeUnitToShow(AdFormat::AppOpen);
    // TakeUnitToShow has already asked for a reload by now, and there is no callback to answer.
    if (!unit) return;
    const std::shared_ptr<sdk::ads::IAppOpenAd> ad = StoredAd<sdk::ads::IAppOpenAd>(State(AdFormat::AppOpen), *unit);
    // Lets EndShowsOfCleanedUpAds recognise this ad and lower the showing flag if it is cleaned
    // up.
    _appOpenOnScreen = ad;
    ad->Show();
    engine::Log::Info("QMT: Showing app open " + *unit);
}

void AdmobManager::StartAppOpenAfterStartupDelay(const std::string& adUnitId, float delay)
{
    // Looks the ad up in adMap, so the caller must have stored it first. The routine receives a
    // weak pointer and so does not keep the ad alive during its wait; its handle is not kept
    // either, which is why it checks everything again afterwards.
    StartRoutine(ShowAppOpenAfterStartupDelay(adUnitId, StoredAd<sdk::ads::IAppOpenAd>(State(AdFormat::AppOpen), adUnitId), delay));
}

engine::Routine AdmobManager::ShowAppOpenAfterStartupDelay(std::string adUnitId, std::weak_ptr<sdk::ads::IAppOpenAd> ad,
                                                           float delay)
{
    co_await engine::WaitForSeconds(delay);
    if (!IsAdsEnabled() || isAppOpenShowing) co_return;
    // Only the ad that is still the unit's stored one, in a plan that still wants it: a cleanup or
    // a reload in the meantime has queued or destroyed the one this routine was started for.
    const AdFormatState& state = State(AdFormat::AppOpen);
    const std::shared_ptr<sdk::ads::IAppOpenAd> held = ad.lock();
    if (!held || !state.InPlan(adUnitId) || StoredAd<sdk::ads::IAppOpenAd>(state, adUnitId) != held) co_return;
    // When the ad cannot be shown the routine just ends: no other unit is tried and no reload is
    // requested.
    if (!held->CanShowAd()) co_return;
    _appOpenOnScreen = held;
    held->Show();
}

// ---- banner family and native overlay ----

void AdmobManager::ShowOverlay(AdFormat format)
{
    if (!IsAdsEnabled()) return;
    AdFormatState& state = St(format);
    const bool native = format == AdFormat::NativeOverlay;
    // A banner view is in adMap from the moment it is requested, so it also needs its loaded mark;
    // a native overlay is stored only after loading, so its presence is enough.
    const auto loaded = [&](const std::string& id) {
        return native ? HoldsObject(state, id) : state.loadedUnitIds.contains(id) && HoldsObject(state, id);
    };
    std::optional<std::string> unit;
    if (state.activeUnitId && loaded(*state.activeUnitId)) unit = state.activeUnitId;
    // Stops at the first loaded unit in plan order, and does not run at all when the active one
    // was usable.
    for (auto it = state.priorityOrder.begin(); !unit && it != state.priorityOrder.end(); ++it)
        if (loaded(*it)) unit = *it;
    if (!unit) {
        DemandReload(format);
        engine::Log::Warning(Traits(format).nothingToShow);
        return;
    }
    state.activeUnitId = unit;
    // The pointers are not tested, because `loaded` has just confirmed that the unit holds an
    // object.
    if (native) StoredAd<sdk::ads::INativeOverlayAd>(state, *unit)->Show();
    else StoredAd<sdk::ads::IBannerView>(state, *unit)->Show();
    state.isVisible = true;
    engine::Log::Info(JoinText({"QMT: Showing ", Traits(format).word, " ", *unit}));
}

void AdmobManager::HideOverlay(AdFormat format)
{
    AdFormatState& state = St(format);
    // With nothing stored for the active unit there is nothing to hide, and isVisible keeps its
    // value.
    if (!state.activeUnitId || !HoldsObject(state, *state.activeUnitId)) return;
    if (format == AdFormat::NativeOverlay) StoredAd<sdk::ads::INativeOverlayAd>(state, *state.activeUnitId)->Hide();
    else StoredAd<sdk::ads::IBannerView>(state, *state.activeUnitId)->Hide();
    state.isVisible = false;
    engine::Log::Info(JoinText({"QMT: Hiding ", Traits(format).word, " ", *state.activeUnitId}));
}

} // namespace game
