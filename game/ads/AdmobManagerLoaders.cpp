// The loaders: a format's start waits for the remote configuration (10 s at most), rebuilds its
// priority plan and loads every unit; each result is posted to the main thread and may make its
// unit the active one.

#include "game/ads/AdmobManager.h"

#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/ads/MainThreadDispatcher.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace game {
namespace {

constexpr double ConfigWaitSeconds = 10;
// An app-open ad loaded at 10:00 can be shown until just before 14:00, as CanShowStored wants the
// current time to be strictly earlier than the expiry.
constexpr auto AppOpenOfferTime = std::chrono::hours(4);

// The second banner speaks with the banner's words when it prepares.
std::string_view PrepareWord(AdFormat format) { return format == AdFormat::Banner2 ? "banner" : Traits(format).word; }

template <class Ad>
void DestroyIfAny(const std::shared_ptr<Ad>& ad)
{
    // A load that failed may hand over a null pointer, so there may be nothing to destroy.
    if (ad) ad->Destroy();
}

} // namespace

// This is a full start, not a single request: it waits for the configuration, cleans the format up
// and rebuilds its plan before loading.
void AdmobManager::LoadAppOpenAd() { StartFormat(AdFormat::AppOpen); }

void AdmobManager::StartFormat(AdFormat format)
{
    // The second banner, the rectangle banner and the native overlay are never loaded.
    if (format == AdFormat::Banner2 || format == AdFormat::RectBanner || format == AdFormat::NativeOverlay) return;
    if (format == AdFormat::Rewarded) engine::Log::Info("QMT: Rewarded loading");
    AdFormatState& state = St(format);
    // A new start replaces one that is still waiting, so the format is not prepared twice and its
    // wait begins again from zero.
    if (state.initializationRoutine.IsRunning()) StopRoutine(state.initializationRoutine);
    state.initializationRoutine = StartRoutine(InitializeFormatWhenReady(format));
}

engine::Routine AdmobManager::InitializeFormatWhenReady(AdFormat format)
{
    double waited = 0;
    while (!IsFirebaseConfigReadyForAds()) {
        // Tested before each frame's wait, so a configuration that is ready at the start costs no
        // frame. The timeout is not a failure: the loop ends and PrepareInventory picks its IDs
        // from whatever the configuration offers by then.
        if (waited >= ConfigWaitSeconds) {
            engine::Log::Warning(JoinText({"QMT: Firebase not ready after timeout, using fallback ", PrepareWord(format), " IDs"}));
            break;
        }
        co_await engine::NextFrame();
        // Unscaled time keeps the timeout running while the game's time scale is zero.
        waited += world().time().unscaledDeltaTime;
    }
    PrepareInventory(format);
    // The routine clears its own handle as its last step, so a later start finds nothing left to
    // stop.
    St(format).initializationRoutine.Reset();
}

void AdmobManager::PrepareInventory(AdFormat format)
{
    // With ads off this returns before the cleanup, so the ads and the plan the format already has
    // stay untouched.
    if (!IsAdsEnabled()) return;
    // The old ads, retries and shows are released before the new plan is written, so that nothing
    // from the previous inventory mixes with it.
    CleanupFormat(format);
    const std::string_view word = PrepareWord(format);
    std::vector<AdEntry> entries;
    const std::shared_ptr<IAdServices> services = Services();
    const std::optional<AdRemoteSwitches> config = services ? services->Config() : std::nullopt;
    if (TestMode) {
        engine::Log::Info(JoinText({"QMT: Ads test mode is on, using ", word, " test ID now"}));
        entries = {{std::string(SampleUnitId(format)), 0}};
    } else if (!config || !config->isReady) {
        engine::Log::Info(JoinText({"QMT: Using fallback ", word, " ID list"}));
        entries = BuildFallbackEntries(format);
    } else {
        // `services` cannot be null here: `config` has a value only when it was read from an
        // existing service.
        entries = services->GetAdUnits(Traits(format).unitListKey);
        const std::string count = std::to_string(entries.size());
        switch (format) {
        case AdFormat::Banner: engine::Log::Info("QMT: banner ID count " + count); break;
        case AdFormat::Banner2: engine::Log::Info("QMT: Using firebase banner2 ID list"); break;
        case AdFormat::RectBanner: engine::Log::Info("QMT: Using firebase rect banner ID list"); break;
        case AdFormat::Interstitial: engine::Log::Info("QMT: Using firebase interstitial ID list, count: " + count); break;
        default: break;
        }
        // A ready configuration with no units for this format also ends at the built-in IDs, so a
        // missing remote list does not leave the plan empty by itself.
        if (entries.empty()) {
            engine::Log::Info(JoinText({"QMT: Using fallback ", word, " ID list"}));
            entries = BuildFallbackEntries(format);
        }
    }
    // Each unit loads as soon as it is planned, before the next entry is looked at.
    AdFormatState& state = St(format);
    state.priorityOrder.clear();
    for (std::string& id : BuildPriorityPlan(entries)) {
        // The unit must be in the plan before its load is requested, as IsLoadContextInvalid turns
        // away units it does not find there. The load gets the string of the temporary plan, which
        // stays put when priorityOrder grows and moves its elements.
        state.priorityOrder.push_back(id);
        LoadForUnit(format, id);
    }
}

