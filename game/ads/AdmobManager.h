#pragma once
// The ad manager: the only component that talks to the ads platform and its consent facility.
// It starts the ads once the remote configuration has settled, the network is usable and ads are
// on (after asking for consent), keeps the formats the current scene wants loaded from their
// prioritised unit lists, retries failed loads once, puts loads off while offline or in the
// background, and destroys the platform's objects a few per frame.
//
// Platform callbacks change nothing themselves: each posts its step to MainThreadDispatcher, so
// every field here is read and written on the main thread only.

#include "engine/core/Component.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "game/ads/AdDestroyQueue.h"
#include "game/ads/AdFormatState.h"
#include "game/ads/AdFormats.h"
#include "game/ads/AdInventory.h"
#include "game/ads/AdRetryLog.h"
#include "game/ads/AdServices.h"
#include "game/core/IAdConfigListener.h"
#include "game/core/IBannerAds.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace game {

class AdmobManager : public engine::Component, public IAdConfigListener, public IBannerAds {
public:
    using AdSceneProfile = game::AdSceneProfile;
    using ManagedAdSnapshot = game::ManagedAdSnapshot;

    AdmobManager();

    // The live manager, or nullptr (also once its object has been destroyed).
    static AdmobManager* instance() { return _instance.Get(); }
    // What the manager reads of the app services; null: a game without them.
    static void SetServices(std::shared_ptr<IAdServices> services);

    // ---- set before Start (the editor's fields) ----
    std::string admobAndroidBannerID;        // each format's own unit, tried before the sample unit
    std::string admobAndroidBannerID2;
    std::string admobAndroidRectBannerID;
    std::string admobAndroidInterstitialID;
    std::string admobAndroidRewardedID;
    std::string admobAndroidAppOpenID;
    std::string admobAndroidNativeOverlayID;
    float inventoryRefreshDebounceSeconds = 0.25f; // real seconds a refresh waits; below 0 counts as 0

    // ---- public operations ----
    // The remote configuration has settled (again): try the start-up; once the ads have started,
    // refresh the inventory.
    void OnFirebaseConfigSettled() override;
    void StartChecking();              // makes sure the connectivity monitor exists
    void RefreshInternetRequirement(); // the same, then an immediate probe
    void OnRetryButtonClicked();       // the same as RefreshInternetRequirement
    void StopChecking() {}             // nothing: the monitor runs on its own
    void LoadAppOpenAd();              // starts the app-open format
    void RequestHardAdTeardown();      // cleans up every format; their objects go through the destroy queue

    // ---- show flows (AdmobManagerShows.cpp); main thread ----
    // Each show calls its callback exactly once (a null one is allowed): inside the call when the
    // request ends at once, else from the ad's close, show failure or reward. An interstitial's
    // answer is always true (the caller may go on); a rewarded ad's is true only when it was earned.
    // The availability asks reload the units whose automatic retry is used up when nothing can show.
    bool canShowInterstitialAd();
    void showInterstitialAd(std::function<void(bool)> callback);
    bool isRewardedAdAvailable();
    void showRewardedAd(std::function<void(bool)> callback);
    bool IsAdAvailable() const; // the active app-open ad can show and has not expired
    void ShowAppOpenAd();

    void showBanner() override { ShowOverlay(AdFormat::Banner); }
    void hideBanner() { HideOverlay(AdFormat::Banner); }
    bool IsBannerReady() const { return !State(AdFormat::Banner).loadedUnitIds.empty(); }
    bool IsBannerVisible() const { return State(AdFormat::Banner).isVisible; }
    void showBanner2() { ShowOverlay(AdFormat::Banner2); }
    void hideBanner2() { HideOverlay(AdFormat::Banner2); }
    bool IsBannerReady2() const { return !State(AdFormat::Banner2).loadedUnitIds.empty(); }
    bool IsBannerVisible2() const { return State(AdFormat::Banner2).isVisible; }
    void showRectBanner() { ShowOverlay(AdFormat::RectBanner); }
    void hideRectBanner() { HideOverlay(AdFormat::RectBanner); }
    bool IsRectBannerReady() const { return !State(AdFormat::RectBanner).loadedUnitIds.empty(); }
    bool IsRectBannerVisible() const { return State(AdFormat::RectBanner).isVisible; }
    void showNativeOverlay() { ShowOverlay(AdFormat::NativeOverlay); }
    void hideNativeOverlay() { HideOverlay(AdFormat::NativeOverlay); }
    bool isNativeOverlayAdAvailable() const;
    bool IsNativeOverlayVisible() const { return State(AdFormat::NativeOverlay).isVisible; }

    // The device's local clock, which dates the app-open ads' offer; tests move it.
    using LocalClock = std::function<std::chrono::system_clock::time_point()>;
    void SetLocalClock(LocalClock clock) { _localClock = std::move(clock); }

