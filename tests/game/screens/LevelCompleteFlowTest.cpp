// Leaving the level-complete panel: claim, double reward, and the once-per-showing claim flow.

#include "ScreensFixture.h"

#include <algorithm>
#include <optional>
#include <string>

namespace game::screens_test {
namespace {

// Sends the ad calls and the game's events into one journal, so a test can check their order
// against each other by comparing a single list. The fake ads only take part while a test holds an
// AdGateway::ScopedBackend; without one the game runs as if there were no ad manager.
class LevelCompleteFlowTest : public ScreensFixture {
protected:
    FakeAds ads;
    void SetUp() override
    {
        ScreensFixture::SetUp();
        // After the base SetUp, so the fake writes to the journal that the fixture's own events go
        // to.
        ads.journal = &journal;
    }
    static constexpr double Overlay = 1.0; // the loading overlay's default length
};

TEST_F(LevelCompleteFlowTest, AFirstClearPaysTheRewardWhenTheMessageStarts)
{
    EventManager::TriggerLevelCompletionResolved(true);
    EXPECT_TRUE(Active(*winMessage));
    EXPECT_EQ(Coins(), Reward);
    // The number is the new balance and not the amount paid: the double reward below logs 100
    // after a second payment of 50.
    EXPECT_EQ(journal, (Journal{"CurrencyChanged(50)"}));
}

TEST_F(LevelCompleteFlowTest, ClaimAsksForCleanupPlaysTheOverlayRequestsAnInterstitialThenStartsTheNextLevel)
{
    AdGateway::ScopedBackend backend(ads);
    ShowCompletePanel(true);
    // The state is captured inside the ad call, because the order within one press can't be seen
    // once Press has returned.
    struct Snapshot {
        bool overlay, panel, fight;
    } atInterstitial{};
    ads.onShowInterstitial = [&] { atInterstitial = {Active(*loadingPanel), Active(*complete), Active(*fightPanel)}; };

    Press(*claimButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelCompleteNextClicked", "LevelCleanupRequested",
                                "CanShowInterstitial", "ShowInterstitial", "log: Interstitial ad shown successfully."}));
    // When the ad is asked for, the overlay already covers the screen and the panel is gone, but
    // the next fight has not been shown yet.
    EXPECT_TRUE(atInterstitial.overlay);
    EXPECT_FALSE(atInterstitial.panel);
    EXPECT_FALSE(atInterstitial.fight);
    EXPECT_EQ(CurrentLevel(), 0);

    // The click came on the last frame of the press; the overlay ends one second of game time later.
    StepToJustBeforeOverlayEnds(Overlay);
    // The level must not advance while the overlay is still up, not even just before its end.
    EXPECT_EQ(CurrentLevel(), 0);
    EXPECT_TRUE(Active(*loadingPanel));
    EXPECT_FALSE(Active(*fightPanel));
    FinishOverlay();
    EXPECT_EQ(journal.back(), "LevelStarted");
    EXPECT_EQ(CurrentLevel(), 1);
    EXPECT_FALSE(Active(*loadingPanel));
    EXPECT_TRUE(Active(*fightPanel));
    EXPECT_FALSE(Active(*complete));
    // Claiming adds nothing, as the reward was paid when the win message started.
    EXPECT_EQ(Coins(), Reward);
}

