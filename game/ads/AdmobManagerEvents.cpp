// The events of the loaded ads and banner views. Whatever changes state (open, close, show failure,
// a banner's load result) is posted to the main thread and passes the callback guard there; paid,
// clicked and impression only log, on whatever thread the platform raises them.

#include "game/ads/AdmobManager.h"

#include "engine/platform/Log.h"
#include "game/ads/MainThreadDispatcher.h"

#include <utility>

namespace game {
namespace {

constexpr float ReloadAfterShowSeconds = 0.5f;

// Runs `step` on the main thread with the manager, when it is still there then.
template <class Step>
void PostToManager(const engine::Ref<AdmobManager>& self, Step step)
{
    MainThreadDispatcher::Enqueue([self, step = std::move(step)] {
        if (AdmobManager* manager = self.Get()) step(*manager);
    });
}

// Paid, clicked and impression of any format: log lines only.
template <class Events>
void AddLogOnlyHandlers(Events& events, std::string_view title, const std::string& adUnitId)
{
    const std::string prefix = JoinText({"QMT: ", title});
    events.Paid.Add([prefix, adUnitId](const sdk::ads::AdValue& value) {
        engine::Log::Info(JoinText({prefix, " impression recorded for ", adUnitId, ", revenue: ",
                                    std::to_string(value.valueMicros), " ", value.currencyCode}));
    });
    events.Clicked.Add([prefix, adUnitId] { engine::Log::Info(JoinText({prefix, " clicked for ", adUnitId})); });
    events.Impression.Add([prefix, adUnitId] { engine::Log::Info(JoinText({prefix, " impression recorded for ", adUnitId})); });
}

} // namespace

void AdmobManager::RegisterFullScreenCallbacks(AdFormat format, sdk::ads::IFullScreenAd& ad, const std::string& adUnitId)
{
    const engine::Ref<AdmobManager> self(this);
    sdk::ads::FullScreenContentEvents& events = ad.Events();
    if (format == AdFormat::AppOpen)
        events.Opened.Add([self, adUnitId] {
            PostToManager(self, [adUnitId](AdmobManager& m) { m.HandleAdOpened(AdFormat::AppOpen, adUnitId); });
        });
    events.Closed.Add([self, format, adUnitId] {
        PostToManager(self, [format, adUnitId](AdmobManager& m) { m.HandleAdClosed(format, adUnitId); });
    });
    events.FailedToShow.Add([self, format, adUnitId](const sdk::ads::AdError& error) {
        PostToManager(self, [format, adUnitId, error](AdmobManager& m) { m.HandleAdFailedToShow(format, adUnitId, error); });
    });
    AddLogOnlyHandlers(events, Traits(format).eventTitle, adUnitId);
}

void AdmobManager::RegisterNativeOverlayCallbacks(sdk::ads::INativeOverlayAd& ad, const std::string& adUnitId)
{
    const engine::Ref<AdmobManager> self(this);
    sdk::ads::NativeOverlayEvents& events = ad.Events();
    AddLogOnlyHandlers(events, Traits(AdFormat::NativeOverlay).eventTitle, adUnitId);
    events.FullScreenContentOpened.Add([adUnitId] {
        engine::Log::Info("QMT: Native Overlay full screen content opened for " + adUnitId);
    });
    events.FullScreenContentClosed.Add([self, adUnitId] {
        engine::Log::Info("QMT: Native Overlay full screen content closed for " + adUnitId);
        // The reload is a routine of the manager's, which only the main thread may start.
        PostToManager(self, [adUnitId](AdmobManager& m) {
            m.StartReloadAfterDelay(AdFormat::NativeOverlay, adUnitId, ReloadAfterShowSeconds);
        });
    });
}

void AdmobManager::RegisterBannerCallbacks(AdFormat format, const std::shared_ptr<sdk::ads::IBannerView>& view,
                                           const std::string& adUnitId)
{
    using sdk::ads::AdError;
    const engine::Ref<AdmobManager> self(this);
    // Held by identity only: a late event of a replaced view must not keep it alive.
    const sdk::ads::IBannerView* raw = view.get();
    sdk::ads::BannerViewEvents& events = view->Events();
    events.Loaded.Add([self, format, adUnitId, raw] {
        PostToManager(self, [format, adUnitId, raw](AdmobManager& m) { m.HandleBannerLoaded(format, adUnitId, raw); });
    });
    events.LoadFailed.Add([self, format, adUnitId, raw](const AdError& error) {
        PostToManager(self, [format, adUnitId, raw, error](AdmobManager& m) {
            m.HandleBannerLoadFailed(format, adUnitId, raw, error);
        });
    });
    const std::string_view title = Traits(format).eventTitle;
    for (auto [event, what] : {std::pair{&events.FullScreenContentOpened, " full screen content opened for "},
                               std::pair{&events.FullScreenContentClosed, " full screen content closed for "}}) {
        const std::string line = JoinText({"QMT: ", title, what, adUnitId});
        event->Add([self, format, adUnitId, raw, line] {
            PostToManager(self, [format, adUnitId, raw, line](AdmobManager& m) {
                if (!m.IsCallbackContextInvalid(format, adUnitId, raw)) engine::Log::Info(line);
            });
        });
    }
    AddLogOnlyHandlers(events, title, adUnitId);
}

void AdmobManager::RenderNativeOverlayTemplate(sdk::ads::INativeOverlayAd* ad, const std::string& adUnitId)
{
    if (ad == nullptr) return;
    ad->RenderTemplate(sdk::ads::NativeTemplateStyle::Medium, sdk::ads::AdPosition::Top);
    engine::Log::Info("QMT: Native overlay " + adUnitId + " rendered with the medium template at the top");
}

void AdmobManager::HandleAdOpened(AdFormat format, const std::string& adUnitId)
{
    if (IsCallbackContextInvalid(format, adUnitId)) return;
    if (format == AdFormat::AppOpen) isAppOpenShowing = true;
}

void AdmobManager::HandleAdClosed(AdFormat format, const std::string& adUnitId)
{
    if (IsCallbackContextInvalid(format, adUnitId)) return;
    engine::Log::Info(JoinText({"QMT: ", Traits(format).title, " closed for ", adUnitId}));
    switch (format) {
    case AdFormat::Interstitial: CompleteInterstitialFlow(true); break;
    case AdFormat::Rewarded:
        // A reward handled before the close has already ended the flow with true.
        if (isRewardedFlowPending && !rewardGrantedForCurrentFlow) CompleteRewardedFlow(false);
        break;
    case AdFormat::AppOpen: isAppOpenShowing = false; break;
    default: break;
    }
    StartReloadAfterDelay(format, adUnitId, ReloadAfterShowSeconds);
}

void AdmobManager::HandleAdFailedToShow(AdFormat format, const std::string& adUnitId, const sdk::ads::AdError& error)
{
    if (IsCallbackContextInvalid(format, adUnitId)) return;
    engine::Log::Warning(JoinText({"QMT: ", Traits(format).title, " show failed for ", adUnitId, " - ", error.message}));
    switch (format) {
    case AdFormat::Interstitial: CompleteInterstitialFlow(true); break;
    case AdFormat::Rewarded: CompleteRewardedFlow(false); break;
    case AdFormat::AppOpen:
        isAppOpenShowing = false;
        StartReloadAfterDelay(format, adUnitId, ReloadAfterShowSeconds);
        break;
    default: break;
    }
}

void AdmobManager::StartReloadAfterDelay(AdFormat format, const std::string& adUnitId, float delay)
{
    StartRoutine(ReloadAfterDelay(format, adUnitId, delay));
}

engine::Routine AdmobManager::ReloadAfterDelay(AdFormat format, std::string adUnitId, float delay)
{
    co_await engine::WaitForSeconds(delay);
    // Not cancelled by a cleanup: a unit that has left the plan is simply not reloaded.
    if (!State(format).InPlan(adUnitId)) co_return;
    engine::Log::Info(JoinText({"QMT: Reloading ", Traits(format).word, " ", adUnitId, " after show"}));
    LoadForUnit(format, adUnitId);
}

} // namespace game
