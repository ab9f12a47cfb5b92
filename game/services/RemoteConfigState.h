#pragma once
// The remote configuration as values: what is read from the service or the cache file, the state
// resolved from it off the main thread, and the cache file "firebase_cache.json" itself.
// Everything here touches no shared state and is safe on a worker thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/AdUnitLists.h"
#include "sdk/appservices/AppServices.h"

namespace game {

inline constexpr const char* FirebaseCacheFileName = "firebase_cache.json";

// The twelve remote values as read, before any clamp.
struct RemoteConfigValues {
    std::string admobConfigJson;
    bool requireInternet = true;
    bool strictInternetCheck = false;
    bool adsEnabled = true;
    bool levelCompleteButton = true;
    bool levelSelection = true;
    bool smartBanner1 = true;
    bool smartBanner2 = true;
    bool appOpen = true;
    int32_t levelCompleteCounter = 2;
    int32_t backToHomeCounter = 2;
    int32_t levelFailedCounter = 1;
};

// The three counters as the service gives them, before they are narrowed.
struct RemoteCounters {
    int64_t levelComplete = 0;
    int64_t backToHome = 0;
    int64_t levelFailed = 0;
};

// The twelve keys read in their order through `read` (the service's typed reads); the counters
// keep their low 32 bits, and `raw` (when given) receives them as read.
RemoteConfigValues ReadRemoteConfigValues(const std::function<sdk::appservices::RemoteValue(std::string_view key)>& read,
                                          RemoteCounters* raw = nullptr);

// What a start with neither a cache file nor a fetch result runs on: no banners, no app-open ads.
RemoteConfigValues BuiltInRemoteConfigValues();

// A 64-bit remote integer kept to its low 32 bits, as the counters are registered.
int32_t NarrowCounter(int64_t value);

struct ResolvedConfigState {
    AdmobConfig ParsedConfig;    // normalised and sorted
    std::string CacheAdmobJson;  // the ad-unit text the cache file stores
    bool RequireInternet = true;
    bool StrictInternetCheck = false;
    bool AdsEnabled = true;
    bool LevelCompleteButton = true;
    bool LevelSelection = true;
    bool SmartBanner1 = true;
    bool SmartBanner2 = true;
    bool AppOpen = true;
    int32_t LevelCompleteCounter = 2; // after the clamps
    int32_t BackToHomeCounter = 2;
    int32_t LevelFailedCounter = 1;
    bool UsedDefaultConfig = false;   // the built-in ad-unit text stood in for the given one
};

// The resolve step: accepts, parses and sorts the ad-unit text and clamps the counters (0 or
// less becomes 2, 2 and 1).
ResolvedConfigState BuildResolvedStateOnWorker(const RemoteConfigValues& values);

// The record of the cache file. A missing key reads as false, 0 or a missing text.
struct FirebaseCache {
    std::optional<std::string> admobConfigJson;
    bool requireInternet = false;
    bool adsEnabled = false;
    int32_t interstitialLevelCompleteCounter = 0;
    int32_t interstitialBackToHomeCounter = 0;
    int32_t interstitialLevelFailedCounter = 0;
    int64_t lastFetchTimestamp = 0; // seconds since 1970 UTC; written, never read back
    bool strictInternetCheck = false;
    bool levelCompletebtn = false;
    bool levelSelection = false;
    bool smartBanner1 = false;
    bool smartBanner2 = false;
    bool appOpen = false;
};

// The values a cache record gives to the resolve step.
RemoteConfigValues ValuesFromCache(const FirebaseCache& cache);

// Pretty-printed JSON, keys in the record's order.
std::string FirebaseCacheText(const FirebaseCache& cache);
// Nothing for blank text, text over the outside-input size or depth, or text that is not a JSON
// object; `why` (when given) then says which for a refused text that was not blank.
std::optional<FirebaseCache> ParseFirebaseCache(std::string_view text, std::string* why = nullptr);
// The file at `path` read and parsed; nothing when it is missing or unusable. Never fails.
std::optional<FirebaseCache> TryLoadCache(const std::filesystem::path& path);

} // namespace game
