#pragma once
// The game's remote configuration: the switches and ad-unit lists the ad manager reads. At every
// start it settles from the cache file of the last fetch, else from its built-in state; once the
// app services have started it fetches the remote values once, applies them, rewrites the cache
// and settles again. The ad manager is told at each settle.
//
// The file read and parse, the resolve step and the file write run on worker threads; every field
// here is written on the main thread only. Once a fetched state is applied, a cache result that
// arrives later is dropped, so the older values never come back in the same run.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/KeptInstance.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"
#include "game/core/AdUnitLists.h"
#include "game/services/RemoteConfigState.h"

namespace engine {
class WorkerPool;
}

namespace game {

class FirebaseManager : public engine::Component {
public:
    // The live manager, or nullptr.
    static FirebaseManager* Instance() { return _kept.Get(); }

    // Set by every settle (cache file, built-in state, fetch result or failure, failed start-up);
    // cleared only when the start sequence begins.
    bool IsRemoteConfigSettled() const { return _isRemoteConfigSettled; }

    std::optional<AdmobConfig> Config; // the ad-unit lists in force; replaced as a whole by each apply
    bool RequireInternet = true;       // require_internet
    bool StrictInternetCheck = false;  // strict_internet_check
    bool AdsEnabled = true;            // ads_enabled: master switch of all ads
    bool isReady = false;              // a configuration has been settled
    bool Level_Completebtn = true;     // level_completebtn
    bool Level_Selection = true;       // level_selection
    bool SmartBanner1 = true;          // smart_banner1: first banner wanted
    bool SmartBanner2 = true;          // smart_banner2: second banner wanted
    bool App_Open = true;              // app_open: app-open ads wanted
    static inline int32_t interstitialAdLevelCompleteCounter = 2; // main thread
    static inline int32_t interstitialAdBackToHomeCounter = 2;
    static inline int32_t interstitialAdLevelFailedCounter = 1;
    std::filesystem::path cacheFilePath; // the data folder's firebase_cache.json, set at creation

    // Where the file and parse work runs; nullptr: the engine's shared pool. Set before the first frame.
    engine::WorkerPool* workerPool = nullptr;

    // The android list of a format key ("appopen", "banner", ...), in any letter case; empty for
    // a missing list or an unknown key. Valid until the next apply. Main thread.
    const std::vector<AdEntry>& GetAdUnits(std::string_view formatKey) const;

    void HandleFirebaseInitializationCompleted(bool success);
    void ApplyDefaultConfig();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine StartSequence();
    engine::Routine FetchRemoteConfigAsync();
    engine::Routine LoadCachedConfigAsync();
    engine::Routine SaveConfigToCacheAsync(ResolvedConfigState state);
    void StartFetchOnce();
    void FailFetch(const std::string& why);
    void ApplyResolvedState(const ResolvedConfigState& state, bool requestProbe);
    void Settle();
    engine::WorkerPool& Pool() const;

    bool _isRemoteConfigSettled = false;
    bool _waitingForInitializer = false;
    bool _remoteFetchStarted = false;
    bool _hasCachedConfig = false;
    bool _fetchedStateApplied = false; // a fetch result is in force: a later cache result is stale
    engine::Subscriptions _subscriptions;
    static inline engine::KeptInstance<FirebaseManager> _kept;
};

} // namespace game
