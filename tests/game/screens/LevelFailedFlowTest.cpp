// Leaving the level-failed panel (retry, home, skip) and home from the pause panel.

#include "ScreensFixture.h"

namespace game::screens_test {
namespace {

class LevelFailedFlowTest : public ScreensFixture {
protected:
    FakeAds ads;
    void SetUp() override
    {
        ScreensFixture::SetUp();
        ads.journal = &journal;
        world->Scenes().Register("MainMenu", [](engine::World& w) { w.CreateObject("MainMenuRoot"); });
    }
    static constexpr double Overlay = 1.0;
};

TEST_F(LevelFailedFlowTest, RetryAsksForCleanupPlaysTheOverlayRequestsAnInterstitialThenRestartsTheLevel)
{
    progression->SkipCurrentLevelAndStartNext(); // the second level is being played
    ShowFailedPanel();
    const int32_t level = CurrentLevel();
    Press(*retryButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelFailedRetryClicked", "LevelCleanupRequested", NoInterstitial}));
    EXPECT_FALSE(Active(*failed));
    EXPECT_TRUE(Active(*loadingPanel));

    StepToJustBeforeOverlayEnds(Overlay);
    EXPECT_FALSE(Journaled("LevelStarted"));
    EXPECT_FALSE(Active(*fightPanel));
    FinishOverlay();
    EXPECT_EQ(journal.back(), "LevelStarted");
    EXPECT_EQ(CurrentLevel(), level);
    EXPECT_TRUE(Active(*fightPanel));
    EXPECT_FALSE(Active(*loadingPanel));
}

TEST_F(LevelFailedFlowTest, RetryAsksForAnInterstitialWhenOneCanShow)
{
    AdGateway::ScopedBackend backend(ads);
    ShowFailedPanel();
    Press(*retryButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelFailedRetryClicked", "LevelCleanupRequested", "CanShowInterstitial",
                                "ShowInterstitial", "log: Interstitial ad shown successfully."}));
}

TEST_F(LevelFailedFlowTest, HomeAsksForCleanupPlaysTheOverlayRequestsAnInterstitialThenLoadsTheMainMenu)
{
    ShowFailedPanel();
    Press(*homeButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelFailedHomeClicked", "LevelCleanupRequested", NoInterstitial}));
    EXPECT_FALSE(Active(*failed));
    EXPECT_TRUE(Active(*loadingPanel));

    StepToJustBeforeOverlayEnds(Overlay);
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "");
    FinishOverlay(); // the load asked at the overlay's end happens at the start of the next frame
    Step();
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "MainMenu");
    EXPECT_NE(world->FindObject("MainMenuRoot"), nullptr);
    EXPECT_EQ(GameManager::Instance(), nullptr);
    EXPECT_FALSE(Journaled("LevelStarted"));
}

TEST_F(LevelFailedFlowTest, HomeFromThePausePanelLeavesAtOnceWithoutOverlayOrAd)
{
    AdGateway::ScopedBackend backend(ads);
    ui->HandleHomeFromPause();
    EXPECT_EQ(journal, (Journal{"LevelCleanupRequested"}));
    EXPECT_FALSE(Active(*loadingPanel));
    Step();
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "MainMenu");
}

TEST_F(LevelFailedFlowTest, SkipWithoutARewardedAdLogsAndLeavesThePanelAsItWas)
{
    ShowFailedPanel();
    Press(*reviveButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "log: Rewarded ad not available for skip level."}));
    StepSeconds(2.0);
    EXPECT_TRUE(Active(*failed));
    EXPECT_FALSE(Active(*loadingPanel));
    EXPECT_EQ(failedLabels.reward->text, "00");
    // Nothing is pending: the revive button answers again.
    journal.clear();
    Press(*reviveButton);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(LevelFailedFlowTest, AnEarnedSkipAsksForCleanupPlaysTheOverlayThenStartsTheNextLevelWithoutAnInterstitial)
{
    AdGateway::ScopedBackend backend(ads);
    ShowFailedPanel();
    const int32_t level = CurrentLevel();
    Press(*reviveButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "IsRewardedAdAvailable", "ShowRewarded", "LevelCleanupRequested"}));
    EXPECT_FALSE(Active(*failed));
    EXPECT_TRUE(Active(*loadingPanel));
    StepToJustBeforeOverlayEnds(Overlay);
    EXPECT_EQ(CurrentLevel(), level);
    FinishOverlay();
    EXPECT_EQ(journal.back(), "LevelStarted");
    EXPECT_EQ(CurrentLevel(), level + 1);
    EXPECT_GE(progression->HighestUnlockedLevel(), level + 1);
    EXPECT_TRUE(Active(*fightPanel));
    EXPECT_FALSE(Journaled("CanShowInterstitial"));
}

TEST_F(LevelFailedFlowTest, ARefusedSkipLogsAndStaysOnThePanel)
{
    AdGateway::ScopedBackend backend(ads);
    ads.rewardedAnswer = false;
    ShowFailedPanel();
    Press(*reviveButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "IsRewardedAdAvailable", "ShowRewarded",
                                "log: Skip rewarded ad failed or closed. Staying on level failed panel."}));
    StepSeconds(2.0);
    EXPECT_TRUE(Active(*failed));
}

TEST_F(LevelFailedFlowTest, WhileTheSkipAdShowsOnlyReviveIsIgnored)
{
    AdGateway::ScopedBackend backend(ads);
    ads.rewardedAnswer.reset();
    ShowFailedPanel();
    Press(*reviveButton);
    ASSERT_TRUE(ads.HasPendingRewarded());
    journal.clear();
    Press(*reviveButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked"})) << "the skip waits for the ad already showing";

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
    world->Destroy(*world->FindObject("Canvas"));
    Step();
    journal.clear();
    ads.AnswerRewarded(true);
    EXPECT_TRUE(journal.empty());
}

TEST_F(LevelFailedFlowTest, WithoutAnOverlayRetryRestartsAtOnceBeforeTheInterstitialRequest)
{
    ui->loadingController = nullptr;
    ShowFailedPanel();
    Press(*retryButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelFailedRetryClicked", "LevelCleanupRequested", "LevelStarted",
                                NoInterstitial}));
    EXPECT_TRUE(Active(*fightPanel));
}

} // namespace
} // namespace game::screens_test
