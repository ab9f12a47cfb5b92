/*
 * Drives the ads from component start to teardown. Start-up is a chain: the gates open, consent is
 * asked, the platform initializes, and an inventory refresh is scheduled. The gates open at
 * unpredictable times, so the first step is tried again whenever the configuration settles, the
 * internet returns or the app comes to the foreground. Platform replies are posted through
 * MainThreadDispatcher and look the manager up again before touching it. Teardown queues every ad
 * object and then flushes the queue, in that order.
 */
#include "game/ads/AdmobManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Reachability.h"
#include "game/ads/MainThreadDispatcher.h"
#include "game/core/EventManager.h"

#include <mutex>
#include <utility>

namespace game {
namespace {

std::mutex g_servicesMutex;
std::shared_ptr<IAdServices> g_services; // guarded by g_servicesMutex

bool DeviceReportsAnyNetwork() { return engine::CurrentReachability() != engine::NetworkReachability::NotReachable; }

} // namespace

AdmobManager::AdmobManager() = default;

// Returns a shared copy, so the services a caller is using stay alive even if SetServices replaces
// them meanwhile. The lock covers only the copy, not the calls made on it.
std::shared_ptr<IAdServices> AdmobManager::Services()
{
    std::lock_guard lock(g_servicesMutex);
    return g_services;
}

void AdmobManager::SetServices(std::shared_ptr<IAdServices> services)
{
    std::lock_guard lock(g_servicesMutex);
    g_services = std::move(services);
}

// ---- lifecycle ----

void AdmobManager::Awake()
{
    engine::Log::Info("QMT: AdmobManager created");
    // A copy that fails the claim stops here with _claimedInstance false, so OnDestroy later skips
    // the shared teardown for it.
    if (!_instance.Claim(*this)) return;
    _claimedInstance = true;
    _keptListener.Keep(*this);
    _keptBannerAds.Keep(*this);
    world().KeepOnLoad(gameObject());
}

void AdmobManager::OnEnable()
{
    _subscriptions.Add<&AdmobManager::HandleMainMenuSceneShown>(EventManager::OnMainMenuSceneShown, this);
    _subscriptions.Add<&AdmobManager::HandleGameplaySceneShown>(EventManager::OnGameplaySceneShown, this);
    // Subscribes to the services installed at this moment, so SetServices has to come before the
    // component is enabled for connectivity changes to arrive.
    if (std::shared_ptr<IAdServices> services = Services())
        _internetSubscription.Add<&AdmobManager::HandleInternetAvailabilityChanged>(services->InternetAvailabilityChanged(), this);
    _destroyQueue.EnsureAdDestroyRoutine();
}

void AdmobManager::Start()
{
    if (std::shared_ptr<IAdServices> services = Services()) services->Connectivity(true);
    SetAdSceneProfileFromSceneName(world().Scenes().ActiveSceneName());
    TestMode = engine::DeviceInfo::Current().isDebugBuild;
    engine::Log::Info(TestMode ? "QMT: Ads test mode is on" : "QMT: Ads test mode is off");
    // Often returns without effect because the configuration has not settled yet;
    // OnFirebaseConfigSettled then makes the next attempt.
    TryBeginAdmobBootstrap();
}

void AdmobManager::OnApplicationPause(bool paused) { SetAppForegroundState(!paused); }

// From here on a return to the foreground only records the state, and no start-up or retry
// follows.
void AdmobManager::OnApplicationQuit() { _isShuttingDown = true; }

void AdmobManager::OnDisable()
{
    // The app-state listener is not part of these subscriptions; it stays registered until
    // OnDestroy.
    _subscriptions.Clear();
    _internetSubscription.Clear();
    StopCoalescedRefreshRoutine();
    _destroyQueue.StopAdDestroyRoutine();
}

void AdmobManager::OnDestroy()
{
    _isShuttingDown = true;
    _subscriptions.Clear();
    StopCoalescedRefreshRoutine();
    _destroyQueue.StopAdDestroyRoutine();
    _retryLog.Clear();
    // Only the copy that won the claim cleans up the formats and gives back the kept roles.
    // Another copy must not release what the live manager holds.
    if (_claimedInstance) {
        RequestHardAdTeardown();
        // Nothing runs the queue after this: every platform object it holds is destroyed now.
        _destroyQueue.FlushAll();
        _keptListener.Release(*this);
        _instance.Release(*this);
        _keptBannerAds.Release(*this);
    }
    engine::Log::Info("App State destroyed.");
    UnregisterAppStateListener();
}

bool AdmobManager::IsLiveInstance() const { return _instance.Get() == this && !gameObject().IsBeingDestroyed(); }

// ---- gates ----

bool AdmobManager::IsAdsEnabled() const
{
    // A missing configuration counts as ads on here, while IsFirebaseConfigReadyForAds treats it
    // as not ready. Together they mean the bootstrap never begins without a configuration.
    const std::shared_ptr<IAdServices> services = Services();
    const std::optional<AdRemoteSwitches> config = services ? services->Config() : std::nullopt;
    return !config || config->adsEnabled;
}

bool AdmobManager::IsFirebaseConfigReadyForAds() const
{
    const std::shared_ptr<IAdServices> services = Services();
    const std::optional<AdRemoteSwitches> config = services ? services->Config() : std::nullopt;
    return config && config->isReady && config->isRemoteConfigSettled;
}

bool AdmobManager::IsInternetReadyForBootstrap()
{
    const std::shared_ptr<IAdServices> services = Services();
    const std::optional<AdConnectivity> monitor = services ? services->Connectivity(true) : std::nullopt;
    if (!monitor) return DeviceReportsAnyNetwork();
    // A monitor that has not resolved its first status counts as offline; the later availability
    // notice triggers another attempt.
    return monitor->hasResolvedInitialStatus && monitor->isInternetAvailable;
}

void AdmobManager::TryBeginAdmobBootstrap()
{
    // The second flag covers the wait between asking for consent and the platform's
    // initialization, when another trigger would otherwise ask for consent twice.
    if (hasCompletedMobileAdsInitialization || _admobBootstrapStarted) return;
    if (!IsFirebaseConfigReadyForAds() || !IsInternetReadyForBootstrap() || !IsAdsEnabled()) return;
    _admobBootstrapStarted = true;
    RequestConsent();
}

sdk::ads::AdRequest AdmobManager::CreateAdRequest() const
{
    sdk::ads::AdRequest request;
    // The flag is settled from the consent status before the platform is initialized.
    if (_serveOnlyNonPersonalized) request.extras["npa"] = "1";
    return request;
}

// ---- public operations ----

void AdmobManager::OnFirebaseConfigSettled()
{
    TryBeginAdmobBootstrap();
    // Before initialization has completed no refresh is needed here, since
    // HandleMobileAdsInitialized schedules one itself.
    if (hasCompletedMobileAdsInitialization) ScheduleAdInventoryRefresh();
}

void AdmobManager::StartChecking()
{
    if (std::shared_ptr<IAdServices> services = Services()) services->Connectivity(true);
}

void AdmobManager::RefreshInternetRequirement()
{
    if (std::shared_ptr<IAdServices> services = Services()) {
        services->Connectivity(true);
        services->RequestImmediateCheck();
    }
}

void AdmobManager::OnRetryButtonClicked() { RefreshInternetRequirement(); }

// ---- foreground and connectivity ----

void AdmobManager::SetAppForegroundState(bool isForeground)
{
    // OnApplicationPause and the platform's app-state notice can both report the same change. The
    // second report ends here, so retries are resumed once.
    if (isForeground == _isAppForeground) return;
    _isAppForeground = isForeground;
    if (!isForeground || _isShuttingDown || !IsLiveInstance()) return;
    TryBeginAdmobBootstrap();
    ResumeAllPendingRetries();
}

void AdmobManager::HandleInternetAvailabilityChanged(bool isOnline)
{
    // Internet found again in the background is ignored; SetAppForegroundState does the same two
    // steps when the app returns.
    if (!isOnline || !_isAppForeground) return;
    TryBeginAdmobBootstrap();
    ResumeAllPendingRetries();
}

void AdmobManager::ResumeAllPendingRetries()
{
    for (AdFormat format : AllAdFormats) ResumePendingRetriesAfterConnectivity(format);
}

void AdmobManager::OnAppStateChanged(sdk::ads::AppState state)
{
    engine::Log::Info("App State changed to : " + std::string(sdk::ads::AppStateName(state)));
    SetAppForegroundState(state == sdk::ads::AppState::Foreground);
    if (state != sdk::ads::AppState::Foreground) return;
    const std::shared_ptr<IAdServices> services = Services();
    const std::optional<AdRemoteSwitches> config = services ? services->Config() : std::nullopt;
    // Unlike the ads-enabled gate, a missing configuration means no app-open ad here.
    if (config && config->appOpen && IsAdAvailable()) {
        engine::Log::Info("QMT: Showing app open on foreground");
        ShowAppOpenAd();
    }
}

// ---- consent and the platform's start ----

void AdmobManager::RequestConsent()
{
    engine::Log::Info("QMT: RequestConsent");
    std::shared_ptr<sdk::ads::IMobileAds> ads = sdk::ads::Current();
    const engine::Ref<AdmobManager> self(this);
    const auto initialize = [self] {
        if (AdmobManager* manager = self.Get()) manager->InitializeAdmobWithConsentStatus();
    };
    // The answer arrives on the consent facility's thread: it only logs, asks for the form and posts.
    // Held weakly: the platform keeps this callback until it answers.
    const std::weak_ptr<sdk::ads::IMobileAds> weakAds = ads;
    ads->Consent().Update({}, [weakAds, initialize](std::optional<sdk::ads::FormError> error) {
        const std::shared_ptr<sdk::ads::IMobileAds> platform = weakAds.lock();
        // A failed consent update does not stop the start-up: initialization goes on and reads
        // whatever consent status the platform reports.
        if (error || !platform) {
            if (error) engine::Log::Info("QMT: " + error->message);
            MainThreadDispatcher::Enqueue(initialize);
            return;
        }
        if (platform->Consent().GetConsentStatus() == sdk::ads::ConsentStatus::Required) {
            // Initialization waits for the form's answer, and goes ahead even when the form fails.
            platform->Consent().LoadAndShowConsentFormIfRequired([initialize](std::optional<sdk::ads::FormError> formError) {
                if (formError) engine::Log::Warning("Consent form error: " + formError->message);
                MainThreadDispatcher::Enqueue(initialize);
            });
            return;
        }
        MainThreadDispatcher::Enqueue(initialize);
    });
}

void AdmobManager::InitializeAdmobWithConsentStatus()
{
    const sdk::ads::ConsentStatus status = sdk::ads::Current()->Consent().GetConsentStatus();
    // Anything but a clear answer restricts the requests. For example, a status still Required
    // after a failed form gives true, while Obtained gives false.
    _serveOnlyNonPersonalized = status != sdk::ads::ConsentStatus::Obtained && status != sdk::ads::ConsentStatus::NotRequired;
    initAdmob();
    RegisterAppStateListenerIfNeeded();
}

void AdmobManager::initAdmob()
{
    engine::Log::Info("QMT: initAdmob");
    // Checked again because the configuration may have changed while consent was pending. Clearing
    // the started flag lets a later trigger run the whole bootstrap again.
    if (!IsAdsEnabled()) {
        engine::Log::Info("QMT: Ads are disabled by remote config; the ads SDK is not started");
        _admobBootstrapStarted = false;
        return;
    }
    MainThreadDispatcher::Enqueue([] { engine::Prefs::Default().SetInt("showOpenAd", 0); });
    std::shared_ptr<sdk::ads::IMobileAds> ads = sdk::ads::Current();
    ads->SetRaiseAdEventsOnMainThread(true);
    const engine::Ref<AdmobManager> self(this);
    ads->Initialize([self](const sdk::ads::InitializationStatus& status) {
        // The status is captured by value, because the posted step runs after this callback's
        // reference may have ended.
        MainThreadDispatcher::Enqueue([self, status] {
            if (AdmobManager* manager = self.Get()) manager->HandleMobileAdsInitialized(status);
        });
    });
}

void AdmobManager::HandleMobileAdsInitialized(const sdk::ads::InitializationStatus& status)
{
    // An adapter that is not ready is only logged; it does not hold back the inventory.
    for (const auto& [name, adapter] : status) {
        if (adapter.state == sdk::ads::AdapterState::NotReady) engine::Log::Info("QMT Adapter: " + name + " not ready.");
        else engine::Log::Info("QMT Adapter: " + name + " is initialized.");
    }
    hasCompletedMobileAdsInitialization = true;
    ScheduleAdInventoryRefresh();
}

void AdmobManager::RegisterAppStateListenerIfNeeded()
{
    // A bootstrap repeated after ads were disabled comes through here again, and must not add a
    // second listener.
    if (hasRegisteredAppStateListener) return;
    hasRegisteredAppStateListener = true;
    engine::Log::Info("QMT: AppStateChanged listener registered");
    // Kept so that removal goes to the same platform object the listener was added to, whatever
    // Current() returns by then.
    _appStateAds = sdk::ads::Current();
    const engine::Ref<AdmobManager> self(this);
    // The notice comes on the platform's thread; the state change is the main thread's.
    _appStateListenerId = _appStateAds->AppStateChanged().Add([self](sdk::ads::AppState state) {
        MainThreadDispatcher::Enqueue([self, state] {
            if (AdmobManager* manager = self.Get()) manager->OnAppStateChanged(state);
        });
    });
}

void AdmobManager::UnregisterAppStateListener()
{
    // Null when this copy never registered, which makes the call harmless from any OnDestroy.
    if (_appStateAds) _appStateAds->AppStateChanged().Remove(_appStateListenerId);
    _appStateAds.reset();
    hasRegisteredAppStateListener = false;
}

} // namespace game
