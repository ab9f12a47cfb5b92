/*
 * Carries the remote configuration from its two sources to one resolved state. Service reads and
 * cache records both become RemoteConfigValues, whose counters are narrowed to 32 bits but not yet
 * clamped; BuildResolvedStateOnWorker then applies the ad-unit parsing and the counter fallbacks
 * to either in the same way. The cache path runs from TryLoadCache through ParseFirebaseCache to
 * ValuesFromCache. FirebaseCacheText writes the keys that ParseFirebaseCache looks up, so a key
 * renamed in one must be renamed in the other.
 */
#include "game/services/RemoteConfigState.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "game/services/AdUnitParsing.h"
#include "sdk/appservices/JsonLimits.h"

namespace game {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Only a JSON boolean counts: the number 1 or the string "true" reads as false, just like a
// missing key.
bool ReadBool(const OrderedJson& root, const char* key)
{
    auto it = root.find(key);
    return it != root.end() && it->is_boolean() && it->get<bool>();
}

// Only whole JSON numbers are taken: 2.0, "2" or a missing key gives 0. The parser stores
// non-negative integers as unsigned, and one above the int64 range wraps in the cast, so
// 18446744073709551615 reads as -1.
int64_t ReadInteger(const OrderedJson& root, const char* key)
{
    auto it = root.find(key);
    if (it == root.end() || !it->is_number_integer()) return 0;
    return it->is_number_unsigned() ? static_cast<int64_t>(it->get<uint64_t>()) : it->get<int64_t>();
}

// Replaces a counter of 0 or less by the fallback itself, not by 1: 0 or -5 with fallback 2 gives
// 2, while 1 stays 1.
int32_t AtLeastOne(int32_t counter, int32_t fallback)
{
    return counter <= 0 ? fallback : counter;
}

} // namespace

RemoteConfigValues BuiltInRemoteConfigValues()
{
    // The struct's own defaults have these five flags on, so each is switched off here. What is
    // not assigned keeps its default: internet required, ads enabled, and counters of 2, 2 and 1.
    RemoteConfigValues values;
    values.admobConfigJson = DefaultAdmobConfigJson();
    values.levelCompleteButton = false;
    values.levelSelection = false;
    values.smartBanner1 = false;
    values.smartBanner2 = false;
    values.appOpen = false;
    return values;
}