    // ---- state, for the screens and tests ----
    const AdFormatState& State(AdFormat format) const { return _formats[static_cast<std::size_t>(format)]; }
    AdDestroyQueue& DestroyQueue() { return _destroyQueue; } // its budgets: adDestroyBudgetPerFrame, adDestroyTimeBudgetMs
    bool IsTestMode() const { return TestMode; }
    bool ServesOnlyNonPersonalized() const { return _serveOnlyNonPersonalized; }
    bool HasCompletedMobileAdsInitialization() const { return hasCompletedMobileAdsInitialization; }
    bool IsBootstrapStarted() const { return _admobBootstrapStarted; }
    AdSceneProfile ActiveAdSceneProfile() const { return _activeAdSceneProfile; }
    bool IsAppForeground() const { return _isAppForeground; }
    bool IsInterstitialFlowPending() const { return isInterstitialFlowPending; }
    bool IsRewardedFlowPending() const { return isRewardedFlowPending; }
    bool IsAppOpenShowing() const { return isAppOpenShowing; }
    bool HasShownAppOpenOnStartup() const { return hasShownAppOpenOnStartup; }

    // Gates that the loaders and show flows ask.
    bool IsAdsEnabled() const;
    bool CanLoadAdsNow() const { return IsAdsEnabled(); }
    bool IsFirebaseConfigReadyForAds() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static std::shared_ptr<IAdServices> Services();

    // ---- start-up (AdmobManager.cpp) ----
    bool IsInternetReadyForBootstrap();
    void TryBeginAdmobBootstrap();
    sdk::ads::AdRequest CreateAdRequest() const;
    void SetAppForegroundState(bool isForeground);
    void HandleInternetAvailabilityChanged(bool isOnline);
    void OnAppStateChanged(sdk::ads::AppState state);
    void RequestConsent();
    void InitializeAdmobWithConsentStatus();
    void initAdmob();
    void HandleMobileAdsInitialized(const sdk::ads::InitializationStatus& status);
    void RegisterAppStateListenerIfNeeded();
    void UnregisterAppStateListener();
    void ResumeAllPendingRetries();
    bool IsLiveInstance() const;

    // ---- managed inventory (AdmobManagerInventory.cpp) ----
    void SetAdSceneProfileFromSceneName(std::string_view sceneName);
    void HandleMainMenuSceneShown();
    void HandleGameplaySceneShown();
    void ScheduleAdInventoryRefresh();
    void StopCoalescedRefreshRoutine();
    engine::Routine CoalescedRefreshRoutine();
    void ApplyManagedInventoryDiff();
    ManagedAdSnapshot BuildDesiredManagedSnapshot() const;
    std::vector<AdEntry> ResolveAdEntriesForFormat(AdFormat format) const;
    std::vector<AdEntry> BuildFallbackEntries(AdFormat format) const;
    void StartFormat(AdFormat format);
    void CleanupFormat(AdFormat format);

    // ---- retries, deferral, throttled log (AdmobManagerRetries.cpp) ----
    bool IsLoadContextInvalid(AdFormat format, const std::string& adUnitId) const;
    // A posted callback for a manager that is going or not the live one, or for an empty id, is
    // dropped; a banner's also when `callbackView` is no longer its unit's view.
    bool IsCallbackContextInvalid(AdFormat format, const std::string& adUnitId,
                                  const sdk::ads::IBannerView* callbackView = nullptr) const;
    bool ShouldDeferRetryToForeground(UnitIdSet* pendingBackground, const std::string& adUnitId,
                                      std::string_view formatName, std::string_view actionName);
    bool HasUsableInternetForAdRetries() const;
    void ScheduleRetry(AdFormat format, const std::string& adUnitId, float delay, std::string reason);
    engine::Routine RetryLoad(AdFormat format, std::string adUnitId, float delay, std::string reason);
    void CancelRetry(AdFormat format, const std::string& adUnitId, bool clearPendingOffline);
    void CancelAllRetries(AdFormat format);
    void ResumePendingRetriesAfterConnectivity(AdFormat format);
    bool TryConsumeAutoRetryBudget(AdFormat format, const std::string& adUnitId);
    void LogOfflineRetryDeferred(AdFormat format, const std::string& adUnitId);
    void LogRetryMessageThrottled(std::string_view key, std::string_view message);
    void LogRetryWarningThrottled(std::string_view key, std::string_view message);

    // ---- loaders (AdmobManagerLoaders.cpp) ----
    engine::Routine InitializeFormatWhenReady(AdFormat format);
    void PrepareInventory(AdFormat format);
    void LoadForUnit(AdFormat format, const std::string& adUnitId);
    void LoadBannerView(AdFormat format, const std::string& adUnitId);
    void StartFullScreenLoad(AdFormat format, const std::string& adUnitId);
    void HandleFullScreenLoadResult(AdFormat format, const std::string& adUnitId, AdObject ad,
                                    std::optional<sdk::ads::AdError> error);
    void HandleBannerLoaded(AdFormat format, const std::string& adUnitId, const sdk::ads::IBannerView* view);
    void HandleBannerLoadFailed(AdFormat format, const std::string& adUnitId, const sdk::ads::IBannerView* view,
                                const sdk::ads::AdError& error);
    bool ShouldUse(AdFormat format, const std::string& candidateUnitId) const;
    std::chrono::system_clock::time_point LocalNow() const;