// The one path by which a unit is requested, for first loads, retries and reloads on demand. The
// checks run from general to specific: a live manager and a planned unit, then foreground, then
// network, then a duplicate request. A unit stopped by the foreground or network check is
// remembered in a pending set; one stopped by the other two is simply dropped.
void AdmobManager::LoadForUnit(AdFormat format, const std::string& adUnitId)
{
    const AdFormatTraits& traits = Traits(format);
    AdFormatState& state = St(format);
    if (IsLoadContextInvalid(format, adUnitId)) return;
    if (ShouldDeferRetryToForeground(&state.retryPendingBackground, adUnitId, traits.word, "load")) {
        // A waiting retry is pointless once the unit is remembered for the foreground. Passing
        // false leaves a mark in the offline set as it was.
        CancelRetry(format, adUnitId, false);
        return;
    }
    if (!HasUsableInternetForAdRetries()) {
        CancelRetry(format, adUnitId, false);
        state.retryPendingOffline.Add(adUnitId);
        LogRetryMessageThrottled(JoinText({"offline_deferred_", traits.keyPart, "_load_", adUnitId}),
                                 JoinText({"QMT: Deferring ", traits.word, " load for ", adUnitId, " while offline."}));
        return;
    }
    // From here the unit no longer needs its deferral marks or a waiting retry, since this call is
    // the attempt they stood for. RetryLoad may be the caller; it has already erased its own
    // handle, so the cancel does not stop the running routine.
    state.retryPendingBackground.Remove(adUnitId);
    CancelRetry(format, adUnitId, true);
    if (state.loadingUnitIds.contains(adUnitId)) {
        engine::Log::Info(JoinText({"QMT: ", traits.title, " ", adUnitId, " already loading, skipping duplicate request"}));
        return;
    }
    // Marked before the request goes out, so a second call is turned away until a result handler
    // erases the mark.
    state.loadingUnitIds.insert(adUnitId);
    // The unit's previous object is replaced: it goes at once, not through the queue.
    if (auto it = state.adMap.find(adUnitId); it != state.adMap.end()) {
        DestroyAdObject(it->second);
        state.adMap.erase(it);
    }
    // The loaded mark and the expiry belonged to the object just removed; left behind, they would
    // describe the new one before it has arrived.
    state.loadedUnitIds.erase(adUnitId);
    state.appOpenAdExpireTimes.erase(adUnitId);
    if (traits.bannerFamily) LoadBannerView(format, adUnitId);
    else StartFullScreenLoad(format, adUnitId);
}

void AdmobManager::LoadBannerView(AdFormat format, const std::string& adUnitId)
{
    using namespace sdk::ads;
    AdSize size = AdSize::LandscapeAnchoredAdaptive(AdSize::FullWidth);
    AdPosition position = AdPosition::Bottom;
    if (format == AdFormat::Banner2) {
        size = AdSize::Banner();
        position = AdPosition::TopRight;
    } else if (format == AdFormat::RectBanner) {
        size = AdSize::MediumRectangle();
        position = AdPosition::Top;
    }
    std::shared_ptr<IBannerView> view = Current()->CreateBannerView(adUnitId, size, position);
    // Stored before the callbacks are registered and the load begins, because
    // IsCallbackContextInvalid ignores a banner callback whose view is not the one in adMap.
    St(format).adMap[adUnitId] = view;
    RegisterBannerCallbacks(format, view, adUnitId);
    // Hidden before it loads, so that the view stays off the screen until ShowOverlay shows it.
    view->Hide();
    view->Load(CreateAdRequest());
}