// Cuts modulo 2^32 instead of saturating: 4294967298 becomes 2, and 2147483648 becomes
// -2147483648, which the resolve step later replaces by its fallback.
int32_t NarrowCounter(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

RemoteConfigValues ReadRemoteConfigValues(const std::function<sdk::appservices::RemoteValue(std::string_view key)>& read,
                                          RemoteCounters* raw)
{
    // Outside input: each value is only data from here on.
    RemoteConfigValues values;
    // Holds the counters at full width, so that `raw` can report 4294967298 where the returned
    // values carry the narrowed 2.
    RemoteCounters counters;
    values.admobConfigJson = read("admob_config").StringValue();
    values.requireInternet = read("require_internet").BooleanValue();
    values.strictInternetCheck = read("strict_internet_check").BooleanValue();
    values.adsEnabled = read("ads_enabled").BooleanValue();
    counters.levelComplete = read("interstitial_level_complete_counter").LongValue();
    counters.backToHome = read("interstitial_back_to_home_counter").LongValue();
    counters.levelFailed = read("interstitial_level_failed_counter").LongValue();
    values.levelCompleteButton = read("level_completebtn").BooleanValue();
    values.levelSelection = read("level_selection").BooleanValue();
    values.smartBanner1 = read("smart_banner1").BooleanValue();
    values.smartBanner2 = read("smart_banner2").BooleanValue();
    values.appOpen = read("app_open").BooleanValue();
    values.levelCompleteCounter = NarrowCounter(counters.levelComplete);
    values.backToHomeCounter = NarrowCounter(counters.backToHome);
    values.levelFailedCounter = NarrowCounter(counters.levelFailed);
    if (raw != nullptr) *raw = counters;
    return values;
}

ResolvedConfigState BuildResolvedStateOnWorker(const RemoteConfigValues& values)
{
    ResolvedConfigState state;
    bool acceptedDefault = false;
    // The accepted text is both stored for the cache file and parsed below, so a later start from
    // the cache begins with the same text.
    state.CacheAdmobJson = AcceptAdmobConfigText(values.admobConfigJson, acceptedDefault);
    ParsedAdmobConfig parsed = ParseAdmobConfigOrDefaultWorker(state.CacheAdmobJson, DefaultAdmobConfigJson());
    // Works in place, so it has to run before the config is moved into the state.
    NormalizeAndSort(parsed.config);
    state.ParsedConfig = std::move(parsed.config);
    // Either stage can fall back to the built-in text: the acceptance of the raw text or the parse
    // of the accepted one.
    state.UsedDefaultConfig = acceptedDefault || parsed.usedDefault;
    state.RequireInternet = values.requireInternet;
    state.StrictInternetCheck = values.strictInternetCheck;
    state.AdsEnabled = values.adsEnabled;
    state.LevelCompleteButton = values.levelCompleteButton;
    state.LevelSelection = values.levelSelection;
    state.SmartBanner1 = values.smartBanner1;
    state.SmartBanner2 = values.smartBanner2;
    state.AppOpen = values.appOpen;
    // The clamp happens only here, so counters from the service and from the cache may arrive as 0
    // or negative. A cache file without this key gives 0, which becomes 2.
    state.LevelCompleteCounter = AtLeastOne(values.levelCompleteCounter, 2);
    state.BackToHomeCounter = AtLeastOne(values.backToHomeCounter, 2);
    state.LevelFailedCounter = AtLeastOne(values.levelFailedCounter, 1);
    return state;
}

// Drops the fetch timestamp, which the resolve step has no use for, and passes the counters on
// unclamped. A record without ad-unit text gives an empty string, which is left to
// AcceptAdmobConfigText to judge.
RemoteConfigValues ValuesFromCache(const FirebaseCache& cache)
{
    RemoteConfigValues values;
    values.admobConfigJson = cache.admobConfigJson.value_or(std::string());
    values.requireInternet = cache.requireInternet;
    values.strictInternetCheck = cache.strictInternetCheck;
    values.adsEnabled = cache.adsEnabled;
    values.levelCompleteButton = cache.levelCompletebtn;
    values.levelSelection = cache.levelSelection;
    values.smartBanner1 = cache.smartBanner1;
    values.smartBanner2 = cache.smartBanner2;
    values.appOpen = cache.appOpen;
    values.levelCompleteCounter = cache.interstitialLevelCompleteCounter;
    values.backToHomeCounter = cache.interstitialBackToHomeCounter;
    values.levelFailedCounter = cache.interstitialLevelFailedCounter;
    return values;
}

std::string FirebaseCacheText(const FirebaseCache& cache)
{
    // An ordered object keeps insertion order, so the order of the assignments below is the order
    // of the keys in the file.
    OrderedJson root = OrderedJson::object();
    // The key is left out when there is no text, so that reading the file back gives a missing
    // text and not an empty one.
    if (cache.admobConfigJson) root["admobConfigJson"] = *cache.admobConfigJson;
    root["requireInternet"] = cache.requireInternet;
    root["adsEnabled"] = cache.adsEnabled;
    root["interstitialLevelCompleteCounter"] = cache.interstitialLevelCompleteCounter;
    root["interstitialBackToHomeCounter"] = cache.interstitialBackToHomeCounter;
    root["interstitialLevelFailedCounter"] = cache.interstitialLevelFailedCounter;
    root["lastFetchTimestamp"] = cache.lastFetchTimestamp;
    root["strictInternetCheck"] = cache.strictInternetCheck;
    root["levelCompletebtn"] = cache.levelCompletebtn;
    root["levelSelection"] = cache.levelSelection;
    root["smartBanner1"] = cache.smartBanner1;
    root["smartBanner2"] = cache.smartBanner2;
    root["appOpen"] = cache.appOpen;
    // A received ad-unit text need not be valid UTF-8; it is kept byte for byte where it can be.
    return root.dump(4, ' ', false, OrderedJson::error_handler_t::replace);
}

std::optional<FirebaseCache> ParseFirebaseCache(std::string_view text, std::string* why)
{
    // Also true for an empty text, since all_of holds on an empty range. The unsigned char
    // parameter matters: isspace is undefined for negative char values.
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; })) return std::nullopt;
    // Has to come before the parse, so that an oversized or too deeply nested text never reaches
    // the parser.
    if (!sdk::appservices::JsonWithinLimits(text, why)) return std::nullopt;
    // With exceptions switched off, malformed text yields a discarded value, which the next check
    // turns into an empty result.
    const OrderedJson root = OrderedJson::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;

    FirebaseCache cache;
    if (auto it = root.find("admobConfigJson"); it != root.end() && it->is_string()) cache.admobConfigJson = it->get<std::string>();
    cache.requireInternet = ReadBool(root, "requireInternet");
    cache.adsEnabled = ReadBool(root, "adsEnabled");
    // The file is narrowed like a service value, so an edited 4294967298 reads as 2 here too.
    cache.interstitialLevelCompleteCounter = NarrowCounter(ReadInteger(root, "interstitialLevelCompleteCounter"));
    cache.interstitialBackToHomeCounter = NarrowCounter(ReadInteger(root, "interstitialBackToHomeCounter"));
    cache.interstitialLevelFailedCounter = NarrowCounter(ReadInteger(root, "interstitialLevelFailedCounter"));
    cache.lastFetchTimestamp = ReadInteger(root, "lastFetchTimestamp");
    cache.strictInternetCheck = ReadBool(root, "strictInternetCheck");
    cache.levelCompletebtn = ReadBool(root, "levelCompletebtn");
    cache.levelSelection = ReadBool(root, "levelSelection");
    cache.smartBanner1 = ReadBool(root, "smartBanner1");
    cache.smartBanner2 = ReadBool(root, "smartBanner2");
    cache.appOpen = ReadBool(root, "appOpen");
    return cache;
}

std::optional<FirebaseCache> TryLoadCache(const std::filesystem::path& path)
{
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> text = engine::ReadTextFile(path);
    if (!text) return std::nullopt;
    std::string why;
    std::optional<FirebaseCache> cache = ParseFirebaseCache(*text, &why);
    // A missing, blank or damaged file is passed over quietly; one refused before parsing is said.
    if (!why.empty()) engine::Log::Warning("QMT: Cache file " + path.string() + " refused: " + why);
    return cache;
}

} // namespace game
