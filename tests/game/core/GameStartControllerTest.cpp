/*
 * Checks when GameStartController sets the two animator triggers of the intro: one after a run
 * measured in game time, the other when a fight starts. Tests build an intro object, step
 * quarter-second frames and read the triggers back from the animator. The state machine has no
 * transitions, so a trigger that was set stays visible.
 */
#include "game/core/GameStartController.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "game/core/EventManager.h"
#include "support/WorldFixture.h"

#include <gtest/gtest.h>

namespace game {
namespace {

// Frames of a quarter second keep the game clock exact.
constexpr double Frame = 0.25;

class GameStartControllerTest : public testing_support::WorldFixture {
protected:
    void TearDown() override
    {
        WorldFixture::TearDown();
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u);
    }

    // An intro object whose animation only holds the two triggers, so nothing consumes them.
    GameStartController& Intro(float runDuration = 1.5f)
    {
        GameStartController* intro = nullptr;
        // The setup callback fills in the fields before the object comes alive, so the controller
        // already has its animator and duration when it first looks.
        world->CreateObject("Intro", nullptr, [&](engine::GameObject& o) {
            engine::Animator& a = o.AddComponent<engine::Animator>();
            a.SetRuntimeAnimatorController(engine::AnimatorController::Builder("Intro")
                                               .Trigger("IntroRunDone")
                                               .Trigger("IntroDone")
                                               .State("Run", {"intro_run", 1.0f, true})
                                               .Build());
            animator = &a;
            intro = &o.AddComponent<GameStartController>();
            intro->runDuration = runDuration;
            intro->animator = &a;
        });
        return *intro;
    }

    // By the state machine's own trigger names, so a controller that hashed a wrong name is caught.
    bool RunDone() const { return animator->IsTriggerSet("IntroRunDone"); }
    bool IntroDone() const { return animator->IsTriggerSet("IntroDone"); }

    // Plain pointer to the animator of the latest Intro call. It must not be read once that
    // component is destroyed.
    engine::Animator* animator = nullptr;
};

TEST_F(GameStartControllerTest, DefaultDurations)
{
    const GameStartController& defaults = world->CreateObject("Intro").AddComponent<GameStartController>();
    // Exact comparison works here because 1.5 and 1.0 have exact binary forms.
    EXPECT_EQ(defaults.runDuration, 1.5f);
    EXPECT_EQ(defaults.idleDuration, 1.0f);
}

TEST_F(GameStartControllerTest, TheRunEndsAfterRunDurationOfGameTimeFromTheFirstFrame)
{
    struct Case {
        float runDuration;
        int framesBeforeSet; // the intro starts on frame 1
    };
    for (const Case c : {Case{1.5f, 6}, Case{0.5f, 2}}) {
        SCOPED_TRACE(c.runDuration);
        GameStartController& intro = Intro(c.runDuration);
        // Time counts from frame 1. For 1.5 s, six frames give 5 x 0.25 = 1.25 s, which is too
        // early, and the seventh reaches 1.5 s. For 0.5 s the trigger comes on frame 3.
        Step(c.framesBeforeSet, Frame);
        EXPECT_FALSE(RunDone());
        Step(1, Frame);
        EXPECT_TRUE(RunDone());
        EXPECT_FALSE(IntroDone());
        world->Destroy(intro.gameObject());
        Step(1, Frame);
    }
}

TEST_F(GameStartControllerTest, AnEarlyFightSetsIntroDoneFirstAndTheRunStillEnds)
{
    Intro();
    Step(2, Frame);
    EventManager::TriggerFightStarted();
    EXPECT_TRUE(IntroDone());
    EXPECT_FALSE(RunDone());
    // Two frames before the fight and four after make six, the same last frame without the trigger
    // as in an undisturbed run. The fight neither shortens nor restarts the wait.
    Step(4, Frame);
    EXPECT_FALSE(RunDone());
    Step(1, Frame);
    EXPECT_TRUE(RunDone());
}

TEST_F(GameStartControllerTest, TheRunWaitsWhileGameTimeIsFrozen)
{
    Intro();
    Step(1, Frame);
    world->time().timeScale = 0;
    // Forty frozen frames would be 10 s at normal speed, far beyond the 1.5 s run, yet they add
    // nothing.
    Step(40, Frame);
    EXPECT_FALSE(RunDone());
    world->time().timeScale = 1;
    // The wait began on frame 1 and needs six live frames. Five give 1.25 s, and the sixth
    // completes the run.
    Step(5, Frame);
    EXPECT_FALSE(RunDone());
    Step(1, Frame);
    EXPECT_TRUE(RunDone());
}

TEST_F(GameStartControllerTest, WithoutAnAnimatorTheIntroDoesNothing)
{
    GameStartController& intro = world->CreateObject("Intro").AddComponent<GameStartController>();
    Step(1, Frame);
    // No routine is started at all, so nothing is left waiting for an animator that might come
    // later.
    EXPECT_EQ(world->Routines().Count(), 0u);
    EventManager::TriggerFightStarted();
    Step(10, Frame);
    EXPECT_TRUE(logLines.empty());
    EXPECT_FALSE(intro.animator);
}

TEST_F(GameStartControllerTest, AnAnimatorDestroyedDuringTheRunIsLeftAlone)
{
    Intro();
    Step(2, Frame);
    // Only the component is destroyed, so the controller lives on. Its run then passes 1.5 s and
    // it still receives the fight event, both without an animator to set.
    world->Destroy(*animator);
    Step(10, Frame);
    EventManager::TriggerFightStarted();
    EXPECT_TRUE(logLines.empty());
}

} // namespace
} // namespace game
