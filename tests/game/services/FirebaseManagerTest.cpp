/*
 * Takes the remote configuration through built-in state, cache file, fetch and cache rewrite,
 * using scripted services, a real file in the data folder and a fake ad manager that notes what
 * was in force at each settle. Creating the manager begins its start sequence, which reads the
 * cache; raising the initializer's completion event with true sets off the fetch, and with false
 * only a new settle. Tests wait for a log line or a settle count, then often step further so that
 * an unwanted second action has time to show. Where the order of worker results matters, the
 * manager gets a pool whose results stay queued until the test drains them.
 */
#include "game/services/FirebaseManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ServicesFixture.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Files.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/WorkerPool.h"
#include "game/core/IAdConfigListener.h"
#include "game/services/AdUnitParsing.h"

namespace game::services_test {
namespace {

// The ad manager as the configuration sees it: counts the settles and what was in force at each.
class FakeAdManager : public engine::Component, public IAdConfigListener {
public:
    // The switches are copied at the moment of the notice, because the manager's own fields change
    // with the next apply.
    struct Seen {
        bool adsEnabled;
        bool smartBanner1;
    };
    std::vector<Seen> settles;

    void OnFirebaseConfigSettled() override
    {
        const FirebaseManager* config = FirebaseManager::Instance();
        // A failed assert returns from this method, so the settle goes unrecorded and a test
        // waiting for it fails too.
        ASSERT_NE(config, nullptr);
        EXPECT_TRUE(config->isReady && config->IsRemoteConfigSettled()) << "told only once settled";
        settles.push_back({config->AdsEnabled, config->SmartBanner1});
    }

protected:
    // The registration lasts from Awake to OnDestroy, so it does not outlive the component.
    void Awake() override { _keptListener.Keep(*this); }
    void OnDestroy() override { _keptListener.Release(*this); }
};

class FirebaseManagerTest : public ServicesFixture {
protected:
    void SetUp() override
    {
        // The base comes first: the lines below use its world and data folder.
        ServicesFixture::SetUp();
        logLines.clear(); // a table case starts afresh
        // Created before any manager, so that even the first settle finds a listener.
        ads = &world->CreateObject("AdManager").AddComponent<FakeAdManager>();
        cacheFile = dataFolder / FirebaseCacheFileName;
    }
    void TearDown() override
    {
        world.reset(); // no routine may wait on the pool once it goes
        pool.reset();
        ServicesFixture::TearDown();
    }

    // The manager's worker results wait in `results` until Deliver() hands them over.
    FirebaseManager& CreateManager(bool heldWork = false)
    {
        if (heldWork) pool = std::make_unique<engine::WorkerPool>(1, results);
        FirebaseManager* created = nullptr;
        world->CreateObject("FirebaseManager", nullptr, [&](engine::GameObject& o) {
            created = &o.AddComponent<FirebaseManager>();
            // Set before the component is enabled, since the start sequence may hand over its
            // cache read early. Without held work this is null, and stepping frames is enough to
            // see results.
            created->workerPool = pool.get();
        });
        return *created;
    }
    // Hands the held worker results to the manager, then lets its routines see them.
    void Deliver()
    {
        // Waiting first puts every finished job's result in the queue; draining earlier could miss
        // one and leave the test to timing. This needs the pool, so call Deliver only after
        // CreateManager(true).
        pool->WaitIdleForTests();
        results.Drain();
        Step();
    }

    void WriteCache(const FirebaseCache& cache) { ASSERT_TRUE(engine::WriteTextFileAtomic(cacheFile, FirebaseCacheText(cache))); }
    // A missing file reads as empty text, just as an empty file does.
    std::string CacheText() const { return engine::ReadTextFile(cacheFile).value_or(""); }
    // Counts matching lines, for tests that must tell one occurrence from two; Logged only answers
    // whether there was one.
    int LinesWith(std::string_view text) const
    {
        return static_cast<int>(std::count_if(logLines.begin(), logLines.end(),
                                              [&](const Line& l) { return l.text.find(text) != std::string::npos; }));
    }
    // Asks for the flag and for the notices, because the flag alone does not show that the
    // listener was told.
    bool Settled(const FirebaseManager& m, std::size_t notices) const { return m.IsRemoteConfigSettled() && ads->settles.size() >= notices; }

