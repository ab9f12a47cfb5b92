// Leaving the level-failed panel (retry, home, skip) and home from the pause panel.

#include "ScreensFixture.h"

#include <optional>
#include <string>

namespace game::screens_test {
namespace {

// Base of the tests below. The fake ad manager is only a member here, not yet in place: a test
// that wants ads installs it with AdGateway::ScopedBackend, and a test that leaves this out plays
// a game without an ad manager.
class LevelFailedFlowTest : public ScreensFixture {
protected:
    FakeAds ads;
    void SetUp() override
    {
        ScreensFixture::SetUp();
        // The ads write into the same journal as the notices and log lines, so a single comparison
        // checks the order across all of them.
        ads.journal = &journal;
        // Going home loads this scene by name. The root object it creates lets a test prove that
        // the scene was really built, not just named.
        world->Scenes().Register("MainMenu", [](engine::World& w) { w.CreateObject("MainMenuRoot"); });
    }
    // Length of the overlay in seconds of game time. It has to agree with the duration the screens
    // play, or the checks made just before the overlay ends would look at the wrong frame.
    static constexpr double Overlay = 1.0;
};

// ---- retry and home ----

struct LeaveCase {
    const char* name;
    bool retry;         // false: home
    const char* notice; // the button's own notice
    bool interstitial;  // an ad manager that can show one
};
// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeaveFailedPanelTest : public LevelFailedFlowTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveFailedPanelTest, AsksForCleanupPlaysTheOverlayRequestsAnInterstitialThenLeaves)
{
    const LeaveCase& c = GetParam();
    // The optional installs the backend for some cases only, yet keeps it alive to the end of the
    // test. A plain object inside the if would be destroyed before the button is pressed.
    std::optional<AdGateway::ScopedBackend> backend;
    if (c.interstitial) backend.emplace(ads);
    // On the first level, a retry that wrongly started again from the beginning would go
    // unnoticed.
    progression->SkipCurrentLevelAndStartNext(); // the second level is being played
    ShowFailedPanel();
    const int32_t level = CurrentLevel();

    Press(c.retry ? *retryButton : *homeButton);
    // The whole journal is compared, so an extra, repeated or misplaced entry fails too. The ad is
    // asked for after the cleanup request, while the overlay is already up.
    Journal expected{"UiButtonClicked", c.notice, "LevelCleanupRequested"};
    if (c.interstitial)
        expected.insert(expected.end(), {"CanShowInterstitial", "ShowInterstitial", "log: Interstitial ad shown successfully."});
    else
        expected.push_back(NoInterstitial);
    EXPECT_EQ(journal, expected);
    EXPECT_FALSE(Active(*failed));
    EXPECT_TRUE(Active(*loadingPanel));

    // Up to the overlay's last moment nothing behind it may move: no level start, no fight panel,
    // and an empty scene name because no load has happened.
    StepToJustBeforeOverlayEnds(Overlay);
    EXPECT_FALSE(Journaled("LevelStarted"));
    EXPECT_FALSE(Active(*fightPanel));
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "");
    FinishOverlay();
    // Retry is complete on the frame that ends the overlay; home needs one more frame.
    if (c.retry) {
        EXPECT_EQ(journal.back(), "LevelStarted");
        EXPECT_EQ(CurrentLevel(), level);
        EXPECT_TRUE(Active(*fightPanel));
        EXPECT_FALSE(Active(*loadingPanel));
        return;
    }
    Step(); // the load asked at the overlay's end happens at the start of the next frame
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "MainMenu");
    EXPECT_NE(world->FindObject("MainMenuRoot"), nullptr);
    // The game manager goes away with the scene that was left, so no game runs on behind the menu.
    EXPECT_EQ(GameManager::Instance(), nullptr);
    EXPECT_FALSE(Journaled("LevelStarted"));
}

INSTANTIATE_TEST_SUITE_P(RetryAndHome, LeaveFailedPanelTest,
                         ::testing::Values(LeaveCase{"Retry", true, "LevelFailedRetryClicked", false},
                                           LeaveCase{"RetryWithAnInterstitial", true, "LevelFailedRetryClicked", true},
                                           LeaveCase{"Home", false, "LevelFailedHomeClicked", false},
                                           LeaveCase{"HomeWithAnInterstitial", false, "LevelFailedHomeClicked", true}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(LevelFailedFlowTest, HomeFromThePausePanelLeavesAtOnceWithoutOverlayOrAd)
{
    AdGateway::ScopedBackend backend(ads);
    // The handler is called directly rather than through a button, so the journal holds no click.
    // An ad manager is installed, which makes the missing CanShowInterstitial entry meaningful.
    ui->HandleHomeFromPause();
    EXPECT_EQ(journal, (Journal{"LevelCleanupRequested"}));
    EXPECT_FALSE(Active(*loadingPanel));
    Step();
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "MainMenu");
}

// ---- skip ----

struct SkipCase {
    RewardedEnd end;
    // For an earned ad the list ends at the cleanup request, as the level starts only when the
    // overlay is over.
    Journal journal; // from the revive press
};
void PrintTo(const SkipCase& c, std::ostream* os) { *os << Name(c.end); }

class SkipAnswerTest : public LevelFailedFlowTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipAnswerTest, OnlyAnEarnedAdSkipsToTheNextLevelAndNeverWithAnInterstitial)
{
    const SkipCase& c = GetParam();
    std::optional<AdGateway::ScopedBackend> backend;
    // A missing backend makes the first case; the other two differ in the answer the fake gives as
    // soon as the ad is shown.
    if (c.end != RewardedEnd::NoAdManager) backend.emplace(ads);
    ads.rewardedAnswer = c.end == RewardedEnd::Earned;
    ShowFailedPanel();
    const int32_t level = CurrentLevel();