    // ---- loaded ads' events (AdmobManagerEvents.cpp) ----
    void RegisterFullScreenCallbacks(AdFormat format, sdk::ads::IFullScreenAd& ad, const std::string& adUnitId);
    void RegisterNativeOverlayCallbacks(sdk::ads::INativeOverlayAd& ad, const std::string& adUnitId);
    void RegisterBannerCallbacks(AdFormat format, const std::shared_ptr<sdk::ads::IBannerView>& view,
                                 const std::string& adUnitId);
    void RenderNativeOverlayTemplate(sdk::ads::INativeOverlayAd* ad, const std::string& adUnitId);
    void HandleAdOpened(AdFormat format, const std::string& adUnitId);
    void HandleAdClosed(AdFormat format, const std::string& adUnitId);
    void HandleAdFailedToShow(AdFormat format, const std::string& adUnitId, const sdk::ads::AdError& error);
    void StartReloadAfterDelay(AdFormat format, const std::string& adUnitId, float delay);
    engine::Routine ReloadAfterDelay(AdFormat format, std::string adUnitId, float delay);

    // ---- show flows (AdmobManagerShows.cpp) ----
    // The unit a show takes: the active one when its ad can show, else the first of the plan that can.
    std::optional<std::string> FindShowableUnit(AdFormat format) const;
    bool CanShowStored(AdFormat format, const std::string& adUnitId) const;
    // The showable unit, made active; with none, the plan is reloaded on demand and the warning logged.
    std::optional<std::string> TakeUnitToShow(AdFormat format);
    void DemandReload(AdFormat format);
    void ReloadExhaustedUnits(AdFormat format);
    void ShowOverlay(AdFormat format);
    void HideOverlay(AdFormat format);
    void CompleteInterstitialFlow(bool continueTask);
    void CompleteRewardedFlow(bool success);
    void HandleRewardEarned(const std::string& adUnitId, const sdk::ads::Reward& reward);
    void StartAppOpenAfterStartupDelay(const std::string& adUnitId, float delay);
    engine::Routine ShowAppOpenAfterStartupDelay(std::string adUnitId, std::weak_ptr<sdk::ads::IAppOpenAd> ad, float delay);
    // A cleanup that takes the ad on screen ends its flow, or the app-open showing state: no close
    // will ever come for it.
    void EndShowsOfCleanedUpAds(AdFormat format, const std::vector<AdObject>& cleanedUp);
    AdFormatState& St(AdFormat format) { return _formats[static_cast<std::size_t>(format)]; }

    static inline engine::KeptInstance<AdmobManager> _instance;

    // ---- start-up state ----
    bool TestMode = false;
    bool _serveOnlyNonPersonalized = false;
    bool hasRegisteredAppStateListener = false;
    bool hasCompletedMobileAdsInitialization = false;
    bool _admobBootstrapStarted = false;
    bool _isShuttingDown = false;
    bool _isAppForeground = true;
    bool _claimedInstance = false; // this copy became the live instance
    std::shared_ptr<sdk::ads::IMobileAds> _appStateAds; // the platform whose app-state notice we joined
    std::uint64_t _appStateListenerId = 0;

    // ---- per format ----
    std::array<AdFormatState, AllAdFormats.size()> _formats;

    // ---- managed inventory ----
    bool _queuedRefreshUntilInitialization = false;
    AdSceneProfile _activeAdSceneProfile = AdSceneProfile::Unknown;
    ManagedAdSnapshot _lastManagedSnapshot;
    bool _hasManagedSnapshot = false;
    bool _refreshRequested = false;
    engine::RoutineHandle _coalescedRefreshRoutine;

    // ---- disposal ----
    AdDestroyQueue _destroyQueue{*this};
    bool _cleanupInProgress = false;

    // ---- retry log ----
    AdRetryLog _retryLog;

    // ---- show flows ----
    std::function<void(bool)> interstitialContinueAction;
    bool isInterstitialFlowPending = false;
    std::function<void(bool)> rewardedFlowAction;
    bool isRewardedFlowPending = false;
    bool rewardGrantedForCurrentFlow = false;
    bool hasShownAppOpenOnStartup = false;
    bool isAppOpenShowing = false;
    std::weak_ptr<sdk::ads::IFullScreenAd> _interstitialOnScreen; // the ad the pending flow showed
    std::weak_ptr<sdk::ads::IFullScreenAd> _rewardedOnScreen;
    std::weak_ptr<sdk::ads::IFullScreenAd> _appOpenOnScreen; // the app-open ad last asked to show
    LocalClock _localClock;

    engine::Subscriptions _subscriptions;
    engine::Subscriptions _internetSubscription;
};

} // namespace game
