/*
 * Tests when the ad manager starts the ads, which units it loads for a scene, how it retries
 * failures and how it disposes of the ads it owns. The services given to the manager hold the
 * switches, the connectivity and the unit lists, and a test changes them and then raises a notice
 * or a settle to make the manager look again. Play lets debounces, loads and retry delays run out,
 * while a bare Step advances the World without the platform's clock. Load counts and the number of
 * live ads on the platform are the main evidence.
 */
#include "tests/game/ads/AdmobManagerFixture.h"

#include <algorithm>

namespace game {
namespace {

using sdk::ads::AdError;
using sdk::ads::LoadPlan;

class AdmobManagerTest : public testing::AdmobManagerFixture {};

sdk::ads::SimulatedAds::ConsentSetup Consent(bool required, std::optional<sdk::ads::FormError> formError = std::nullopt)
{
    sdk::ads::SimulatedAds::ConsentSetup setup;
    setup.required = required;
    setup.formError = std::move(formError);
    return setup;
}

LoadPlan Latency(double seconds)
{
    LoadPlan plan;
    plan.latencySeconds = seconds;
    return plan;
}

TEST_F(AdmobManagerTest, TheAdsStartOnlyOnceTheConfigurationTheNetworkAndTheAdsSwitchAllAllowIt)
{
    // The first five cases each hold back one condition, and the last has them all. An empty
    // AdConnectivity has no result yet, while the offline case has a result that says there is no
    // internet.
    const struct {
        const char* name;
        std::optional<AdRemoteSwitches> config;
        std::optional<AdConnectivity> monitor;
        bool starts;
    } cases[] = {
        {"no configuration manager", std::nullopt, AdConnectivity{.hasResolvedInitialStatus = true, .isInternetAvailable = true}, false},
        {"configuration not settled", AdRemoteSwitches{.isReady = true}, AdConnectivity{.hasResolvedInitialStatus = true, .isInternetAvailable = true}, false},
        {"monitor without a result", AdRemoteSwitches{.isReady = true, .isRemoteConfigSettled = true}, AdConnectivity{}, false},
        {"offline", AdRemoteSwitches{.isReady = true, .isRemoteConfigSettled = true}, AdConnectivity{.hasResolvedInitialStatus = true}, false},
        {"ads off", AdRemoteSwitches{.isReady = true, .isRemoteConfigSettled = true, .adsEnabled = false}, AdConnectivity{.hasResolvedInitialStatus = true, .isInternetAvailable = true}, false},
        {"everything ready", AdRemoteSwitches{.isReady = true, .isRemoteConfigSettled = true}, AdConnectivity{.hasResolvedInitialStatus = true, .isInternetAvailable = true}, true},
    };
    for (const auto& c : cases) {
        Restart();
        // Set before the manager exists, so that its very first look at the services sees the
        // case's values.
        services->config = c.config;
        services->monitor = c.monitor;
        CreateManager();
        Play(0.3);
        EXPECT_EQ(ads->InitializeCalls(), c.starts ? 1 : 0) << c.name;
        EXPECT_EQ(manager->HasCompletedMobileAdsInitialization(), c.starts) << c.name;
        EXPECT_EQ(Logged("QMT: RequestConsent"), c.starts) << c.name;
    }
}

TEST_F(AdmobManagerTest, AStartUpThatWaitedBeginsAtTheFirstOnlineReportOrSettleNotice)
{
    services->monitor = AdConnectivity{.hasResolvedInitialStatus = true};
    CreateManager();
    Play(0.2);
    ASSERT_FALSE(manager->IsBootstrapStarted());

    services->monitor = AdConnectivity{.hasResolvedInitialStatus = true, .isInternetAvailable = true};
    world->SendApplicationPause(true);
    services->internetChanged.Raise(true);
    Play(0.2);
    EXPECT_FALSE(manager->IsBootstrapStarted()) << "an online report in the background starts nothing";

    // No new online report is raised here. The return to the foreground is enough, because the
    // monitor already says that the internet is available.
    world->SendApplicationPause(false);
    Play(0.2);
    EXPECT_TRUE(manager->HasCompletedMobileAdsInitialization());
}

TEST_F(AdmobManagerTest, RequestsAreNonPersonalisedUnlessConsentWasGivenOrIsNotNeeded)
{
    using Setup = sdk::ads::SimulatedAds::ConsentSetup;
    const struct {
        const char* name;
        Setup consent;
        std::optional<bool> answer; // the user's answer in the form, when one shows
        bool npa;
    } cases[] = {
        {"not required", Consent(false), std::nullopt, false},
        {"required and given", Consent(true), true, false},
        {"required and refused", Consent(true), false, true},
        {"form failed", Consent(true, sdk::ads::FormError{1, "no form"}), std::nullopt, true},
    };
    for (const auto& c : cases) {
        Restart();
        ads->ScriptConsent(c.consent);
        CreateManager();
        Play(0.1);
        if (c.answer) {
            ASSERT_TRUE(ads->AnswerConsentForm(*c.answer)) << c.name;
            // Runs the platform without moving its clock, so the answer is processed before the
            // timed part goes on.
            ads->Pump(0);
        }
        Play(0.2);
        ASSERT_TRUE(manager->HasCompletedMobileAdsInitialization()) << c.name;
        EventManager::OnGameplaySceneShown.Raise();
        Play(0.4);
        // Without a load, the loop below would check nothing and the case would pass unnoticed.
        ASSERT_FALSE(ads->Loads().empty()) << c.name;
        for (const auto& load : ads->Loads())
            EXPECT_EQ(load.request.extras.contains("npa"), c.npa) << c.name << " " << load.adUnitId;
    }
    // Restart clears the captured lines, so after the loop they belong to the last case, the one
    // with the failing form.
    EXPECT_TRUE(Logged("Consent form error: no form", engine::LogLevel::Warning));
}

TEST_F(AdmobManagerTest, EachSceneLoadsItsOwnFormatsAQuarterSecondAfterItIsShown)
{
    services->units["interstitial"] = {{"int-a", 0}, {"int-b", 1}};
    StartedIn(EventManager::OnGameplaySceneShown);
    std::vector<std::string> loaded = LoadedUnits();
    // Sorted because the test is about which units load, not about the order of the requests.
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, (std::vector<std::string>{"int-a", "int-b", "sample-banner", "sample-rewarded"}))
        << "gameplay: banner, interstitials and rewarded, never the app-open ad or the second banner";
    EXPECT_EQ(manager->State(AdFormat::Interstitial).activeUnitId, "int-a");
    EXPECT_TRUE(Logged("QMT: Setting first active interstitial: int-a"));

