/*
 * Drives the ad manager through its shows against a scripted ads platform, then compares what the
 * platform displays with the manager's flags, its log lines and the answers handed to the callers.
 * A test fills the unit lists and scripts loads and shows first, since the refresh after a scene
 * notice reads them, and then lets time pass with Play. Callbacks reach the manager through the
 * dispatcher in later frames, so most checks follow a short Play. Table tests call Restart before
 * they script a case, because it replaces the platform and the services. The last test goes
 * through the static gateway instead of the manager.
 */
#include "tests/game/ads/AdmobManagerFixture.h"

#include "game/ads/AdGateway.h"

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace game {
namespace {

using sdk::ads::AdError;
using sdk::ads::AdPanelKind;
using sdk::ads::LoadPlan;
using sdk::ads::ShowPlan;

// A load without an error whose result arrives after the given time. A time longer than the test
// plays keeps the load in flight throughout.
LoadPlan Slow(double seconds) { return LoadPlan{seconds, std::nullopt}; }

class AdmobManagerShowsTest : public testing::AdmobManagerFixture {
protected:
    // A gameplay scene with one interstitial and one rewarded unit loaded.
    void StartGameplay()
    {
        // The lists have to be filled before the scene is shown, because the refresh that follows
        // it takes its plan from them.
        services->units["interstitial"] = {{"int-a", 0}};
        services->units["rewarded"] = {{"rew-a", 0}};
        StartedIn(EventManager::OnGameplaySceneShown);
        // Gives the load results time to be posted and then taken by the dispatcher, so that both
        // ads are stored when the test goes on.
        Play(0.1);
    }

    // Reads the platform's own screen and not the manager's flags, so a flag that disagrees with
    // what is displayed makes a test fail.
    bool Shows(AdPanelKind kind) const { return ads->Screen(1080, 1920).Shows(kind); }

    // Every answer a show callback gave, and on which thread.
    struct Answers {
        // Keeps the whole sequence rather than the last value: an empty list means the flow has
        // not answered, and two entries would mean it answered twice.
        std::vector<bool> values;
        std::vector<std::thread::id> threads;
        std::function<void(bool)> Callback()
        {
            // The callback holds a pointer to this object, so an Answers must stay where it is
            // until its flow has ended.
            return [this](bool value) {
                values.push_back(value);
                threads.push_back(std::this_thread::get_id());
            };
        }
    };
};

TEST_F(AdmobManagerShowsTest, AShownInterstitialAnswersTrueOnTheMainThreadWhenClosedAndReloadsHalfASecondLater)
{
    StartGameplay();
    ASSERT_TRUE(manager->canShowInterstitialAd());
    Answers answers;
    manager->showInterstitialAd(answers.Callback());
    EXPECT_TRUE(Logged("QMT: Showing interstitial int-a"));
    Play(0.1);
    EXPECT_TRUE(Shows(AdPanelKind::Interstitial));
    EXPECT_TRUE(answers.values.empty()) << "the flow waits for the close";
    EXPECT_TRUE(manager->IsInterstitialFlowPending());
    EXPECT_TRUE(Logged("QMT: Interstitial impression recorded for int-a, revenue: 6000 USD"));

    ASSERT_TRUE(ads->CloseAd());
    Play(0.1);
    EXPECT_EQ(answers.values, std::vector<bool>{true});
    EXPECT_EQ(answers.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_TRUE(Logged("QMT: Interstitial closed for int-a"));
    EXPECT_FALSE(manager->IsInterstitialFlowPending());

    ASSERT_EQ(LoadsOf("int-a"), 1);
    // Here 0.1 + 0.3 = 0.4 s have passed since the close, short of the half second. The next 0.2 s
    // bring it to 0.6 s, and the second load must have gone out.
    Play(0.3);
    EXPECT_EQ(LoadsOf("int-a"), 1);
    Play(0.2);
    EXPECT_EQ(LoadsOf("int-a"), 2);
    EXPECT_TRUE(Logged("QMT: Reloading interstitial int-a after show"));
    Play(0.1);
    EXPECT_TRUE(manager->canShowInterstitialAd());
}

TEST_F(AdmobManagerShowsTest, ARewardedAdAnswersTrueOnlyWhenItsRewardIsHandledBeforeItsClose)
{
    // Watching for 5.5 s passes the 5 s countdown, and 1 s does not. In the middle case the reward
    // is earned but handled after the close, which has by then answered false; the late reward may
    // still be logged but must not add a second answer.
    const struct {
        const char* name;
        double watchSeconds;    // before the close button is pressed; the countdown is 5 s
        bool closeBeforeReward; // the platform raises the close first, the earned reward after it
        bool earned;
        bool rewardLogged;
    } cases[] = {
        {"watched to the end", 5.5, false, true, true},
        {"watched to the end, the close handled first", 5.5, true, false, true},
        {"closed early", 1.0, false, false, false},
    };
    for (const auto& c : cases) {
        Restart();
        // Scripted after Restart, which puts a new platform in place and would discard a plan
        // given earlier.
        if (c.closeBeforeReward) ads->ScriptShow("rew-a", ShowPlan::CloseBeforeReward());
        StartGameplay();
        ASSERT_TRUE(manager->isRewardedAdAvailable()) << c.name;
        Answers answers;
        manager->showRewardedAd(answers.Callback());
        Play(c.watchSeconds);
        // Before the close, only a reward that has been handled may answer. With the close raised
        // first, 5.5 s of watching still leave the list empty.
        EXPECT_EQ(answers.values, c.earned ? std::vector<bool>{true} : std::vector<bool>{})
            << c.name << ": an earned reward answers before the close";
        ASSERT_TRUE(ads->CloseAd()) << c.name;
        Play(0.2);
        EXPECT_EQ(answers.values, std::vector<bool>{c.earned}) << c.name << ": once, whatever comes after";
        EXPECT_EQ(answers.threads, std::vector<std::thread::id>{std::this_thread::get_id()}) << c.name;
        EXPECT_TRUE(Logged("QMT: Rewarded closed for rew-a")) << c.name;
        EXPECT_EQ(Logged("QMT: Rewarded ad completed, reward: reward - 10"), c.rewardLogged) << c.name;
        EXPECT_FALSE(manager->IsRewardedFlowPending()) << c.name;
        Play(0.5);
        // Two loads are the one at the start and the reload after the close. By now 0.2 + 0.5 =
        // 0.7 s have passed, enough for the half-second delay.
        EXPECT_EQ(LoadsOf("rew-a"), 2) << c.name << ": reloaded after the close either way, and only then";
        EXPECT_EQ(answers.values, std::vector<bool>{c.earned}) << c.name;
    }
}

TEST_F(AdmobManagerShowsTest, AShowThatThrowsEndsItsFlowAtOnceAndRetriesNothing)
{
    // The same failure gives opposite answers: true from an interstitial tells the caller to go
    // on, while false from a rewarded ad says that nothing was earned.
    const struct {
        bool rewarded;
        const char* unit;
        const char* warning;
        bool answer;
    } cases[] = {
        {false, "int-a", "QMT: Interstitial show threw exception for int-a - the binding is gone", true},
        {true, "rew-a", "QMT: Rewarded show threw exception for rew-a - the binding is gone", false},
    };
    for (const auto& c : cases) {
        Restart();
        // Shows use up their plans in order: the first one throws, and the second follows a
        // default plan and reaches the screen.
        ads->ScriptShow(c.unit, ShowPlan::Throwing("the binding is gone"));
        ads->ScriptShow(c.unit, {});
        StartGameplay();
        const auto show = [&](Answers& answers) {
            if (c.rewarded) manager->showRewardedAd(answers.Callback());
            else manager->showInterstitialAd(answers.Callback());
        };
        const AdPanelKind panel = c.rewarded ? AdPanelKind::Rewarded : AdPanelKind::Interstitial;
        Answers answers;
        show(answers);
        // No frame is played between the call and this check, so the answer has to come from the
        // call itself and not through the dispatcher.
        EXPECT_EQ(answers.values, std::vector<bool>{c.answer}) << c.unit << ": inside the call";
        EXPECT_TRUE(Logged(c.warning, engine::LogLevel::Warning)) << c.unit;
        EXPECT_FALSE(manager->IsInterstitialFlowPending() || manager->IsRewardedFlowPending()) << c.unit;
        // One second is twice the delay of a reload after a close, so a reload started by mistake
        // would show up in the load count.
        Play(1);
        EXPECT_FALSE(Shows(panel)) << c.unit;
        EXPECT_EQ(LoadsOf(c.unit), 1) << c.unit << ": no reload";
        EXPECT_EQ(answers.values, std::vector<bool>{c.answer}) << c.unit;

        Answers next;
        show(next);
        Play(0.1);
        EXPECT_TRUE(Shows(panel)) << c.unit << ": the ad was kept and the next request shows it";
        EXPECT_TRUE(next.values.empty()) << c.unit;
        ASSERT_TRUE(ads->CloseAd()) << c.unit;
        Play(0.2);
        EXPECT_EQ(next.values, std::vector<bool>{c.answer}) << c.unit << ": closed early";
    }
}

TEST_F(AdmobManagerShowsTest, ShowsThatCannotGoAheadAnswerAtOnce)
{
    enum class Setup { AdsOff, NothingLoaded, Duplicate };
    const struct {
        const char* name;
        Setup setup;
        const char* warning;
    } cases[] = {
        {"ads off", Setup::AdsOff, nullptr},
        {"nothing loaded", Setup::NothingLoaded, "QMT: No interstitial available to show"},
        {"a flow already pending", Setup::Duplicate, "QMT: Interstitial flow already pending; ignoring duplicate request."},
    };
    for (const auto& c : cases) {
        Restart();
        if (c.setup == Setup::NothingLoaded) {
            // Thirty seconds is far more than the test plays, so both loads stay in flight and
            // neither format has an ad to show.
            ads->ScriptLoad("int-a", Slow(30));
            ads->ScriptLoad("rew-a", Slow(30));
        }
        StartGameplay();
        Answers firstInterstitial, firstRewarded;
        // The interstitial goes first and takes the screen, so the rewarded show behind it fails.
        // No frame runs before the second pair of calls, which therefore finds both flows still
        // pending.
        if (c.setup == Setup::Duplicate) {
            manager->showInterstitialAd(firstInterstitial.Callback());
            manager->showRewardedAd(firstRewarded.Callback());
        }
        // Switched off after the start, when the ads are already loaded, so the refusal comes from
        // the switch and not from a lack of ads.
        if (c.setup == Setup::AdsOff) services->config->adsEnabled = false;
        EXPECT_FALSE(manager->canShowInterstitialAd() && manager->isRewardedAdAvailable()) << c.name;

        Answers interstitial, rewarded;
        manager->showInterstitialAd(interstitial.Callback());
        manager->showRewardedAd(rewarded.Callback());
        EXPECT_EQ(interstitial.values, std::vector<bool>{true}) << c.name;
        EXPECT_EQ(rewarded.values, std::vector<bool>{false}) << c.name;
        if (c.warning != nullptr) {
            EXPECT_TRUE(Logged(c.warning, engine::LogLevel::Warning)) << c.name;
        }
        manager->showInterstitialAd(nullptr); // a null callback is allowed

        if (c.setup == Setup::Duplicate) {
            EXPECT_TRUE(Logged("QMT: Rewarded flow already pending; ignoring duplicate request.", engine::LogLevel::Warning));
            EXPECT_TRUE(firstInterstitial.values.empty() && firstRewarded.values.empty())
                << "the pending flows keep their callbacks";
            // Closing the interstitial and playing on lets both first flows finish: true for the
            // closed interstitial, false for the rewarded show that failed.
            ASSERT_TRUE(ads->CloseAd());
            Play(0.2);
            EXPECT_EQ(firstInterstitial.values, std::vector<bool>{true});
            EXPECT_EQ(firstRewarded.values, std::vector<bool>{false}) << "it could not show over the interstitial";
        }
    }
}

TEST_F(AdmobManagerShowsTest, NothingToShowReloadsEveryPlannedUnitWithItsRetryGivenBack)
{
    services->units["rewarded"] = {{"rew-a", 0}, {"rew-b", 1}};
    // One failing plan per unit is enough, since the last scripted plan stays in force: the first
    // load, the retry and the loads asked for below all fail.
    ads->ScriptLoad("rew-a", LoadPlan{.error = AdError{3, "No fill."}});
    ads->ScriptLoad("rew-b", LoadPlan{.error = AdError{3, "No fill."}});
    StartedIn(EventManager::OnGameplaySceneShown);
    // Covers the first failure and the 10 s wait before the rewarded retry, which uses up the one
    // automatic retry of each unit.
    Play(12);
    ASSERT_EQ(LoadsOf("rew-a"), 2) << "the first load and its one retry";

    std::optional<bool> earned;
    manager->showRewardedAd([&](bool e) { earned = e; });
    EXPECT_EQ(earned, false);
    EXPECT_TRUE(Logged("QMT: No rewarded ad available to show", engine::LogLevel::Warning));
    // Counted straight after the call: the show request itself sends out the new loads, for both
    // units of the plan.
    EXPECT_EQ(LoadsOf("rew-a"), 3);
    EXPECT_EQ(LoadsOf("rew-b"), 3);
    // Another 10 s wait fits into these 11 s. Without the budget given back, the count would stay
    // at 3.
    Play(11);
    EXPECT_EQ(LoadsOf("rew-a"), 4) << "the budget was given back: one more automatic retry";
}

TEST_F(AdmobManagerShowsTest, AskingWhetherAnAdIsAvailableReloadsOnlyUnitsWhoseRetryIsUsedUp)
{
    const struct {
        AdFormat format;
        const char* unit;
        float retrySeconds;
    } cases[] = {
        {AdFormat::Interstitial, "int-a", 5},
        {AdFormat::Rewarded, "rew-a", 10},
    };
    for (const auto& c : cases) {
        const auto ask = [&] {
            return c.format == AdFormat::Rewarded ? manager->isRewardedAdAvailable() : manager->canShowInterstitialAd();
        };
        Restart();
        // The three plans match three loads: the first one and its automatic retry fail, and the
        // load caused by asking succeeds.
        ads->ScriptLoad(c.unit, LoadPlan{.error = AdError{3, "No fill."}});
        ads->ScriptLoad(c.unit, LoadPlan{.error = AdError{3, "No fill."}});
        ads->ScriptLoad(c.unit, LoadPlan{});
        StartGameplay();
        EXPECT_FALSE(ask());
        EXPECT_EQ(LoadsOf(c.unit), 1) << c.unit << ": a retry is pending, the ask leaves it alone";

        // Half a second beyond the format's own retry delay: 5.5 s for the interstitial and 10.5 s
        // for the rewarded ad.
        Play(c.retrySeconds + 0.5);
        ASSERT_EQ(LoadsOf(c.unit), 2) << c.unit;
        // Being in this set is what separates a unit that waits for demand from one whose retry is
        // still to come, so it is confirmed before the second ask.
        ASSERT_TRUE(manager->State(c.format).autoRetryConsumed.contains(c.unit)) << c.unit;
        EXPECT_FALSE(ask());
        EXPECT_EQ(LoadsOf(c.unit), 3) << c.unit << ": the unit waiting for a demand load gets it";
        EXPECT_FALSE(ask());
        EXPECT_EQ(LoadsOf(c.unit), 3) << c.unit << ": a load in flight is not asked twice";
        Play(0.2);
        EXPECT_TRUE(ask()) << c.unit;
    }
}

TEST_F(AdmobManagerShowsTest, AShowTheAdCannotMakeEndsItsFlowThroughTheShowFailure)
{
    StartGameplay();
    Answers rewarded, interstitial;
    manager->showRewardedAd(rewarded.Callback());
    Play(0.1);
    // The rewarded ad covers the screen, so the interstitial's show fails.
    manager->showInterstitialAd(interstitial.Callback());
    Play(0.1);
    // A failed show still answers true, as a close does, so a caller waiting to continue is not
    // held up.
    EXPECT_EQ(interstitial.values, std::vector<bool>{true});
    EXPECT_TRUE(Logged("QMT: Interstitial show failed for int-a - Another full-screen content is showing.",
                       engine::LogLevel::Warning));
    Play(1);
    EXPECT_EQ(LoadsOf("int-a"), 1) << "no reload after a failed show";
    EXPECT_TRUE(rewarded.values.empty()) << "the rewarded flow is not the interstitial's";
    ASSERT_TRUE(ads->CloseAd());
    Play(0.1);
    // The ad was closed about 1.2 s after its show, well before the 5 s countdown ended, so no
    // reward was earned.
    EXPECT_EQ(rewarded.values, std::vector<bool>{false});
}

TEST_F(AdmobManagerShowsTest, ACleanupThatDestroysTheAdOnScreenEndsItsFlow)
{
    const struct {
        bool rewarded;
        bool answer;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        Restart();
        StartGameplay();
        Answers answers;
        if (c.rewarded) manager->showRewardedAd(answers.Callback());
        else manager->showInterstitialAd(answers.Callback());
        Play(0.1);
        ASSERT_TRUE(Shows(c.rewarded ? AdPanelKind::Rewarded : AdPanelKind::Interstitial));

        // No close button is pressed in this test. The answer has to come from the cleanup that
        // destroys the ad, or the caller would wait for good. The 0.5 s cover the refresh debounce
        // and the frames in which ads are destroyed.
        EventManager::OnMainMenuSceneShown.Raise(); // the menu wants neither format
        Play(0.5);
        EXPECT_FALSE(Shows(c.rewarded ? AdPanelKind::Rewarded : AdPanelKind::Interstitial));
        EXPECT_EQ(answers.values, std::vector<bool>{c.answer}) << (c.rewarded ? "rewarded" : "interstitial");
        EXPECT_FALSE(manager->IsInterstitialFlowPending());
        EXPECT_FALSE(manager->IsRewardedFlowPending());
    }
}

TEST_F(AdmobManagerShowsTest, ACleanupThatDestroysTheAppOpenAdOnScreenLetsTheNextOneShow)
{
    const struct {
        const char* name;
        // Holds either a lambda or a pointer to a member function; std::function calls the latter
        // on the manager it is given.
        std::function<void(AdmobManager&)> cleanUp;
    } cases[] = {
        {"a scene that wants no app-open ad", [](AdmobManager&) { EventManager::OnGameplaySceneShown.Raise(); }},
        {"a teardown of every format", &AdmobManager::RequestHardAdTeardown},
    };
    for (const auto& c : cases) {
        Restart();
        services->units["appopen"] = {{"open-a", 0}};
        StartedIn(EventManager::OnMainMenuSceneShown);
        Play(0.8);
        ASSERT_TRUE(manager->IsAppOpenShowing()) << c.name << ": the start-up show";

        c.cleanUp(*manager);
        Play(0.5);
        ASSERT_FALSE(Shows(AdPanelKind::AppOpen)) << c.name;
        // The flag has to fall along with the destroyed ad, since there was no press of the close
        // button to end the show.
        EXPECT_FALSE(manager->IsAppOpenShowing()) << c.name;

        // The cleanup left no app-open ad behind, so one is loaded directly before the app goes to
        // the background and returns.
        manager->LoadAppOpenAd();
        Play(0.2);
        ads->NotifyAppState(sdk::ads::AppState::Background);
        Play(0.1);
        ads->NotifyAppState(sdk::ads::AppState::Foreground);
        Play(0.2);
        EXPECT_TRUE(Shows(AdPanelKind::AppOpen)) << c.name << ": a return to the foreground shows the new ad";
        EXPECT_TRUE(manager->IsAppOpenShowing()) << c.name;
    }
}

TEST_F(AdmobManagerShowsTest, TheFirstAppOpenLoadShowsItOnceThreeQuartersOfASecondLater)
{
    services->units["appopen"] = {{"open-a", 0}};
    StartedIn(EventManager::OnMainMenuSceneShown);
    EXPECT_TRUE(Logged("QMT: Auto-showing app open ad on app startup"));
    // Already true although nothing is on the screen yet: the flag records that the start-up show
    // was planned, not that it was seen.
    EXPECT_TRUE(manager->HasShownAppOpenOnStartup());
    EXPECT_FALSE(Shows(AdPanelKind::AppOpen));
    Play(0.8);
    EXPECT_TRUE(Shows(AdPanelKind::AppOpen));
    EXPECT_TRUE(manager->IsAppOpenShowing());

    ASSERT_TRUE(ads->CloseAd());
    Play(0.1);
    EXPECT_FALSE(manager->IsAppOpenShowing());
    Play(0.6);
    EXPECT_EQ(LoadsOf("open-a"), 2) << "reloaded after the close";
    // Longer than the 0.75 s start-up delay, so the reloaded ad would be visible by now if it were
    // treated as a first load.
    Play(1);
    EXPECT_FALSE(Shows(AdPanelKind::AppOpen)) << "the start-up show happens once a run";
}

TEST_F(AdmobManagerShowsTest, TheStartUpShowSkipsAnAdThatIsNoLongerTheStoredAdOfAWantedUnit)
{
    enum class After { Cleanup, NewLoad, LateResult };
    const struct {
        const char* name;
        After after;
    } cases[] = {
        {"the format is cleaned up before the show", After::Cleanup},
        {"the unit is loaded anew before the show", After::NewLoad},
        {"the first load answers after the format was cleaned up", After::LateResult},
    };
    for (const auto& c : cases) {
        Restart();
        services->units["appopen"] = {{"open-a", 0}};
        if (c.after == After::LateResult) ads->ScriptLoad("open-a", Slow(1));
        CreateManager();
        Play(0.2);
        EventManager::OnMainMenuSceneShown.Raise();
        // Past the 0.25 s debounce, so the load has been requested, but well before the 0.75 s
        // show delay can have run out.
        Play(0.3);
        if (c.after == After::NewLoad) {
            // The longer list restarts the format, and the new load of open-a takes 5 s. When the
            // delayed show falls due, the ad it was planned for is no longer the stored one.
            ads->ScriptLoad("open-a", Slow(5));
            services->units["appopen"] = {{"open-a", 0}, {"open-b", 1}};
            manager->OnFirebaseConfigSettled();
        } else {
            EventManager::OnGameplaySceneShown.Raise(); // gameplay wants no app-open ad
        }
        // Long enough for the slowest case: a result about 1.25 s after the scene plus the 0.75 s
        // delay makes 2 s, and 0.3 + 2 = 2.3 s have been played.
        Play(2);
        // The log line shows that the start-up show was planned and then skipped, so an empty
        // screen is not merely the result of a show that was never due.
        EXPECT_TRUE(Logged("QMT: Auto-showing app open ad on app startup")) << c.name;
        EXPECT_FALSE(Shows(AdPanelKind::AppOpen)) << c.name;
        EXPECT_FALSE(manager->IsAppOpenShowing()) << c.name;
    }
}

TEST_F(AdmobManagerShowsTest, AReturnToTheForegroundShowsAnUnexpiredAppOpenAdWhenTheSwitchIsOn)
{
    const struct {
        const char* name;
        bool appOpenSwitch;
        std::chrono::hours clockMovedBy;
        bool shown;
    } cases[] = {
        {"fresh ad", true, std::chrono::hours(0), true},
        {"switch off", false, std::chrono::hours(0), false},
        {"loaded over 4 hours ago", true, std::chrono::hours(5), false},
    };
    std::chrono::system_clock::time_point now; // outlives every manager of the table
    for (const auto& c : cases) {
        Restart();
        services->units["appopen"] = {{"open-a", 0}};
        now = std::chrono::system_clock::now();
        CreateManager();
        // Set before the scene is shown, so that the load time and the later expiry check use the
        // same clock. The lambda refers to the variable, and moving it moves the manager's clock.
        manager->SetLocalClock([&now] { return now; });
        Play(0.2);
        EventManager::OnMainMenuSceneShown.Raise();
        // The start-up show needs 0.25 + 0.75 = 1 s plus the load, so it is on the screen after
        // 1.2 s and can be closed.
        Play(1.2);
        ASSERT_TRUE(ads->CloseAd()) << c.name << ": the start-up show";
        Play(1);
        ASSERT_TRUE(manager->IsAdAvailable()) << c.name;
        const int loads = LoadsOf("open-a");

        services->config->appOpen = c.appOpenSwitch;
        now += c.clockMovedBy;
        // Availability depends on the age of the ad and not on the switch: the case with the
        // switch off still expects true, while 5 hours exceed the 4-hour limit.
        EXPECT_EQ(manager->IsAdAvailable(), c.clockMovedBy.count() == 0) << c.name;
        ads->NotifyAppState(sdk::ads::AppState::Background);
        Play(0.1);
        ads->NotifyAppState(sdk::ads::AppState::Foreground);
        Play(0.1);
        EXPECT_EQ(Shows(AdPanelKind::AppOpen), c.shown) << c.name;
        EXPECT_EQ(Logged("QMT: Showing app open on foreground"), c.shown) << c.name;
        EXPECT_EQ(LoadsOf("open-a"), loads) << c.name << ": no reload";
    }
}

TEST_F(AdmobManagerShowsTest, TheBannerShowsOnlyWhenAskedAndHidesAgain)
{
    StartGameplay();
    // The test gives no banner list, so the banner runs on its sample unit, which is the name in
    // the log lines below.
    EXPECT_TRUE(manager->IsBannerReady());
    EXPECT_FALSE(Shows(AdPanelKind::Banner)) << "loaded hidden";
    manager->hideBanner();
    EXPECT_FALSE(manager->IsBannerVisible());

    manager->showBanner();
    EXPECT_TRUE(manager->IsBannerVisible());
    EXPECT_TRUE(Shows(AdPanelKind::Banner));
    EXPECT_TRUE(Logged("QMT: Showing banner sample-banner"));
    manager->hideBanner();
    EXPECT_FALSE(manager->IsBannerVisible());
    EXPECT_FALSE(Shows(AdPanelKind::Banner));
    EXPECT_TRUE(Logged("QMT: Hiding banner sample-banner"));
}

TEST_F(AdmobManagerShowsTest, ABannerFamilyShowWithNothingLoadedReloadsThePlanAndSaysSo)
{
    const struct {
        std::function<void(AdmobManager&)> show;
        const char* warning;
    } cases[] = {
        {&AdmobManager::showBanner, "QMT: No banner available to show. Triggered on-demand banner reload."},
        {&AdmobManager::showBanner2, "QMT: No banner2 available to show. Triggered on-demand banner2 reload."},
        {&AdmobManager::showRectBanner, "QMT: No rect banner available yet. Triggered on-demand rect banner reload."},
        {&AdmobManager::showNativeOverlay,
         "QMT: No native overlay available yet. Triggered on-demand native overlay reload."},
    };
    // Keeps the banner's load in flight, so the show finds nothing stored and its reload meets a
    // request that is still running.
    ads->ScriptLoad("sample-banner", Slow(30));
    StartedIn(EventManager::OnGameplaySceneShown);
    for (const auto& c : cases) {
        c.show(*manager);
        EXPECT_TRUE(Logged(c.warning, engine::LogLevel::Warning)) << c.warning;
    }
    EXPECT_FALSE(manager->IsBannerVisible());
    EXPECT_FALSE(manager->isNativeOverlayAdAvailable());
    // This message comes from the guard against loading a unit twice, and so proves that the show
    // went through the plan again without sending a second request.
    EXPECT_TRUE(Logged("QMT: Banner sample-banner already loading, skipping duplicate request"))
        << "the banner's own unit was asked again";
}

TEST_F(AdmobManagerShowsTest, AnAdClosedAfterItsUnitLeftThePlanIsNotReloaded)
{
    StartGameplay();
    manager->showInterstitialAd(nullptr);
    Play(0.1);
    ASSERT_TRUE(ads->CloseAd());
    // The unit is taken out of the plan right after the close, so the new plan is in place before
    // the half-second reload falls due.
    services->units["interstitial"] = {{"int-b", 0}};
    manager->OnFirebaseConfigSettled();
    Play(1);
    EXPECT_EQ(LoadsOf("int-a"), 1);
    EXPECT_FALSE(Logged("QMT: Reloading interstitial int-a after show"));
}

} // namespace
} // namespace game

namespace game {
namespace {

class AdGatewayWithManagerTest : public testing::AdmobManagerFixture {};

// With a live manager the gateway passes requests on to it. Without one it reports no rewarded ad
// and lets an interstitial caller go on, so the screens need no check of their own.
TEST_F(AdGatewayWithManagerTest, TheScreensReachTheLiveManagerAndTheOldAnswersOnceItIsGone)
{
    services->units["rewarded"] = {{"rew-a", 0}};
    StartedIn(EventManager::OnGameplaySceneShown);
    Play(0.1);
    ASSERT_TRUE(AdGateway::IsRewardedAdAvailable());
    std::optional<bool> earned;
    AdGateway::ShowRewarded([&](bool e) { earned = e; });
    EXPECT_TRUE(manager->IsRewardedFlowPending());
    Play(5.5);
    ASSERT_TRUE(ads->CloseAd());
    Play(0.1);
    EXPECT_EQ(earned, true);

    world->Destroy(manager->gameObject());
    // The destruction takes effect in this frame. The fixture's manager pointer is not reset by it
    // and must not be used from here on.
    Step();
    EXPECT_FALSE(AdGateway::IsRewardedAdAvailable());
    std::optional<bool> goOn;
    AdGateway::ShowInterstitial([&](bool g) { goOn = g; });
    // Answered within the call, since no frame is played after it.
    EXPECT_EQ(goOn, true);
}

} // namespace
} // namespace game