void AdmobManager::StartFullScreenLoad(AdFormat format, const std::string& adUnitId)
{
    using namespace sdk::ads;
    // The manager may be gone by the time the result is handled, so the posted action carries this
    // reference and asks it for the manager only when it runs.
    const engine::Ref<AdmobManager> self(this);
    // The result is handed to the main thread; one the manager can no longer take is destroyed there.
    auto post = [self, format, adUnitId]<class Ad>(std::shared_ptr<Ad> ad, std::optional<AdError> error) {
        MainThreadDispatcher::Enqueue([self, format, adUnitId, ad = std::move(ad), error = std::move(error)] {
            if (AdmobManager* manager = self.Get()) manager->HandleFullScreenLoadResult(format, adUnitId, AdObject(ad), error);
            else DestroyIfAny(ad);
        });
    };
    const std::shared_ptr<IMobileAds> ads = Current();
    switch (format) {
    case AdFormat::Interstitial:
        ads->LoadInterstitial(adUnitId, CreateAdRequest(), [post](std::shared_ptr<IInterstitialAd> ad, std::optional<AdError> e) {
            post(std::move(ad), std::move(e));
        });
        break;
    case AdFormat::Rewarded:
        ads->LoadRewarded(adUnitId, CreateAdRequest(), [post](std::shared_ptr<IRewardedAd> ad, std::optional<AdError> e) {
            post(std::move(ad), std::move(e));
        });
        break;
    case AdFormat::AppOpen:
        ads->LoadAppOpen(adUnitId, CreateAdRequest(), [post](std::shared_ptr<IAppOpenAd> ad, std::optional<AdError> e) {
            post(std::move(ad), std::move(e));
        });
        break;
    // This serves the native overlay; LoadForUnit sends the banner family to LoadBannerView
    // instead.
    default:
        ads->LoadNativeOverlay(adUnitId, CreateAdRequest(), NativeAdOptions{},
                               [post](std::shared_ptr<INativeOverlayAd> ad, std::optional<AdError> e) {
                                   post(std::move(ad), std::move(e));
                               });
        break;
    }
}

// Runs on the main thread and takes over the ad: it is either stored in adMap or destroyed here,
// so no path may return without doing one of the two.
void AdmobManager::HandleFullScreenLoadResult(AdFormat format, const std::string& adUnitId, AdObject ad,
                                              std::optional<sdk::ads::AdError> error)
{
    if (IsCallbackContextInvalid(format, adUnitId)) {
        DestroyAdObject(ad);
        return;
    }
    const AdFormatTraits& traits = Traits(format);
    AdFormatState& state = St(format);
    // Cleared for success and failure alike. RetryLoad skips a unit that is still marked as
    // loading, so a mark left behind would block its retry.
    state.loadingUnitIds.erase(adUnitId);
    if (error || std::holds_alternative<std::monostate>(ad)) {
        DestroyAdObject(ad);
        LogRetryWarningThrottled(JoinText({traits.keyPart, "_load_failed_", adUnitId}),
                                 JoinText({"QMT: ", traits.title, " load failed for ", adUnitId, " - ",
                                         error ? std::string_view(error->message) : std::string_view("no ad")}));
        ScheduleRetry(format, adUnitId, traits.retryDelaySeconds, "load failed");
        return;
    }
    engine::Log::Info(JoinText({"QMT: ", traits.title, " loaded for ", adUnitId}));
    // A result for a unit that already holds an object (a late answer to an older request) replaces it.
    if (auto it = state.adMap.find(adUnitId); it != state.adMap.end()) DestroyAdObject(it->second);
    // The callbacks below are registered on the stored ad, as `ad` has been moved from after this
    // point.
    state.adMap[adUnitId] = std::move(ad);
    // A success gives the unit its automatic retry back, so a failure of some later load can use
    // it again.
    ResetAutoRetryBudget(state, adUnitId);
    CancelRetry(format, adUnitId, true);
    if (format == AdFormat::AppOpen) state.appOpenAdExpireTimes[adUnitId] = LocalNow() + AppOpenOfferTime;
    // With the plan A, B, C and B loading first, B becomes active as there is no other; A then
    // replaces it, while C is stored and merely kept in reserve.
    if (ShouldUse(format, adUnitId)) {
        // An active unit whose object is no longer stored gives way without either message.
        if (state.activeUnitId && state.adMap.contains(*state.activeUnitId)) {
            engine::Log::Info(JoinText({"QMT: Switching to higher priority ", traits.word, ": ", adUnitId}));
        } else if (!state.activeUnitId) {
            engine::Log::Info(JoinText({"QMT: Setting first active ", traits.word, ": ", adUnitId}));
            if (format == AdFormat::AppOpen && !hasShownAppOpenOnStartup) {
                engine::Log::Info("QMT: Auto-showing app open ad on app startup");
                // Set when the show is scheduled rather than when it appears, so the startup show
                // is used up even if the routine later finds that the ad cannot be shown.
                hasShownAppOpenOnStartup = true;
                StartAppOpenAfterStartupDelay(adUnitId, 0.75f);
            }
        }
        state.activeUnitId = adUnitId;
    } else {
        engine::Log::Info(JoinText({"QMT: ", traits.title, " ", adUnitId, " loaded but keeping current priority ",
                                  state.activeUnitId.value_or("")}));
    }
    const AdObject& stored = state.adMap[adUnitId];
    if (const auto* native = std::get_if<std::shared_ptr<sdk::ads::INativeOverlayAd>>(&stored)) {
        // The template is rendered first and then hidden, so that the overlay is ready but
        // invisible until ShowOverlay is called.
        RenderNativeOverlayTemplate(native->get(), adUnitId);
        (*native)->Hide();
        RegisterNativeOverlayCallbacks(**native, adUnitId);
    } else if (sdk::ads::IFullScreenAd* fullScreen = FullScreenAdOf(stored)) {
        RegisterFullScreenCallbacks(format, *fullScreen, adUnitId);
    }
}

