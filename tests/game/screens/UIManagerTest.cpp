// The gameplay screen before a result panel is left: fight and pause buttons, the win or lose
// message and the result panels it leads to.

#include "ScreensFixture.h"

namespace game::screens_test {
namespace {

using ScreenFlowTest = ScreensFixture;

TEST_F(ScreenFlowTest, FightButtonSoundsHidesItsPanelThenStartsTheFight)
{
    // The final state alone could not prove the order, since the panel is hidden either way once
    // the press is over. The probe samples the panel at the moment "FightStarted" is recorded, so
    // starting the fight before hiding the panel would leave this flag false and fail the test.
    bool panelHiddenAtFightStart = false;
    recorder->probe = [&](const std::string& entry) {
        if (entry == "FightStarted") panelHiddenAtFightStart = !Active(*fightPanel);
    };
    ASSERT_TRUE(Active(*fightButton));
    Press(*fightButton);

    EXPECT_EQ(journal, (Journal{"UiButtonClicked", "FightStarted"}));
    EXPECT_TRUE(panelHiddenAtFightStart);
    EXPECT_TRUE(root->IsFightActive());
    EXPECT_TRUE(runner->IsFightStarted());
    // Its panel is gone, so a second tap reaches nothing.
    Press(*fightButton);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(ScreenFlowTest, PauseButtonOnlySoundsWhileThereIsNoPausePanel)
{
    Press(*pauseButton);
    EXPECT_EQ(journal, (Journal{"UiButtonClicked"}));
    // An untouched time scale shows that the press did not pause the game, and the fight panel
    // below must stay up for the same reason.
    EXPECT_EQ(world->time().timeScale, 1.0f);
    EXPECT_TRUE(Active(*fightPanel));
}

TEST_F(ScreenFlowTest, TheMessageShowsForItsDurationThenTheMatchingPanel)
{
    // shownFor is the expected time and duration is what gets configured. They differ just where
    // the duration is zero or negative: -2.0 must behave as 1.5 and not end the message at once.
    const struct {
        const char* name;
        float duration;
        bool won;
        double shownFor; // seconds of game time
    } cases[] = {
        {"won, default", 1.5f, true, 1.5},
        {"won, zero counts as 1.5", 0.0f, true, 1.5},
        {"lost, negative counts as 1.5", -2.0f, false, 1.5},
        {"won, half a second", 0.5f, true, 0.5},
        {"lost, three seconds", 3.0f, false, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Start each case from a level in play with the fight panel up.
        complete->gameObject().SetActive(false);
        // Both result panels are closed by hand because the previous case ends with one of them
        // open, which would break the checks for hidden panels right after the trigger.
        failed->gameObject().SetActive(false);
        fightPanel->SetActive(true);
        ui->resultMessageDuration = c.duration;
        engine::GameObject& message = c.won ? *winMessage : *loseMessage;
        // The two panels have different types, so the cast to the shared base gives both branches
        // of the conditional one type to bind the reference to.
        engine::Component& panel = c.won ? static_cast<engine::Component&>(*complete) : *failed;
        engine::Component& other = c.won ? static_cast<engine::Component&>(*failed) : *complete;

        if (c.won)
            EventManager::TriggerLevelCompletionResolved(true);
        else
            EventManager::TriggerLevelFailed();
        EXPECT_FALSE(Active(*fightPanel));
        EXPECT_TRUE(Active(message));
        EXPECT_FALSE(Active(c.won ? *loseMessage : *winMessage));
        EXPECT_FALSE(Active(panel));
        EXPECT_FALSE(Active(other));

        // Stopping one frame short and then taking a single step pins the change to an exact
        // frame. With half a second configured, the message must still be up on the last frame
        // before 0.5 s and gone on the next.
        Step(FramesIn(c.shownFor) - 1);
        EXPECT_TRUE(Active(message));
        EXPECT_FALSE(Active(panel));
        Step();
        EXPECT_FALSE(Active(message));
        EXPECT_TRUE(Active(panel));
        EXPECT_FALSE(Active(other));
        EXPECT_FALSE(Active(*fightPanel));
    }
}

// The message runs for 1.5 s of scaled time. One second passes, five more at time scale 0 add
// nothing, and the last 0.5 s completes the 1.5. A timer on real time would have opened the panel
// during the stop.
TEST_F(ScreenFlowTest, TheMessageWaitsOnGameTime)
{
    EventManager::TriggerLevelCompletionResolved(true);
    StepSeconds(1.0);
    world->time().timeScale = 0;
    StepSeconds(5.0);
    EXPECT_TRUE(Active(*winMessage));
    EXPECT_FALSE(Active(*complete));
    world->time().timeScale = 1;
    StepSeconds(0.5);
    EXPECT_TRUE(Active(*complete));
}

// The win sequence would end at 1.5 s. The loss arrives at 1.0 s and starts its own 1.5 s, so at
// 2.0 s the first end has passed while the second message has 0.5 s left. If the old sequence were
// not stopped, the complete panel would open in between.
TEST_F(ScreenFlowTest, ANewResultReplacesTheRunningSequence)
{
    EventManager::TriggerLevelCompletionResolved(true);
    StepSeconds(1.0);
    EventManager::TriggerLevelFailed();
    EXPECT_FALSE(Active(*winMessage));
    EXPECT_TRUE(Active(*loseMessage));
    StepSeconds(1.0); // past the first sequence's end: it must not show its panel
    EXPECT_FALSE(Active(*complete));
    EXPECT_TRUE(Active(*loseMessage));
    StepSeconds(0.5);
    EXPECT_FALSE(Active(*loseMessage));
    EXPECT_TRUE(Active(*failed));
    EXPECT_FALSE(Active(*complete));
}

TEST_F(ScreenFlowTest, ResultPanelsShowTheStageTheLevelAndLitStars)
{
    // The third level of the stage is being played.
    progression->SkipCurrentLevelAndStartNext();
    // Two skips from the first level lead to index 2, which the panels show as 3 because they
    // count from one.
    progression->SkipCurrentLevelAndStartNext();
    ShowCompletePanel(false);
    EXPECT_EQ(completeLabels.stageName->text, "Frozen Ridge");
    EXPECT_EQ(completeLabels.level->text, "3");
    EXPECT_EQ(completeLabels.reward->text, "50");
    EXPECT_EQ(completeLabels.progress->FillAmount(), 1.0f);
    for (const engine::Image* star : completeLabels.stars) EXPECT_TRUE(star->IsEnabled());

    ShowFailedPanel();
    EXPECT_EQ(failedLabels.stageName->text, "Frozen Ridge");
    EXPECT_EQ(failedLabels.level->text, "3");
    // The lost panel writes a fixed "00" and an empty bar, yet its stars are lit just as on the
    // complete panel.
    EXPECT_EQ(failedLabels.reward->text, "00");
    EXPECT_EQ(failedLabels.progress->FillAmount(), 0.0f);
    for (const engine::Image* star : failedLabels.stars) EXPECT_TRUE(star->IsEnabled());
}

// Stage name, level and progress come from the root's global data, so without it they keep the
// texts and the half-filled bar they had before. Reward and stars do not depend on it and are
// still set.
TEST_F(ScreenFlowTest, WithoutTheRootsGlobalDataTheStageInfoIsLeftAlone)
{
    root->globalDataManager = nullptr;
    ShowCompletePanel(false);
    ShowFailedPanel();
    for (const PanelLabels* labels : {&completeLabels, &failedLabels}) {
        EXPECT_EQ(labels->stageName->text, "old stage");
        EXPECT_EQ(labels->level->text, "old level");
        EXPECT_EQ(labels->progress->FillAmount(), 0.5f);
        for (const engine::Image* star : labels->stars) EXPECT_TRUE(star->IsEnabled());
    }
    EXPECT_EQ(completeLabels.reward->text, "50");
    EXPECT_EQ(failedLabels.reward->text, "00");
}

TEST_F(ScreenFlowTest, ADisabledScreenControllerIgnoresResults)
{
    // Disabling comes before the trigger, and the two seconds that follow are longer than the 1.5
    // s message, so neither the start nor the end of a sequence could go unnoticed.
    ui->SetEnabled(false);
    EventManager::TriggerLevelCompletionResolved(true);
    StepSeconds(2.0);
    EXPECT_FALSE(Active(*winMessage));
    EXPECT_FALSE(Active(*complete));
    EXPECT_EQ(Coins(), 0);
    // Its buttons are unbound too.
    Press(*fightButton);
    EXPECT_TRUE(journal.empty());
}

} // namespace
} // namespace game::screens_test