    const std::size_t before = ads->Loads().size();
    EventManager::OnMainMenuSceneShown.Raise();
    // At 0.2 s the 0.25 s debounce is still running; the next 0.2 s take it to 0.4 s, and the
    // refresh has applied.
    Play(0.2);
    EXPECT_EQ(ads->Loads().size(), before) << "nothing applies before the debounce";
    Play(0.2);
    ASSERT_EQ(ads->Loads().size(), before + 1);
    EXPECT_EQ(ads->Loads().back().adUnitId, "sample-app-open");
    EXPECT_TRUE(manager->State(AdFormat::Interstitial).adMap.empty());
    Play(0.5);
    EXPECT_EQ(ads->LiveAdCount(), 1) << "the gameplay ads are destroyed, the app-open ad stays";
}

TEST_F(AdmobManagerTest, ASettleWithAnUnchangedListRestartsNothingAndANewListRestartsOnlyItsFormat)
{
    services->units["interstitial"] = {{"int-a", 0}};
    services->units["rewarded"] = {{"rew-a", 0}};
    StartedIn(EventManager::OnGameplaySceneShown);
    ASSERT_EQ(LoadsOf("int-a"), 1);

    manager->OnFirebaseConfigSettled();
    Play(0.5);
    EXPECT_EQ(LoadsOf("int-a"), 1);
    EXPECT_EQ(LoadsOf("rew-a"), 1);

    services->units["rewarded"] = {{"rew-a", 0}, {"rew-b", 1}};
    manager->OnFirebaseConfigSettled();
    Play(0.5);
    EXPECT_EQ(LoadsOf("int-a"), 1);
    // A changed list restarts the whole format, so rew-a is loaded again although it was in the
    // old list too.
    EXPECT_EQ(LoadsOf("rew-a"), 2);
    EXPECT_EQ(LoadsOf("rew-b"), 1);
}

TEST_F(AdmobManagerTest, AFailedLoadIsRetriedOnceThenWaitsForADemandLoad)
{
    services->units["interstitial"] = {{"int-a", 0}};
    ads->ScriptLoad("int-a", LoadPlan{.error = AdError{3, "No fill."}});
    StartedIn(EventManager::OnGameplaySceneShown);
    ASSERT_EQ(LoadsOf("int-a"), 1);
    EXPECT_TRUE(Logged("QMT: Interstitial load failed for int-a - No fill.", engine::LogLevel::Warning));

    // With the 0.5 s from StartedIn this reaches 4.9 s after the scene, too early for a 5 s delay.
    // The next 0.4 s reach 5.3 s, which covers the 0.25 s debounce as well.
    Play(4.4);
    EXPECT_EQ(LoadsOf("int-a"), 1);
    Play(0.4);
    EXPECT_EQ(LoadsOf("int-a"), 2) << "one retry 5 s after the failure";
    EXPECT_TRUE(Logged("QMT: Retrying interstitial load for int-a (load failed)"));

    // More than twice the retry delay, so a second automatic retry would have been seen.
    Play(12);
    EXPECT_EQ(LoadsOf("int-a"), 2) << "no third load";
    EXPECT_TRUE(Logged("QMT: Interstitial auto retry already consumed for int-a; waiting for demand load."));
}

TEST_F(AdmobManagerTest, ARetryDueInTheBackgroundWaitsForTheForeground)
{
    services->units["rewarded"] = {{"rew-a", 0}};
    ads->ScriptLoad("rew-a", LoadPlan{.error = AdError{3, "No fill."}});
    ads->ScriptLoad("rew-a", LoadPlan{});
    StartedIn(EventManager::OnGameplaySceneShown);
    world->SendApplicationPause(true);
    // The 10 s retry delay runs out while the app is paused, so the retry has to be remembered
    // instead of sent.
    Play(10.5);
    EXPECT_EQ(LoadsOf("rew-a"), 1);
    EXPECT_TRUE(manager->State(AdFormat::Rewarded).retryPendingBackground.Contains("rew-a"));
    EXPECT_TRUE(Logged("QMT: Deferred rewarded retry for rew-a while app is backgrounded."));

    world->SendApplicationPause(false);
    Play(0.2);
    EXPECT_EQ(LoadsOf("rew-a"), 1);
    Play(0.2);
    EXPECT_EQ(LoadsOf("rew-a"), 2) << "resumed 0.25 s after the return";
    Play(0.2);
    EXPECT_EQ(manager->State(AdFormat::Rewarded).activeUnitId, "rew-a");
}

TEST_F(AdmobManagerTest, AFailureWhileOfflineWaitsForTheNextOnlineReport)
{
    services->units["interstitial"] = {{"int-a", 0}};
    ads->ScriptLoad("int-a", LoadPlan{.error = AdError{2, "Network error."}});
    ads->ScriptLoad("int-a", LoadPlan{});
    StartedIn(EventManager::OnGameplaySceneShown);
    ASSERT_EQ(LoadsOf("int-a"), 1);
    // Only the monitor's state changes and no notice is raised, so the manager must ask it before
    // it sends the retry due after 5 s.
    services->monitor = AdConnectivity{.hasResolvedInitialStatus = true};
    Play(6);
    EXPECT_EQ(LoadsOf("int-a"), 1);
    EXPECT_TRUE(manager->State(AdFormat::Interstitial).retryPendingOffline.Contains("int-a"));

    services->monitor = AdConnectivity{.hasResolvedInitialStatus = true, .isInternetAvailable = true};
    services->internetChanged.Raise(true);
    Play(0.4);
    EXPECT_EQ(LoadsOf("int-a"), 2);
}

TEST_F(AdmobManagerTest, AResultThatReplacesAnotherOrIsDroppedDestroysItsAd)
{
    services->units["interstitial"] = {{"int-a", 0}};
    ads->ScriptLoad("int-a", Latency(1.0));
    StartedIn(EventManager::OnGameplaySceneShown);
    // A new list restarts the format while the first load is still out: two answers for one unit.
    services->units["interstitial"] = {{"int-a", 0}, {"int-b", 1}};
    manager->OnFirebaseConfigSettled();
    // Leaves time for both 1 s answers of int-a. The map then holds one ad for each of the two
    // units, and the ad that was replaced must be destroyed.
    Play(2.5);
    ASSERT_EQ(LoadsOf("int-a"), 2);
    EXPECT_EQ(manager->State(AdFormat::Interstitial).adMap.size(), 2u);
    const int live = ads->LiveAdCount();

    // A load still out when the manager goes: its answer finds no manager.
    ads->ScriptLoad("int-b", Latency(1.0));
    services->units["interstitial"] = {{"int-b", 0}};
    manager->OnFirebaseConfigSettled();
    // Long enough for the new load to go out and shorter than its 1 s latency, so it is still
    // unanswered when the manager is destroyed.
    Play(0.4);
    world->Destroy(manager->gameObject());
    Step();
    Play(1.5);
    EXPECT_EQ(ads->LiveAdCount(), 0) << "of " << live << " live before";
}

TEST_F(AdmobManagerTest, LeavingGameplayDestroysItsAdsAFewPerFrameAndTheManagerLeavesNoneBehind)
{
    services->units["interstitial"] = {{"int-a", 0}, {"int-b", 1}, {"int-c", 2}, {"int-d", 3}};
    StartedIn(EventManager::OnGameplaySceneShown);
    Play(0.2);
    // Four interstitials plus one banner and one rewarded ad on their sample units.
    ASSERT_EQ(ads->LiveAdCount(), 6);

    // Keeps the menu from loading an app-open ad, which would add to the count of live ads below.
    services->config->appOpen = false;
    EventManager::OnMainMenuSceneShown.Raise();
    // Steps one frame at a time to stop right at the refresh that empties the map, before any
    // queued ad is destroyed. The limit of 60 ends the loop if that refresh does not come.
    for (int i = 0; i < 60 && !manager->State(AdFormat::Interstitial).adMap.empty(); ++i) Step();
    ASSERT_TRUE(manager->State(AdFormat::Interstitial).adMap.empty());
    std::vector<int> live;
    for (int frame = 0; frame < 3; ++frame) {
        // Counted before the step, so the first entry is the full 6 and each later one shows the
        // effect of one frame.
        live.push_back(ads->LiveAdCount());
        Step();
    }
    EXPECT_EQ(live, (std::vector<int>{6, 3, 0})) << "queued by the refresh, then at most 3 a frame";

    EventManager::OnGameplaySceneShown.Raise();
    Play(0.6);
    ASSERT_EQ(ads->LiveAdCount(), 6);
    world->Destroy(manager->gameObject());
    Step();
    EXPECT_EQ(ads->LiveAdCount(), 0) << "teardown destroys every ad, not one frame's budget";
}

TEST_F(AdmobManagerTest, ASecondManagerDestroysItsOwnObjectAndLeavesTheFirstInCharge)
{
    AdmobManager& first = CreateManager();
    Step();
    AdmobManager& second = world->CreateObject("Copy").AddComponent<AdmobManager>();
    // Becomes false once the object is destroyed, which the plain reference to the second manager
    // cannot show.
    engine::Ref<engine::GameObject> copy(&second.gameObject());
    Step();
    EXPECT_FALSE(copy);
    EXPECT_EQ(AdmobManager::instance(), &first);
}

} // namespace
} // namespace game