    Press(*reviveButton);
    EXPECT_EQ(journal, c.journal);
    if (c.end != RewardedEnd::Earned) {
        // Twice the overlay's length, so a skip begun by mistake would have finished by now and
        // shown itself.
        StepSeconds(2.0);
        EXPECT_TRUE(Active(*failed));
        EXPECT_FALSE(Active(*loadingPanel));
        EXPECT_EQ(failedLabels.reward->text, "00");
        // Nothing is pending: the revive button answers again.
        journal.clear();
        Press(*reviveButton);
        EXPECT_EQ(journal, c.journal);
        return;
    }
    EXPECT_FALSE(Active(*failed));
    EXPECT_TRUE(Active(*loadingPanel));
    StepToJustBeforeOverlayEnds(Overlay);
    // The level number moves on at the end of the overlay, not when the reward is earned.
    EXPECT_EQ(CurrentLevel(), level);
    FinishOverlay();
    EXPECT_EQ(journal.back(), "LevelStarted");
    EXPECT_EQ(CurrentLevel(), level + 1);
    EXPECT_GE(progression->HighestUnlockedLevel(), level + 1);
    EXPECT_TRUE(Active(*fightPanel));
    // The rewarded ad has just been watched, so the skip path doesn't ask for a second ad as retry
    // and home do.
    EXPECT_FALSE(Journaled("CanShowInterstitial"));
}

INSTANTIATE_TEST_SUITE_P(
    EachEnd, SkipAnswerTest,
    ::testing::Values(
        SkipCase{RewardedEnd::NoAdManager, {"UiButtonClicked", "log: Rewarded ad not available for skip level."}},
        SkipCase{RewardedEnd::Refused,
                 {"UiButtonClicked", "IsRewardedAdAvailable", "ShowRewarded",
                  "log: Skip rewarded ad failed or closed. Staying on level failed panel."}},
        SkipCase{RewardedEnd::Earned, {"UiButtonClicked", "IsRewardedAdAvailable", "ShowRewarded", "LevelCleanupRequested"}}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(Name(info.param.end)); });

TEST_F(LevelFailedFlowTest, WhileTheSkipAdShowsOnlyReviveIsIgnored)
{
    AdGateway::ScopedBackend backend(ads);
    // With no answer set, the rewarded ad stays open until AnswerRewarded is called.
    ads.rewardedAnswer.reset();
    ShowFailedPanel();
    Press(*reviveButton);
    ASSERT_TRUE(ads.HasPendingRewarded());
    journal.clear();
    Press(*reviveButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked"})) << "the skip waits for the ad already showing";

    // A refusal ends the wait, so the next press asks for an ad again. That second ad stays
    // unanswered and is still open when retry is pressed below.
    ads.AnswerRewarded(false);
    journal.clear();
    Press(*reviveButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "IsRewardedAdAvailable", "ShowRewarded"}));

    // Retry still works while the skip's ad shows.
    journal.clear();
    Press(*retryButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelFailedRetryClicked", "LevelCleanupRequested", "CanShowInterstitial",
                                "ShowInterstitial", "log: Interstitial ad shown successfully."}));
}

TEST_F(LevelFailedFlowTest, ASkipAnswerAfterTheScreensAreGoneDoesNothing)
{
    AdGateway::ScopedBackend backend(ads);
    ads.rewardedAnswer.reset();
    ShowFailedPanel();
    Press(*reviveButton);
    // Destroying the canvas takes the screens with it while the ad still holds their callback; the
    // step lets the destruction take effect.
    world->Destroy(*world->FindObject("Canvas"));
    Step();
    journal.clear();
    // The earned answer is the one that would start a skip, so an empty journal shows that it
    // reached nothing.
    ads.AnswerRewarded(true);
    EXPECT_TRUE(journal.empty());
}

TEST_F(LevelFailedFlowTest, WithoutAnOverlayRetryRestartsAtOnceBeforeTheInterstitialRequest)
{
    ui->loadingController = nullptr;
    ShowFailedPanel();
    Press(*retryButton);
    // Without an overlay the restart runs inside the same call, so LevelStarted comes before the
    // ad request. With an overlay it would come last, long after the ad.
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelFailedRetryClicked", "LevelCleanupRequested", "LevelStarted",
                                NoInterstitial}));
    EXPECT_TRUE(Active(*fightPanel));
}

} // namespace
} // namespace game::screens_test
