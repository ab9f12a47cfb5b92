/*
 * Follows remote configuration from raw numbers and text to the state the game runs on. Values
 * that are narrowed from 64-bit counters, built in or read back from a cache all pass through
 * BuildResolvedStateOnWorker, and the tests inspect what it returns, with no world or network. The
 * cache text has its own path: FirebaseCacheText writes it, ParseFirebaseCache reads it, and
 * ValuesFromCache turns the result into input for the same resolving step.
 */
#include "game/services/RemoteConfigState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/services/AdUnitParsing.h"

namespace game {
namespace {

TEST(RemoteConfigStateTest, CountersKeepTheirLow32BitsAndNonPositiveOnesBecomeTheirDefaults)
{
    struct Case {
        int64_t remote;
        int32_t levelComplete, backToHome, levelFailed;
    };
    // With 2^32 + 2 the low half is 2, so the failed counter is 2 and not its default 1: the
    // number was kept, not replaced. 2^31 - 1 is the largest value that survives unchanged.
    const Case cases[] = {
        {0, 2, 2, 1},
        {-3, 2, 2, 1},
        {5, 5, 5, 5},
        {(int64_t{1} << 32) + 2, 2, 2, 2},
        {int64_t{1} << 32, 2, 2, 1},          // low bits 0
        {(int64_t{1} << 31), 2, 2, 1},        // becomes INT32_MIN
        {(int64_t{1} << 31) - 1, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        RemoteConfigValues values;
        // One narrowed number goes into all three counters, so a row that ends in 2, 2, 1 shows
        // that the resolving step fills in the defaults, not the narrowing.
        values.levelCompleteCounter = values.backToHomeCounter = values.levelFailedCounter = NarrowCounter(c.remote);
        const ResolvedConfigState state = BuildResolvedStateOnWorker(values);
        EXPECT_EQ(state.LevelCompleteCounter, c.levelComplete) << c.remote;
        EXPECT_EQ(state.BackToHomeCounter, c.backToHome) << c.remote;
        EXPECT_EQ(state.LevelFailedCounter, c.levelFailed) << c.remote;
    }
}

TEST(RemoteConfigStateTest, TheCacheKeepsTheAcceptedTextEvenWhenItFailsToParse)
{
    struct Case {
        const char* name;
        std::string text;
        std::string cached;
        bool usedDefault;
    };
    // A text within the length limit stays in the cache even if it is broken, while one character
    // over the limit, or no text at all, puts the built-in text there. The flag is true in all
    // three of these rows.
    const Case cases[] = {
        {"not JSON", "{broken", "{broken", true},
        {"over-long", std::string(MaxAdmobConfigPayloadChars + 1, ' '), DefaultAdmobConfigJson(), true},
        {"empty", "", DefaultAdmobConfigJson(), true},
        {"good", R"({"android": {"banner": [{"id": "a"}]}})", R"({"android": {"banner": [{"id": "a"}]}})", false},
    };
    for (const Case& c : cases) {
        RemoteConfigValues values;
        values.admobConfigJson = c.text;
        const ResolvedConfigState state = BuildResolvedStateOnWorker(values);
        EXPECT_EQ(state.CacheAdmobJson, c.cached) << c.name;
        EXPECT_EQ(state.UsedDefaultConfig, c.usedDefault) << c.name;
        // The good row names only android, yet ios must be set too: a reader of the state finds
        // both platforms whatever the text held.
        EXPECT_TRUE(state.ParsedConfig.android && state.ParsedConfig.ios) << c.name;
    }
}

TEST(RemoteConfigStateTest, TheBuiltInStateRunsWithoutBannersOrAppOpenAds)
{
    const ResolvedConfigState state = BuildResolvedStateOnWorker(BuiltInRemoteConfigValues());
    EXPECT_TRUE(state.AdsEnabled);
    EXPECT_TRUE(state.RequireInternet);
    EXPECT_FALSE(state.StrictInternetCheck);
    EXPECT_FALSE(state.SmartBanner1 || state.SmartBanner2 || state.AppOpen || state.LevelCompleteButton ||
                 state.LevelSelection);
    // The flag marks a text that could not be used, not one that equals the default: the cached
    // text below is the default and the flag is still false.
    EXPECT_FALSE(state.UsedDefaultConfig) << "the built-in text is a good text";
    EXPECT_EQ(state.CacheAdmobJson, DefaultAdmobConfigJson());
}

TEST(RemoteConfigStateTest, TheCacheTextRoundTripsInItsKeyOrder)
{
    FirebaseCache cache;
    cache.admobConfigJson = R"({"android": {}})";
    cache.requireInternet = true;
    cache.interstitialLevelCompleteCounter = 7;
    cache.interstitialLevelFailedCounter = 3;
    cache.lastFetchTimestamp = 1700000000;
    cache.smartBanner2 = true;
    const std::string text = FirebaseCacheText(cache);
    EXPECT_LT(text.find("\"admobConfigJson\""), text.find("\"requireInternet\""));
    EXPECT_LT(text.find("\"lastFetchTimestamp\""), text.find("\"strictInternetCheck\""));
    EXPECT_LT(text.find("\"smartBanner2\""), text.find("\"appOpen\""));
    // Nothing above sets adsEnabled, so this also shows that a false value is written out and not
    // left off.
    EXPECT_NE(text.find("\n    \"adsEnabled\": false"), std::string::npos) << "one key per line, indented";

    const std::optional<FirebaseCache> back = ParseFirebaseCache(text);
    // Stops the test here on failure, because reading through an empty optional is undefined.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->admobConfigJson, cache.admobConfigJson);
    EXPECT_TRUE(back->requireInternet);
    EXPECT_FALSE(back->adsEnabled);
    EXPECT_EQ(back->interstitialLevelCompleteCounter, 7);
    EXPECT_EQ(back->interstitialLevelFailedCounter, 3);
    EXPECT_TRUE(back->smartBanner2);
}

TEST(RemoteConfigStateTest, MissingOrMistypedKeysReadAsFalseZeroOrNoText)
{
    const std::optional<FirebaseCache> cache =
        ParseFirebaseCache(R"({"adsEnabled": "yes", "appOpen": true, "interstitialBackToHomeCounter": 1.5, "extra": 1})");
    ASSERT_TRUE(cache);
    EXPECT_FALSE(cache->admobConfigJson);
    EXPECT_FALSE(cache->adsEnabled);
    EXPECT_TRUE(cache->appOpen);
    EXPECT_EQ(cache->interstitialBackToHomeCounter, 0);

    // The zero read for the mistyped 1.5 takes the same route as a remote zero, so the counter
    // ends at its default of 2.
    const ResolvedConfigState state = BuildResolvedStateOnWorker(ValuesFromCache(*cache));
    EXPECT_EQ(state.CacheAdmobJson, DefaultAdmobConfigJson()) << "a missing text becomes the built-in text";
    EXPECT_EQ(state.BackToHomeCounter, 2);
}

TEST(RemoteConfigStateTest, UnusableCacheTextsGiveNothingAndRefusedOnesSayWhy)
{
    struct Case {
        const char* name;
        std::string text;
        bool saysWhy;
    };
    // The last two rows are well-formed JSON. The long one has 1,048,576 letters plus 9 characters
    // around them, so only its size can refuse it. The nested one is an array, which alone would
    // be refused silently, as "[true]" is; the reason it gives shows that the depth was noticed
    // first.
    const Case cases[] = {
        {"empty", "", false},
        {"blank", " \n\t ", false},
        {"not JSON", "{\"adsEnabled\": tru", false},
        {"not an object", "[true]", false},
        {"over 1 MiB", "{\"x\": \"" + std::string(std::size_t{1} << 20, 'a') + "\"}", true},
        {"nested deeper than 64", std::string(65, '[') + std::string(65, ']'), true},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so a reason from one text cannot be counted for the next.
        std::string why;
        EXPECT_FALSE(ParseFirebaseCache(c.text, &why)) << c.name;
        EXPECT_EQ(!why.empty(), c.saysWhy) << c.name;
    }
    // Having no cache file is an ordinary start: the answer is an empty result, not an exception.
    EXPECT_FALSE(TryLoadCache({}));
    EXPECT_FALSE(TryLoadCache("/nonexistent/folder/firebase_cache.json"));
}

} // namespace
} // namespace game
