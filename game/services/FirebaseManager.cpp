/*
 * Loads, fetches, applies and caches the remote configuration in routines that hand file and parse
 * work to a worker pool. StartSequence waits for the cache, falls back to the built-in values if
 * nothing has been applied, and starts the fetch if the app services are already up; otherwise
 * HandleFirebaseInitializationCompleted starts it. New values go in through ApplyResolvedState,
 * and the ready and settled flags are set before Settle tells the ad listener, so it reads
 * finished fields.
 */
#include "game/services/FirebaseManager.h"

#include <chrono>
#include <stdexcept>
#include <utility>

#include "engine/core/World.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/WorkerPool.h"
#include "game/core/IAdConfigListener.h"
#include "game/services/AdUnitParsing.h"
#include "game/services/FirebaseInitializer.h"
#include "game/services/InternetCheckManager.h"
#include "sdk/appservices/AppServices.h"

namespace game {

namespace {

// A worker's outcome, filled on the main thread when its continuation is drained; a routine waits
// for it frame by frame. Shared, so a result that arrives after its routine stopped lands nowhere.
template <class R>
using WorkerAnswer = std::shared_ptr<std::optional<engine::Result<R>>>;

// An empty optional means the work has not reported yet; a filled one holds a Result that may
// itself be a failure. Callers therefore await Arrived first and only then test answer->value()
// for success.
template <class Work>
auto RunOnWorker(engine::WorkerPool& pool, Work work)
{
    using R = std::invoke_result_t<Work&>;
    auto answer = std::make_shared<std::optional<engine::Result<R>>>();
    pool.Run(std::move(work), [answer](engine::Result<R> result) { *answer = std::move(result); });
    return answer;
}

template <class R>
engine::detail::WaitAwaiter Arrived(const WorkerAnswer<R>& answer)
{
    // The pointer is captured by copy, so the predicate keeps the slot alive for as long as the
    // wait exists.
    return engine::WaitUntil([answer] { return answer->has_value(); });
}

const char* BoolText(bool value)
{
    return value ? "True" : "False";
}

sdk::appservices::IRemoteConfig& Remote()
{
    return sdk::appservices::Current()->RemoteConfig();
}

// The switches and counters repeat the initial values of the manager's fields, for example 2, 2
// and 1 for the three counters, so changing one side alone makes the two disagree.
sdk::appservices::RemoteDefaults RemoteDefaults()
{
    return {
        {"admob_config", DefaultAdmobConfigJson()},
        {"require_internet", true},
        {"strict_internet_check", false},
        {"ads_enabled", true},
        {"interstitial_level_complete_counter", int64_t{2}},
        {"interstitial_back_to_home_counter", int64_t{2}},
        {"interstitial_level_failed_counter", int64_t{1}},
        {"level_completebtn", true},
        {"level_selection", true},
        {"smart_banner1", true},
        {"smart_banner2", true},
        {"app_open", true},
    };
}

// The cast drops the fraction: 1700000000.9 seconds becomes 1700000000.
int64_t SecondsSinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

void FirebaseManager::Awake()
{
    if (!_kept.Claim(*this)) return;
    world().KeepOnLoad(gameObject());
    cacheFilePath = engine::DataFolder() / FirebaseCacheFileName;
}

void FirebaseManager::OnEnable()
{
    _subscriptions.Add<&FirebaseManager::HandleFirebaseInitializationCompleted>(FirebaseInitializer::OnInitializationCompleted,
                                                                                this);
}

void FirebaseManager::OnDisable()
{
    _subscriptions.Clear();
}

void FirebaseManager::Start()
{
    StartRoutine(StartSequence());
}

void FirebaseManager::OnDestroy()
{
    _kept.Release(*this);
}

const std::vector<AdEntry>& FirebaseManager::GetAdUnits(std::string_view formatKey) const
{
    // Before the first apply Config is empty, and the lookup receives a null pointer instead of a
    // dereferenced empty optional.
    return LookupAdUnits(Config ? &*Config : nullptr, formatKey);
}

engine::WorkerPool& FirebaseManager::Pool() const
{
    return workerPool != nullptr ? *workerPool : engine::WorkerPool::Shared();
}

engine::Routine FirebaseManager::StartSequence()
{
    engine::Log::Info("QMT: Initializing FirebaseManager...");
    _isRemoteConfigSettled = false;
    _waitingForInitializer = true;
    co_await engine::WaitForRoutine(StartRoutine(LoadCachedConfigAsync()));
    // A fetch applied meanwhile settles on its own once its cache write ends.
    if (!isReady && !_fetchedStateApplied) ApplyDefaultConfig();
    // Covers an initializer that succeeded before this point, whose notice will not be raised
    // again. If the notice already started the fetch during the cache load, StartFetchOnce returns
    // without a second one.
    if (FirebaseInitializer::IsInitialized()) {
        _waitingForInitializer = false;
        StartFetchOnce();
    }
}

void FirebaseManager::StartFetchOnce()
{
    // Nothing in this class clears the flag, so a failed fetch is not repeated by the same
    // component.
    if (_remoteFetchStarted) return;
    _remoteFetchStarted = true;
    StartRoutine(FetchRemoteConfigAsync());
}

void FirebaseManager::HandleFirebaseInitializationCompleted(bool success)
{
    // Both flags start as false, so a notice that arrives before StartSequence has run still gets
    // through. One that arrives during the cache load starts the fetch beside it, which is why the
    // load checks _fetchedStateApplied before applying.
    if (!_waitingForInitializer && _remoteFetchStarted) return;
    _waitingForInitializer = false;
    if (success) {
        StartFetchOnce();
        return;
    }
    engine::Log::Error("QMT: FirebaseInitializer reported initialization failure.");
    // If the failure arrives while the cache is still loading, the built-in values go in first.
    // The cached ones can still replace them afterwards, because _fetchedStateApplied stays false.
    if (!_hasCachedConfig && !isReady) {
        ApplyDefaultConfig();
    } else {
        _isRemoteConfigSettled = true;
        Settle();
    }
}

void FirebaseManager::ApplyDefaultConfig()
{
    engine::Log::Warning("QMT: Using default configuration");
    // Called directly, so despite its name this resolve step runs on the calling thread and the
    // fields are filled when the method returns.
    ApplyResolvedState(BuildResolvedStateOnWorker(BuiltInRemoteConfigValues()), true);
    isReady = true;
    _isRemoteConfigSettled = true;
    Settle();
}

void FirebaseManager::ApplyResolvedState(const ResolvedConfigState& state, bool requestProbe)
{
    RequireInternet = state.RequireInternet;
    StrictInternetCheck = state.StrictInternetCheck;
    AdsEnabled = state.AdsEnabled;
    Level_Completebtn = state.LevelCompleteButton;
    Level_Selection = state.LevelSelection;
    SmartBanner1 = state.SmartBanner1;
    SmartBanner2 = state.SmartBanner2;
    App_Open = state.AppOpen;
    Config = state.ParsedConfig;
    // After an apply both platform blocks exist, even when the payload described only one of them.
    if (!Config->android) Config->android.emplace();
    if (!Config->ios) Config->ios.emplace();
    interstitialAdLevelCompleteCounter = state.LevelCompleteCounter;
    interstitialAdBackToHomeCounter = state.BackToHomeCounter;
    interstitialAdLevelFailedCounter = state.LevelFailedCounter;
    if (requestProbe) {
        if (InternetCheckManager* monitor = InternetCheckManager::EnsureInstance()) monitor->RequestImmediateCheck();
    }
    engine::Log::Info(std::string("QMT: Config applied - Require Internet: ") + BoolText(RequireInternet) +
                      ", Strict Check: " + BoolText(StrictInternetCheck) + ", Ads Enabled: " + BoolText(AdsEnabled));
}

void FirebaseManager::Settle()
{
    // One run can reach this more than once: a cache load followed by a successful fetch tells the
    // listener twice. Without a listener the call does nothing.
    if (IAdConfigListener* ads = IAdConfigListener::Instance()) ads->OnFirebaseConfigSettled();
}

void FirebaseManager::FailFetch(const std::string& why)
{
    engine::Log::Error("QMT: Failed to fetch Firebase config: " + why);
    // A configuration already in force is kept, so cached values survive a failed fetch; the
    // built-in state is used only when nothing is ready.
    if (isReady) {
        _isRemoteConfigSettled = true;
        Settle();
    } else {
        ApplyDefaultConfig();
    }
}

engine::Routine FirebaseManager::FetchRemoteConfigAsync()
{
    // Defaults, fetch and activation are each awaited and checked before the next begins. The
    // first failure leaves through FailFetch, so values are read only after a successful
    // activation.
    engine::AsyncOperation step = Remote().SetDefaults(RemoteDefaults());
    co_await engine::WaitFor(step);
    if (!step.Succeeded()) co_return FailFetch(step.Error());

    engine::Log::Info("QMT: Fetching remote config...");
    step = Remote().Fetch(0);
    co_await engine::WaitFor(step);
    if (!step.Succeeded()) co_return FailFetch(step.Error());

    step = Remote().Activate();
    co_await engine::WaitFor(step);
    if (!step.Succeeded()) co_return FailFetch(step.Error());

    // Filled by the read for the log lines below; the resolve step works from values alone.
    RemoteCounters counters;
    const RemoteConfigValues values =
        ReadRemoteConfigValues([](std::string_view key) { return Remote().GetValue(key); }, &counters);
    engine::Log::Info("QMT: Admob Config JSON: " + values.admobConfigJson);
    engine::Log::Info(std::string("QMT: Require Internet: ") + BoolText(values.requireInternet));
    engine::Log::Info(std::string("QMT: Strict Internet Check: ") + BoolText(values.strictInternetCheck));
    engine::Log::Info(std::string("QMT: Ads Enabled: ") + BoolText(values.adsEnabled));
    engine::Log::Info("QMT: Level Complete Counter: " + std::to_string(counters.levelComplete));
    engine::Log::Info("QMT: Back To Home Counter: " + std::to_string(counters.backToHome));
    engine::Log::Info("QMT: Level Failed Counter: " + std::to_string(counters.levelFailed));
    engine::Log::Info(std::string("QMT: Level Complete Button: ") + BoolText(values.levelCompleteButton));
    engine::Log::Info(std::string("QMT: Level Selection: ") + BoolText(values.levelSelection));
    engine::Log::Info(std::string("QMT: Smart Banner 1: ") + BoolText(values.smartBanner1));
    engine::Log::Info(std::string("QMT: Smart Banner 2: ") + BoolText(values.smartBanner2));
    engine::Log::Info(std::string("QMT: App Open: ") + BoolText(values.appOpen));

    // The worker gets its own copy of values, so it does not depend on this routine's frame if the
    // routine is stopped meanwhile.
    const auto resolved = RunOnWorker(Pool(), [values] { return BuildResolvedStateOnWorker(values); });
    co_await Arrived(resolved);
    if (!resolved->value()) co_return FailFetch(resolved->value().Error());
    const ResolvedConfigState& state = resolved->value().Value();
    if (state.UsedDefaultConfig)
        engine::Log::Warning("QMT: Remote config payload was invalid/oversized. Applied default Admob config structure.");

    // Set before the cache write is awaited, because isReady turns true only after it. During that
    // gap the flag makes a late cache load drop its result and keeps StartSequence from applying
    // the built-in values over the fetched ones.
    _fetchedStateApplied = true;
    ApplyResolvedState(state, true);
    // The outcome of the write is only logged by the save routine, so a full disk does not stop
    // the fetched configuration from becoming ready.
    co_await engine::WaitForRoutine(StartRoutine(SaveConfigToCacheAsync(state)));

    isReady = true;
    _isRemoteConfigSettled = true;
    Settle();
    engine::Log::Info("QMT: Firebase config loaded successfully!");
}

engine::Routine FirebaseManager::LoadCachedConfigAsync()
{
    const auto loaded = RunOnWorker(Pool(), [path = cacheFilePath] { return TryLoadCache(path); });
    co_await Arrived(loaded);
    // The first test catches work that failed, the second a load that yielded no cache. Both end
    // quietly, and StartSequence then chooses the built-in values unless something else was
    // applied.
    if (!loaded->value() || !loaded->value().Value()) co_return;

    const auto resolved =
        RunOnWorker(Pool(), [values = ValuesFromCache(*loaded->value().Value())] { return BuildResolvedStateOnWorker(values); });
    co_await Arrived(resolved);
    if (!resolved->value()) {
        engine::Log::Error("QMT: Failed to load cached config: " + resolved->value().Error());
        co_return;
    }
    // A fetch may have been applied during either wait above. The test sits after the last one,
    // with no suspension before the apply, so its answer cannot go stale.
    if (_fetchedStateApplied) {
        engine::Log::Info("QMT: Cached config dropped: a fetched config is already in force");
        co_return;
    }
    ApplyResolvedState(resolved->value().Value(), true);
    _hasCachedConfig = true;
    isReady = true;
    _isRemoteConfigSettled = true;
    Settle();
    engine::Log::Info("QMT: Loaded cached Firebase config");
}

engine::Routine FirebaseManager::SaveConfigToCacheAsync(ResolvedConfigState state)
{
    FirebaseCache cache;
    // state is this routine's own copy, so moving the text out leaves the caller's result intact.
    cache.admobConfigJson = std::move(state.CacheAdmobJson);
    cache.requireInternet = state.RequireInternet;
    cache.adsEnabled = state.AdsEnabled;
    // The counters come from the static fields, not from state, so this relies on
    // ApplyResolvedState having run first with the same state.
    cache.interstitialLevelCompleteCounter = interstitialAdLevelCompleteCounter;
    cache.interstitialBackToHomeCounter = interstitialAdBackToHomeCounter;
    cache.interstitialLevelFailedCounter = interstitialAdLevelFailedCounter;
    cache.lastFetchTimestamp = SecondsSinceEpoch();
    cache.strictInternetCheck = state.StrictInternetCheck;
    cache.levelCompletebtn = state.LevelCompleteButton;
    cache.levelSelection = state.LevelSelection;
    cache.smartBanner1 = state.SmartBanner1;
    cache.smartBanner2 = state.SmartBanner2;
    cache.appOpen = state.AppOpen;

    // Written beside the old file and renamed over it, so a crash or a full disk mid-write keeps the
    // last good configuration.
    const auto written = RunOnWorker(Pool(), [path = cacheFilePath, text = FirebaseCacheText(cache)] {
        std::string error;
        // The exception carries the write error to the main thread, where it is read from the
        // failed Result below.
        if (!engine::WriteTextFileAtomic(path, text, &error)) throw std::runtime_error(error);
        return true;
    });
    co_await Arrived(written);
    if (written->value())
        engine::Log::Info("QMT: Config saved to cache");
    else
        engine::Log::Error("QMT: Failed to save config to cache: " + written->value().Error());
}

} // namespace game