TEST_F(LevelCompleteFlowTest, WithoutAnAdManagerTheClaimLogsThatNoInterstitialIsAvailableAndGoesOn)
{
    // No ScopedBackend here, so the gateway has no one to ask: the journal holds the log line in
    // place of the two interstitial calls, and the overlay still leads to level 1.
    ShowCompletePanel(true);
    Press(*claimButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelCompleteNextClicked", "LevelCleanupRequested", NoInterstitial}));
    EXPECT_TRUE(Logged("Interstitial ad not available."));
    StepSeconds(Overlay);
    EXPECT_EQ(CurrentLevel(), 1);
    EXPECT_TRUE(Active(*fightPanel));
}

// ---- the double reward of a first clear ----

struct DoubleRewardCase {
    RewardedEnd end;
    Journal journal; // from the x2 press
};
// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of its
// raw bytes.
void PrintTo(const DoubleRewardCase& c, std::ostream* os) { *os << Name(c.end); }

class DoubleRewardAnswerTest : public LevelCompleteFlowTest, public ::testing::WithParamInterface<DoubleRewardCase> {};

TEST_P(DoubleRewardAnswerTest, AnEarnedAdPaysAgainAndClaimsWithoutAnInterstitialAnythingElseStaysWithBothButtons)
{
    const DoubleRewardCase& c = GetParam();
    // Optional because one case must run without a backend, while in the others it has to live
    // until the end of the test, beyond the `if`.
    std::optional<AdGateway::ScopedBackend> backend;
    if (c.end != RewardedEnd::NoAdManager) backend.emplace(ads);
    ads.rewardedAnswer = c.end == RewardedEnd::Earned;
    ShowCompletePanel(true);

    Press(*x2Button);
    EXPECT_EQ(journal, c.journal);
    if (c.end == RewardedEnd::Earned) {
        // 50 for the first clear and 50 for the ad make 100.
        EXPECT_EQ(Coins(), 2 * Reward);
        EXPECT_TRUE(Active(*loadingPanel));
        StepSeconds(Overlay);
        EXPECT_EQ(CurrentLevel(), 1);
        EXPECT_TRUE(Active(*fightPanel));
        // A player who has just watched a rewarded ad is not given an interstitial as well.
        EXPECT_FALSE(Journaled("CanShowInterstitial"));
        return;
    }
    EXPECT_EQ(Coins(), Reward);
    // Twice the overlay's length, so a claim started by mistake would have left the panel by now.
    StepSeconds(2.0);
    EXPECT_TRUE(Active(*complete));

    journal.clear();
    if (c.end == RewardedEnd::Refused) {
        // A refusal stands in the way of no later ad.
        ads.rewardedAnswer = true;
        Press(*x2Button);
        EXPECT_TRUE(Journaled("LevelCleanupRequested"));
        EXPECT_EQ(Coins(), 2 * Reward);
        return;
    }
    // Only the case without an ad manager gets here. A second x2 press must give the same journal
    // as the first, and the claim button must still lead on without a second payment.
    Press(*x2Button);
    EXPECT_EQ(journal, c.journal) << "the x2 button still works";
    journal.clear();
    Press(*claimButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelCompleteNextClicked", "LevelCleanupRequested", NoInterstitial}));
    EXPECT_EQ(Coins(), Reward);
}

// The last argument names each case after its ending. GoogleTest needs these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EachEnd, DoubleRewardAnswerTest,
    ::testing::Values(
        DoubleRewardCase{RewardedEnd::NoAdManager,
                         {"UiButtonClicked", "LevelCompleteX2Clicked", "log: Rewarded ad not available for X2 collect."}},
        DoubleRewardCase{RewardedEnd::Refused,
                         {"UiButtonClicked", "LevelCompleteX2Clicked", "IsRewardedAdAvailable", "ShowRewarded",
                          "log: Rewarded X2 collect failed or closed. Staying on level complete panel."}},
        DoubleRewardCase{RewardedEnd::Earned,
                         {"UiButtonClicked", "LevelCompleteX2Clicked", "IsRewardedAdAvailable", "ShowRewarded",
                          "CurrencyChanged(100)", "LevelCleanupRequested"}}),
    [](const ::testing::TestParamInfo<DoubleRewardCase>& info) { return std::string(Name(info.param.end)); });

TEST_F(LevelCompleteFlowTest, WhileTheDoubleRewardAdShowsBothButtonsAreIgnored)
{
    AdGateway::ScopedBackend backend(ads);
    // With no answer set, the fake keeps the ad open until AnswerRewarded is called.
    ads.rewardedAnswer.reset();
    ShowCompletePanel(true);
    Press(*x2Button);
    ASSERT_TRUE(ads.HasPendingRewarded());
    journal.clear();
    Press(*claimButton);
    Press(*x2Button);
    // Even the click event is missing, so the presses are dropped before anything else happens.
    EXPECT_TRUE(journal.empty());

    ads.AnswerRewarded(false);
    // Clears what the refusal itself logged, so that the first entry is the click on the claim
    // button.
    journal.clear();
    Press(*claimButton);
    EXPECT_EQ(journal.front(), "UiButtonClicked");
    EXPECT_TRUE(Journaled("LevelCleanupRequested"));
    EXPECT_EQ(Coins(), Reward);
}

TEST_F(LevelCompleteFlowTest, AReplayPaysNothingAndItsX2ButtonClaimsWithTheInterstitialRequest)
{
    AdGateway::ScopedBackend backend(ads);
    ShowCompletePanel(false);
    EXPECT_EQ(Coins(), 0);
    // The label shows 50 although a replay pays nothing.
    EXPECT_EQ(completeLabels.reward->text, "50");
    // On a replay there is nothing to double: x2 asks for no rewarded ad and acts as a claim, with
    // the interstitial that goes with one.
    Press(*x2Button);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelCompleteX2Clicked", "LevelCleanupRequested", "CanShowInterstitial",
                                "ShowInterstitial", "log: Interstitial ad shown successfully."}));
    StepSeconds(Overlay);
    EXPECT_EQ(CurrentLevel(), 1);
    EXPECT_EQ(Coins(), 0);
}