void AdmobManager::HandleBannerLoaded(AdFormat format, const std::string& adUnitId, const sdk::ads::IBannerView* view)
{
    // Passing the view makes the guard compare it with the stored one, so the late answer of a
    // replaced banner cannot mark its successor as loaded.
    if (IsCallbackContextInvalid(format, adUnitId, view)) return;
    const AdFormatTraits& traits = Traits(format);
    AdFormatState& state = St(format);
    engine::Log::Info(JoinText({"QMT: ", traits.title, " loaded for ", adUnitId}));
    state.loadingUnitIds.erase(adUnitId);
    state.loadedUnitIds.insert(adUnitId);
    ResetAutoRetryBudget(state, adUnitId);
    CancelRetry(format, adUnitId, true);
    const auto viewOf = [&state](const std::string& id) -> std::shared_ptr<sdk::ads::IBannerView> {
        auto it = state.adMap.find(id);
        if (it == state.adMap.end()) return nullptr;
        const auto* held = std::get_if<std::shared_ptr<sdk::ads::IBannerView>>(&it->second);
        return held ? *held : nullptr;
    };
    if (ShouldUse(format, adUnitId)) {
        if (state.activeUnitId) {
            // The old banner is hidden while activeUnitId still names it; after the assignment
            // below it could no longer be found this way.
            if (std::shared_ptr<sdk::ads::IBannerView> active = viewOf(*state.activeUnitId)) {
                active->Hide();
                engine::Log::Info(JoinText({"QMT: Hiding lower priority ", traits.word, " ", *state.activeUnitId,
                                          ", switching to ", adUnitId}));
            }
        } else {
            engine::Log::Info(JoinText({"QMT: Setting first active ", traits.word, ": ", adUnitId}));
        }
        state.activeUnitId = adUnitId;
    } else {
        engine::Log::Info(JoinText({"QMT: ", traits.title, " ", adUnitId, " loaded but keeping current priority ",
                                  state.activeUnitId.value_or("")}));
    }
    // A load does not bring a banner onto the screen: the view is hidden whether or not it became
    // active, and ShowOverlay makes it visible.
    if (std::shared_ptr<sdk::ads::IBannerView> own = viewOf(adUnitId)) own->Hide();
}

void AdmobManager::HandleBannerLoadFailed(AdFormat format, const std::string& adUnitId, const sdk::ads::IBannerView* view,
                                          const sdk::ads::AdError& error)
{
    if (IsCallbackContextInvalid(format, adUnitId, view)) return;
    const AdFormatTraits& traits = Traits(format);
    AdFormatState& state = St(format);
    LogRetryWarningThrottled(JoinText({traits.keyPart, "_load_failed_", adUnitId}),
                             JoinText({"QMT: ", traits.title, " load failed for ", adUnitId, " - ", error.message}));
    state.loadingUnitIds.erase(adUnitId);
    // ShowOverlay now passes over this unit. The failed view itself stays in adMap until the next
    // load of the unit destroys it or a cleanup takes it.
    state.loadedUnitIds.erase(adUnitId);
    ScheduleRetry(format, adUnitId, traits.retryDelaySeconds, "load failed");
}

std::chrono::system_clock::time_point AdmobManager::LocalNow() const
{
    // Expiry times are both written and checked through this method, so a clock that has been set
    // here governs the two together.
    return _localClock ? _localClock() : std::chrono::system_clock::now();
}

// A unit that comes earlier in the plan has the higher priority. With the plan A, B, C and B
// active, A returns true, while B itself and C return false. Without an active unit, a non-empty
// ID is accepted before the plan is looked at.
bool AdmobManager::ShouldUse(AdFormat format, const std::string& candidateUnitId) const
{
    const AdFormatState& state = State(format);
    if (candidateUnitId.empty()) return false;
    if (!state.activeUnitId) return true;
    if (*state.activeUnitId == candidateUnitId) return false;
    const auto& plan = state.priorityOrder;
    const auto candidate = std::find(plan.begin(), plan.end(), candidateUnitId);
    if (candidate == plan.end()) return false;
    const auto active = std::find(plan.begin(), plan.end(), *state.activeUnitId);
    // An active unit that has dropped out of the plan has no rank, so a planned candidate replaces
    // it.
    if (active == plan.end()) return true;
    return candidate < active;
}

} // namespace game