    // These values differ from the built-in state and from what ServeAdsOn serves, so an assertion
    // can tell which source is in force. The counters 6, 7 and 8, for example, stand against
    // defaults of 2, 2 and 1.
    static FirebaseCache CacheWithAdsOff()
    {
        FirebaseCache cache;
        cache.admobConfigJson = R"({"android": {"banner": [{"id": "cached-banner"}]}})";
        cache.requireInternet = true;
        cache.adsEnabled = false;
        cache.smartBanner1 = true;
        cache.interstitialLevelCompleteCounter = 6;
        cache.interstitialBackToHomeCounter = 7;
        cache.interstitialLevelFailedCounter = 8;
        return cache;
    }
    // Both switches are the reverse of the cached ones. The counters are left out on purpose of
    // the comparison: after a fetch they come from the registered defaults, not from the cache.
    void ServeAdsOn()
    {
        services->SetServerValue("ads_enabled", "true");
        services->SetServerValue("smart_banner1", "false");
        services->SetServerValue("admob_config", R"({"android": {"banner": [{"id": "fetched-banner"}]}})");
    }

    // Belongs to the world, so it dangles after TearDown until SetUp assigns a new one.
    FakeAdManager* ads = nullptr;
    std::filesystem::path cacheFile;
    // Declared before `pool`, so it is destroyed after it: the pool posts its results here and
    // must go first.
    engine::MainThreadQueue results{64};
    std::unique_ptr<engine::WorkerPool> pool;
};

TEST_F(FirebaseManagerTest, AFirstStartOfflineSettlesOnTheBuiltInStateAndFetchesNothing)
{
    FirebaseManager& manager = CreateManager();
    EXPECT_FALSE(manager.isReady);
    ASSERT_TRUE(StepUntil([&] { return Settled(manager, 1); }));
    // Thirty more frames give a stray fetch or a second settle time to appear.
    Step(30);

    EXPECT_TRUE(manager.isReady);
    EXPECT_TRUE(manager.AdsEnabled);
    EXPECT_TRUE(manager.RequireInternet);
    EXPECT_FALSE(manager.SmartBanner1 || manager.SmartBanner2 || manager.App_Open);
    EXPECT_EQ(FirebaseManager::interstitialAdLevelFailedCounter, 1);
    ASSERT_TRUE(manager.Config);
    EXPECT_TRUE(manager.GetAdUnits("banner").empty());
    EXPECT_EQ(ads->settles.size(), 1u);
    EXPECT_EQ(services->FetchCalls(), 0);
    EXPECT_TRUE(Logged("QMT: Using default configuration", engine::LogLevel::Warning));
    EXPECT_NE(InternetCheckManager::Instance(), nullptr) << "the apply asks the monitor for a probe";
    // The built-in state is applied but not saved, so a later start is not misled into finding a
    // cache.
    EXPECT_FALSE(std::filesystem::exists(cacheFile));
}

TEST_F(FirebaseManagerTest, ACacheThenAFetchApplyTwiceTellTwiceAndRewriteTheCacheOnce)
{
    // Must be on disk before the manager exists, as the start sequence reads it.
    WriteCache(CacheWithAdsOff());
    ServeAdsOn();
    FirebaseManager& manager = CreateManager();
    ASSERT_TRUE(StepUntil([&] { return Settled(manager, 1); }));
    EXPECT_FALSE(manager.AdsEnabled) << "the cache file";
    EXPECT_EQ(manager.GetAdUnits("banner").at(0).id, "cached-banner");
    EXPECT_EQ(FirebaseManager::interstitialAdBackToHomeCounter, 7);

    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    ASSERT_TRUE(StepUntil([&] { return ads->settles.size() == 2 && Logged("QMT: Firebase config loaded successfully!"); }));
    Step(10);
    EXPECT_TRUE(manager.AdsEnabled);
    EXPECT_FALSE(manager.SmartBanner1);
    // The lookup ignores case: the list was served under "banner".
    EXPECT_EQ(manager.GetAdUnits("BANNER").at(0).id, "fetched-banner");
    EXPECT_EQ(ads->settles.size(), 2u);
    EXPECT_FALSE(ads->settles[0].adsEnabled);
    EXPECT_TRUE(ads->settles[1].adsEnabled);
    // Both the cached and the fetched state are applied, but only the fetched one is written back.
    EXPECT_EQ(LinesWith("QMT: Config applied"), 2);
    EXPECT_EQ(LinesWith("QMT: Config saved to cache"), 1);
    EXPECT_FALSE(Logged("QMT: Using default configuration"));

    const std::optional<FirebaseCache> written = ParseFirebaseCache(CacheText());
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->adsEnabled);
    EXPECT_FALSE(written->smartBanner1);
    EXPECT_EQ(written->admobConfigJson, R"({"android": {"banner": [{"id": "fetched-banner"}]}})");
    // The cache held 7 and the server set nothing for this key, so the registered default of 2
    // replaces it. A fetch replaces the whole state instead of merging with the cache.
    EXPECT_EQ(written->interstitialBackToHomeCounter, 2) << "the server's default";
    EXPECT_GT(written->lastFetchTimestamp, 1600000000);
}

TEST_F(FirebaseManagerTest, TheFetchRegistersTheDefaultsGoesToTheServerAndLogsTheValuesAsRead)
{
    // 4294967298 is 2^32 + 2, too large for 32 bits; it is logged in full and ends as 2. The 0 and
    // the -4 below do not survive either: they come out as 1 and 2, the same figures as those
    // counters' defaults.
    services->SetServerValue("interstitial_level_complete_counter", "4294967298");
    services->SetServerValue("interstitial_level_failed_counter", "0");
    services->SetServerValue("interstitial_back_to_home_counter", "-4");
    FirebaseManager& manager = CreateManager();
    Step();
    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    ASSERT_TRUE(StepUntil([&] { return Logged("QMT: Firebase config loaded successfully!"); }));

    // An expiry of 0 accepts no earlier fetched values, so the request goes to the server. The
    // single element also shows that there was one fetch.
    EXPECT_EQ(services->FetchExpiries(), std::vector<int64_t>{0});
    const sdk::appservices::RemoteDefaults defaults = services->LastDefaults();
    EXPECT_EQ(defaults.size(), 12u);
    // std::get throws when the stored type differs, so these lines pin the type of each default as
    // well as its value.
    EXPECT_EQ(std::get<std::string>(defaults.at("admob_config")), DefaultAdmobConfigJson());
    EXPECT_EQ(std::get<bool>(defaults.at("smart_banner1")), true);
    EXPECT_EQ(std::get<int64_t>(defaults.at("interstitial_level_failed_counter")), 1);

    EXPECT_TRUE(Logged("QMT: Level Complete Counter: 4294967298")) << "logged before the clamp";
    EXPECT_TRUE(Logged("QMT: Smart Banner 1: True"));
    EXPECT_EQ(FirebaseManager::interstitialAdLevelCompleteCounter, 2);
    EXPECT_EQ(FirebaseManager::interstitialAdLevelFailedCounter, 1);
    EXPECT_EQ(FirebaseManager::interstitialAdBackToHomeCounter, 2);
    EXPECT_TRUE(manager.SmartBanner1) << "the remote default, not the built-in switch";
}

TEST_F(FirebaseManagerTest, AStartUpAnswerDuringTheCacheLoadStartsTheOneFetch)
{
    WriteCache(CacheWithAdsOff());
    FirebaseManager& manager = CreateManager(true);
    Step(); // the start sequence waits for the cache read
    // The answer comes while the start sequence is still waiting, and comes twice. Three places
    // could now start a fetch, namely each notice and the sequence once it resumes, yet only one
    // may.
    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    // Cache read, resolve and save each pass through the queue, so one delivery is not enough. The
    // limit of 60 turns a stuck sequence into a failed expectation instead of an endless loop.
    for (int i = 0; i < 60 && !Logged("QMT: Firebase config loaded successfully!"); ++i) Deliver();
    Step(10);
    EXPECT_EQ(services->SetDefaultsCalls(), 1);
    EXPECT_EQ(services->FetchCalls(), 1) << "the start sequence finds the fetch started";
    EXPECT_TRUE(manager.isReady);
}

TEST_F(FirebaseManagerTest, ACacheResultThatArrivesAfterAFetchedStateIsDropped)
{
    WriteCache(CacheWithAdsOff());
    ServeAdsOn();
    FirebaseManager& manager = CreateManager(true);
    Step();
    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    // The fetch reaches its resolve step while the cache read still waits in the queue.
    ASSERT_TRUE(StepUntil([&] { return Logged("QMT: App Open: "); }));
    // Both results must be queued before the one drain below; otherwise the cache might arrive in
    // an earlier frame and be applied as usual.
    pool->WaitIdleForTests();
    results.Drain(); // the cache read and the fetch's resolve arrive together
    for (int i = 0; i < 60 && !Logged("QMT: Firebase config loaded successfully!"); ++i) Deliver();
    // Further deliveries give the late cache result every chance to be applied over the fetched
    // state.
    for (int i = 0; i < 10; ++i) Deliver();

    EXPECT_TRUE(Logged("QMT: Cached config dropped"));
    EXPECT_FALSE(Logged("QMT: Loaded cached Firebase config"));
    EXPECT_FALSE(Logged("QMT: Using default configuration")) << "the fetched state stands in for the defaults";
    EXPECT_TRUE(manager.AdsEnabled) << "the fetched values stay for the rest of the run";
    EXPECT_EQ(manager.GetAdUnits("banner").at(0).id, "fetched-banner");
    // Dropping the cache result tells the listener nothing, so the fetch accounts for the only
    // settle.
    ASSERT_EQ(ads->settles.size(), 1u);
    EXPECT_TRUE(ads->settles[0].adsEnabled);
}

TEST_F(FirebaseManagerTest, AFailedFetchAfterTheCacheSettlesAgainAndLeavesTheFileAlone)
{
    WriteCache(CacheWithAdsOff());
    const std::string before = CacheText();
    services->ScriptFetch({"the server is down"});
    FirebaseManager& manager = CreateManager();
    ASSERT_TRUE(StepUntil([&] { return Settled(manager, 1); }));
    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    // The second settle comes from the failed fetch although the cached values stay in force:
    // settled means that the outcome is known, not that something changed.
    ASSERT_TRUE(StepUntil([&] { return ads->settles.size() == 2; }));
    Step(10);

    EXPECT_EQ(LinesWith("QMT: Failed to fetch Firebase config: the server is down"), 1);
    EXPECT_TRUE(manager.IsRemoteConfigSettled());
    EXPECT_FALSE(manager.AdsEnabled) << "the cache stays in force";
    EXPECT_EQ(CacheText(), before);
}

TEST_F(FirebaseManagerTest, EveryFailingStepOfTheFetchEndsItTheSameWay)
{
    struct Case {
        const char* name;
        // A pointer to the scripting method lets each row choose the step that fails while the
        // body stays the same.
        void (sdk::appservices::ScriptedAppServices::*script)(sdk::appservices::ScriptedStep);
    };
    const Case cases[] = {
        {"defaults", &sdk::appservices::ScriptedAppServices::ScriptSetDefaults},
        {"fetch", &sdk::appservices::ScriptedAppServices::ScriptFetch},
        {"activate", &sdk::appservices::ScriptedAppServices::ScriptActivate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // The failure is scripted after this, on the services that the row's manager will use.
        SetUp();
        (services.get()->*c.script)({std::string(c.name) + " failed"});
        FirebaseManager& manager = CreateManager();
        Step();
        FirebaseInitializer::OnInitializationCompleted.Raise(true);
        ASSERT_TRUE(StepUntil([&] { return Logged(std::string("QMT: Failed to fetch Firebase config: ") + c.name + " failed"); }));
        Step(10);
        EXPECT_TRUE(manager.isReady && manager.IsRemoteConfigSettled());
        EXPECT_TRUE(manager.AdsEnabled);
        // The registered remote default for this switch is true and the built-in value false, so
        // false shows that no remote default leaked in, even when the failure came as late as the
        // activation.
        EXPECT_FALSE(manager.SmartBanner1) << "the built-in state";
        EXPECT_FALSE(std::filesystem::exists(cacheFile));
    }
}

TEST_F(FirebaseManagerTest, AFailedStartUpSettlesAgainOnWhatIsInForce)
{
    FirebaseManager& manager = CreateManager();
    ASSERT_TRUE(StepUntil([&] { return Settled(manager, 1); }));
    // The handler settles within the call: the expectations below follow without a step.
    FirebaseInitializer::OnInitializationCompleted.Raise(false);
    EXPECT_TRUE(Logged("QMT: FirebaseInitializer reported initialization failure.", engine::LogLevel::Error));
    EXPECT_EQ(ads->settles.size(), 2u);
    EXPECT_EQ(LinesWith("QMT: Using default configuration"), 1) << "nothing applied again";
    EXPECT_EQ(services->FetchCalls(), 0);
}

TEST_F(FirebaseManagerTest, FetchedAdUnitTextsReachTheCacheAsTheRulesSay)
{
    struct Case {
        const char* name;
        std::string served;
        std::string cached;
        bool warned;
    };
    // MaxAdmobConfigPayloadChars + 1 is the first refused length, and the built-in text is cached
    // in its place. Text within the limit is cached exactly as served, even when it cannot be
    // parsed. "{}" parses but is still warned about, so the warning covers more than broken JSON.
    const Case cases[] = {
        {"over-long", std::string(MaxAdmobConfigPayloadChars + 1, 'x'), DefaultAdmobConfigJson(), true},
        {"unparseable", "{not json", "{not json", true},
        {"\"{}\"", "{}", "{}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        services->SetServerValue("admob_config", c.served);
        services->SetServerValue("ads_enabled", "false");
        FirebaseManager& manager = CreateManager();
        Step();
        FirebaseInitializer::OnInitializationCompleted.Raise(true);
        ASSERT_TRUE(StepUntil([&] { return Logged("QMT: Config saved to cache"); }));
        EXPECT_EQ(Logged("QMT: Remote config payload was invalid/oversized.", engine::LogLevel::Warning), c.warned);
        EXPECT_FALSE(manager.AdsEnabled) << "the other keys still apply";
        const std::optional<FirebaseCache> written = ParseFirebaseCache(CacheText());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->admobConfigJson, c.cached);
    }
}

TEST_F(FirebaseManagerTest, AnUnparseableCachedTextFallsBackToTheBuiltInListsWithTheCachedSwitches)
{
    FirebaseCache cache = CacheWithAdsOff();
    // Only the inner text is broken. It is stored as a string inside a cache file that is itself
    // valid, so the file loads and its switches count.
    cache.admobConfigJson = "{not json";
    WriteCache(cache);
    FirebaseManager& manager = CreateManager();
    ASSERT_TRUE(StepUntil([&] { return Settled(manager, 1); }));
    EXPECT_TRUE(Logged("QMT: Loaded cached Firebase config"));
    EXPECT_FALSE(manager.AdsEnabled);
    // True comes from the cache, as the built-in value is false; the empty list below comes from
    // the built-in state. The two sources are mixed here by design of the fallback.
    EXPECT_TRUE(manager.SmartBanner1);
    EXPECT_TRUE(manager.GetAdUnits("banner").empty());
}

TEST_F(FirebaseManagerTest, CacheFilesAreAppliedOrPassedOver)
{
    struct Case {
        const char* name;
        std::string text;
        bool applied;
        bool refusedAloud;
    };
    // An empty object counts as a cache, while blank or cut-off text is passed over without a
    // warning. The last two rows just cross the limits: 2^20 letters plus the wrapping exceed 1
    // MiB, and 64 arrays inside the outer object make 65 levels.
    const Case cases[] = {
        {"only {}", "{}", true, false},
        {"blank", "  \n", false, false},
        {"not JSON", "{\"adsEnabled\": fal", false, false},
        {"over 1 MiB", "{\"admobConfigJson\": \"" + std::string(std::size_t{1} << 20, 'a') + "\"}", false, true},
        {"nested deeper than 64", "{\"x\": " + std::string(64, '[') + std::string(64, ']') + "}", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(engine::WriteTextFileAtomic(cacheFile, c.text));
        FirebaseManager& manager = CreateManager();
        ASSERT_TRUE(StepUntil([&] { return Settled(manager, 1); }));
        Step(10);
        EXPECT_EQ(ads->settles.size(), 1u);
        EXPECT_EQ(Logged("QMT: Loaded cached Firebase config"), c.applied);
        EXPECT_EQ(Logged("QMT: Using default configuration"), !c.applied);
        EXPECT_EQ(Logged("refused", engine::LogLevel::Warning), c.refusedAloud);
        EXPECT_FALSE(Logged("", engine::LogLevel::Error));
        // Missing switches read as false, though the built-in state has ads and the internet
        // requirement on. Missing counters get 2, 2 and 1 instead of 0.
        if (c.applied) {
            EXPECT_FALSE(manager.AdsEnabled) << "a missing switch reads as false: ads off until a fetch";
            EXPECT_FALSE(manager.RequireInternet);
            EXPECT_EQ(FirebaseManager::interstitialAdLevelCompleteCounter, 2);
            EXPECT_EQ(FirebaseManager::interstitialAdBackToHomeCounter, 2);
            EXPECT_EQ(FirebaseManager::interstitialAdLevelFailedCounter, 1);
        }
    }
}

TEST_F(FirebaseManagerTest, TheCacheIsReplacedWholeSoAnInterruptedWriteKeepsTheLastGoodFile)
{
    WriteCache(CacheWithAdsOff());
    const std::string before = CacheText();
    std::string seenMidWrite;
    engine::SetAtomicWriteHookForTests([&](engine::AtomicWriteStep step, const std::filesystem::path& target) {
        // At this step the new text is only partly in the temporary file. The path check keeps
        // writes to other files from overwriting what was seen.
        if (step == engine::AtomicWriteStep::TempPartlyWritten && target == cacheFile)
            seenMidWrite = engine::ReadTextFile(target).value_or("");
    });
    ServeAdsOn();
    CreateManager();
    Step();
    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    // The result is kept and asserted only after the hook is cleared. The hook refers to locals of
    // this test, so an early return from an assert would leave it pointing at dead variables.
    const bool saved = StepUntil([&] { return Logged("QMT: Config saved to cache"); });
    engine::SetAtomicWriteHookForTests({});
    ASSERT_TRUE(saved);
    EXPECT_EQ(seenMidWrite, before) << "while the new text is written, the file still holds the old one";
    EXPECT_NE(CacheText(), before);
}

TEST_F(FirebaseManagerTest, AFailedCacheWriteIsSaidAndTheFetchStillSettles)
{
    std::filesystem::create_directories(cacheFile); // a folder where the file should go
    ServeAdsOn();
    FirebaseManager& manager = CreateManager();
    Step();
    FirebaseInitializer::OnInitializationCompleted.Raise(true);
    // This line still appears after the failed save, so a write error does not send the fetch down
    // its failure path.
    ASSERT_TRUE(StepUntil([&] { return Logged("QMT: Firebase config loaded successfully!"); }));
    // The text stops before the cause, so the test does not depend on the platform's wording of
    // the error.
    EXPECT_TRUE(Logged("QMT: Failed to save config to cache: ", engine::LogLevel::Error));
    EXPECT_TRUE(manager.AdsEnabled);
    EXPECT_TRUE(manager.IsRemoteConfigSettled());
}

TEST_F(FirebaseManagerTest, ASecondManagerDestroysItsOwnObject)
{
    FirebaseManager& first = CreateManager();
    FirebaseManager& second = CreateManager();
    engine::Ref<engine::GameObject> secondObject(&second.gameObject());
    Step();
    // The second one's destruction must not clear the instance pointer, which still belongs to the
    // first.
    EXPECT_EQ(FirebaseManager::Instance(), &first);
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(first.cacheFilePath, cacheFile);
}

} // namespace
} // namespace game::services_test