TEST_F(LevelCompleteFlowTest, NoRewardShowsDoubleZeroAndPaysNothing)
{
    AdGateway::ScopedBackend backend(ads);
    for (int32_t reward : {0, -5}) {
        SCOPED_TRACE(reward);
        complete->rewardAmount = reward;
        ShowCompletePanel(true);
        EXPECT_EQ(completeLabels.reward->text, "00");
        Press(*x2Button); // an earned double reward of nothing
        EXPECT_TRUE(Journaled("LevelCleanupRequested"));
        // Lets the overlay finish, so that the pass with -5 starts from a running level and not
        // from a half-finished claim.
        StepSeconds(Overlay);
        EXPECT_EQ(Coins(), 0);
        // A payment of nothing must not raise the event either, not just leave the balance alone.
        EXPECT_FALSE(Journaled("CurrencyChanged(0)"));
    }
}

TEST_F(LevelCompleteFlowTest, WithoutAnOverlayTheNextLevelStartsAtOnceBeforeTheInterstitialRequest)
{
    // With an overlay LevelStarted comes after the ad request. Without one the next level starts
    // inside the press, so the order turns round.
    ui->loadingController = nullptr;
    ShowCompletePanel(true);
    Press(*claimButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelCompleteNextClicked", "LevelCleanupRequested", "LevelStarted",
                                NoInterstitial}));
    EXPECT_TRUE(Active(*fightPanel));
    EXPECT_FALSE(Active(*loadingPanel));
}

TEST_F(LevelCompleteFlowTest, WithoutTheLevelProgressionTheFightPanelStillComesBack)
{
    // No level can start, but the player must not be left without a screen: the fight panel
    // returns when the overlay ends.
    root->levelProgression = nullptr;
    ShowCompletePanel(true);
    Press(*claimButton);
    StepSeconds(Overlay);
    EXPECT_FALSE(Journaled("LevelStarted"));
    EXPECT_TRUE(Active(*fightPanel));
}

// Here the screen controller does not hide the panel, so its buttons stay pressable after a claim.
class ClaimOncePerShowingTest : public LevelCompleteFlowTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, or it would fill in these pointers again. Without the
        // loading controller the whole claim runs inside one Press, so no stepping is needed.
        LevelCompleteFlowTest::SetUp();
        ui->levelCompleteUI = nullptr;
        ui->loadingController = nullptr;
    }
    // Shows the panel directly instead of going through the win message. The journal is cleared
    // last, so the counts cover only the presses that follow.
    void ShowPanel(bool firstClear)
    {
        complete->Show(firstClear);
        complete->gameObject().SetActive(true);
        journal.clear();
    }
    int Count(const std::string& entry) const
    {
        return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
    }
};

TEST_F(ClaimOncePerShowingTest, TheClaimFlowRunsOncePerShowing)
{
    AdGateway::ScopedBackend backend(ads);
    // In the row {false, true} the x2 press earns the ad and claims, and the claim press after it
    // is ignored: one x2 click, no next click and 100 coins. On a replay the same presses pay
    // nothing.
    const struct {
        const char* name;
        bool firstClear;
        std::vector<bool> presses; // true: the claim button, false: the x2 button
        int nextClicks, x2Clicks;
        int32_t coins;
    } cases[] = {
        {"claim twice", true, {true, true}, 1, 0, Reward},
        {"claim after an earned double reward", true, {false, true}, 0, 1,
         2 * Reward},
        {"double reward twice", true, {false, false}, 0, 1, 2 * Reward},
        {"double reward after a claim", true, {true, false}, 1, 0, Reward},
        {"replay: x2 then claim", false, {false, true}, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The balance grows from row to row, so each row checks the difference. It is read before
        // the showing to take in everything that showing pays.
        const int32_t before = Coins();
        ShowPanel(c.firstClear);
        for (bool claim : c.presses) Press(claim ? *claimButton : *x2Button);
        EXPECT_EQ(Count("LevelCleanupRequested"), 1);
        // One click for two presses: the second is dropped before it counts as a click.
        EXPECT_EQ(Count("UiButtonClicked"), 1);
        EXPECT_EQ(Count("LevelCompleteNextClicked"), c.nextClicks);
        EXPECT_EQ(Count("LevelCompleteX2Clicked"), c.x2Clicks);
        EXPECT_EQ(Coins() - before, c.coins);
    }
}

TEST_F(ClaimOncePerShowingTest, ANewShowingArmsTheButtonsAgain)
{
    ShowPanel(true);
    Press(*claimButton);
    // Also clears the journal, so the list below is the second claim alone. It would be empty if
    // the buttons were still locked from the first.
    ShowPanel(false);
    Press(*claimButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "LevelCompleteNextClicked", "LevelCleanupRequested", "LevelStarted",
                                NoInterstitial}));
}

TEST_F(ClaimOncePerShowingTest, ANewShowingClearsAPendingDoubleReward)
{
    AdGateway::ScopedBackend backend(ads);
    ads.rewardedAnswer.reset();
    ShowPanel(true);
    Press(*x2Button);
    // Shown again while the ad is still unanswered. The wait for that answer would otherwise keep
    // both buttons locked in the new showing.
    ShowPanel(true);
    Press(*claimButton);
    EXPECT_EQ(journal.front(), "UiButtonClicked");
    EXPECT_EQ(Count("LevelCleanupRequested"), 1);
}

TEST_F(LevelCompleteFlowTest, ARewardedAnswerAfterThePanelIsGoneDoesNothing)
{
    AdGateway::ScopedBackend backend(ads);
    ads.rewardedAnswer.reset();
    ShowCompletePanel(true);
    Press(*x2Button);
    // The panel goes with its canvas, and the step runs before the answer arrives, so the callback
    // is left without a panel.
    world->Destroy(*world->FindObject("Canvas"));
    Step();
    journal.clear();
    ads.AnswerRewarded(true);
    EXPECT_TRUE(journal.empty());
    // An earned ad pays nothing once its panel is gone; only the first clear's 50 remain.
    EXPECT_EQ(Coins(), Reward);
}

} // namespace
} // namespace game::screens_test
