/*
 * Checks how long the loading overlay lasts, what its panel and fill show meanwhile, and when its
 * callback comes. The fixture builds a controller with a child panel that holds the fill image;
 * the tests call PlayLoadingThen and step the world in frames of fixed length, so times can be
 * checked as frame counts. The end of a play has a fixed order: the panel is hidden, the callback
 * runs, and a controller that was activated just for the play is switched off again.
 */
#include "game/screens/LoadingController.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

constexpr double Frame = 1.0 / 64.0; // sums exactly, so a duration ends on a known frame

class LoadingControllerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        world->CreateObject("Loading", nullptr, [&](engine::GameObject& o) {
            controller = &o.AddComponent<LoadingController>();
            // The panel hangs under the controller's own object, so it can't be seen while that
            // object is inactive.
            panel = &world->CreateObject("Panel", &o.transform());
            fill = &world->CreateObject("Fill", &panel->transform()).AddComponent<engine::Image>();
            controller->loadingPanel = panel;
            controller->loadingFill = fill;
            panel->SetActive(false);
        });
        Step(); // a frame has passed, as it has whenever a button asks for the overlay
    }

    // Hides the base fixture's Step, so that the tests here advance by exactly Frame each time.
    void Step(int frames = 1) { world->StepFrames(frames, Frame); }

    // Plays and counts the frames until the callback; -1 when it never came.
    int FramesUntilDone(int limit = 1000)
    {
        int calls = 0;
        controller->PlayLoadingThen([&calls] { ++calls; });
        for (int frames = 1; frames <= limit; ++frames) {
            Step();
            if (calls > 0) {
                EXPECT_EQ(calls, 1);
                return frames;
            }
        }
        return -1;
    }

    LoadingController* controller = nullptr;
    engine::GameObject* panel = nullptr;
    engine::Image* fill = nullptr;
};

TEST_F(LoadingControllerTest, TheOverlayLastsItsDurationOfGameTimeAndAtLeastATenthOfASecond)
{
    // The first frame that reaches the duration ends the play: 0.5 s takes 32 frames, and 0.1 s is
    // 6.4 frames, so 7. Durations of 0.05, 0 and -1 are raised to 0.1 and also take 7.
    const struct {
        float loadDuration;
        double lasts; // seconds, to the first frame that reaches it
    } cases[] = {
        {1.0f, 1.0}, {0.5f, 0.5}, {2.0f, 2.0}, {0.1f, 0.1}, {0.05f, 0.1}, {0.0f, 0.1}, {-1.0f, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loadDuration);
        controller->loadDuration = c.loadDuration;
        EXPECT_EQ(FramesUntilDone(), static_cast<int>(std::ceil(c.lasts / Frame)));
        EXPECT_FALSE(panel->ActiveSelf());
        EXPECT_EQ(fill->FillAmount(), 1.0f);
    }
}

TEST_F(LoadingControllerTest, ThePanelShowsFromTheStartAndTheFillFollowsTheElapsedTime)
{
    bool done = false;
    controller->PlayLoadingThen([&] { done = true; });
    EXPECT_TRUE(panel->ActiveSelf());
    // The first step counts the frame it was asked in.
    EXPECT_FLOAT_EQ(fill->FillAmount(), 1.0f / 64.0f);
    // One frame was counted at the call, so 31 more make 32 of 64, or half.
    Step(31);
    EXPECT_FLOAT_EQ(fill->FillAmount(), 0.5f);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FALSE(done);
    // This brings the total to 64 steps. The fill is already full one step earlier, but the
    // callback comes on the 64th.
    Step(33);
    EXPECT_TRUE(done);
}

TEST_F(LoadingControllerTest, ThePausedGameHoldsTheOverlay)
{
    bool done = false;
    controller->PlayLoadingThen([&] { done = true; });
    Step(31);
    // With a time scale of 0 the frames still run but add no game time. After it is restored, the
    // same 33 steps as in an unpaused play are enough, so none of the 500 counted.
    world->time().timeScale = 0;
    Step(500);
    EXPECT_FALSE(done);
    EXPECT_FLOAT_EQ(fill->FillAmount(), 0.5f);
    world->time().timeScale = 1;
    Step(33);
    EXPECT_TRUE(done);
}

TEST_F(LoadingControllerTest, ASecondPlayDropsTheFirstCallbackAndStartsOver)
{
    std::vector<std::string> calls;
    controller->PlayLoadingThen([&] { calls.push_back("first"); });
    Step(40);
    controller->PlayLoadingThen([&] { calls.push_back("second"); });
    EXPECT_FLOAT_EQ(fill->FillAmount(), 1.0f / 64.0f);
    // The first play would have ended 24 steps into this stretch, so an empty list shows that it
    // was dropped. The second still needs its full 64 steps, not 63.
    Step(63);
    EXPECT_TRUE(calls.empty());
    Step();
    // The extra frames would expose a late first callback or a repeated second one.
    Step(100);
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

TEST_F(LoadingControllerTest, TheOverlayStaysUpWhenTheCallerOrTheControllerAsks)
{
    // Either wish is enough to keep the panel up; it is hidden only when keepVisible is false and
    // hideOnComplete is true.
    const struct {
        bool keepVisible, hideOnComplete, shownAfter;
    } cases[] = {
        {false, true, false},
        {true, true, true},
        {false, false, true},
        {true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "keepVisible " << c.keepVisible << ", hideOnComplete " << c.hideOnComplete);
        // The case before may have left the panel showing.
        panel->SetActive(false);
        controller->hideOnComplete = c.hideOnComplete;
        bool panelAtCallback = false;
        controller->PlayLoadingThen([&] { panelAtCallback = panel->ActiveSelf(); }, c.keepVisible);
        Step(64);
        EXPECT_EQ(panel->ActiveSelf(), c.shownAfter);
        EXPECT_EQ(panelAtCallback, c.shownAfter) << "the panel is hidden before the callback";
    }
}

TEST_F(LoadingControllerTest, AnInactiveControllerIsActivatedForThePlayAndDeactivatedAfterTheCallback)
{
    for (bool keepVisible : {false, true}) {
        SCOPED_TRACE(keepVisible);
        controller->gameObject().SetActive(false);
        bool activeAtCallback = false;
        controller->PlayLoadingThen([&] { activeAtCallback = controller->gameObject().ActiveSelf(); }, keepVisible);
        EXPECT_TRUE(controller->gameObject().ActiveSelf());
        // The panel needs both its own flag and its parent's, so activating the panel alone would
        // show nothing.
        EXPECT_TRUE(panel->ActiveInHierarchy());
        Step(64);
        EXPECT_TRUE(activeAtCallback);
        EXPECT_FALSE(controller->gameObject().ActiveSelf());
        // The controller's object goes inactive either way. With keepVisible the panel keeps its
        // own flag on, although its inactive parent now hides it.
        EXPECT_EQ(panel->ActiveSelf(), keepVisible);
    }
    // An active controller stays active.
    controller->gameObject().SetActive(true);
    EXPECT_EQ(FramesUntilDone(), 64);
    EXPECT_TRUE(controller->gameObject().ActiveSelf());
}

TEST_F(LoadingControllerTest, PlayOnStartPlaysOnceWithoutACallbackBeforeTheFirstFrame)
{
    LoadingController* onStart = nullptr;
    engine::GameObject* startPanel = nullptr;
    // The fields are set inside the builder, before the controller starts and reads playOnStart.
    world->CreateObject("Intro", nullptr, [&](engine::GameObject& o) {
        onStart = &o.AddComponent<LoadingController>();
        startPanel = &world->CreateObject("IntroPanel", &o.transform());
        startPanel->SetActive(false);
        onStart->loadingPanel = startPanel;
        onStart->playOnStart = true;
        onStart->loadDuration = 0.5f;
    });
    EXPECT_FALSE(startPanel->ActiveSelf());
    Step();
    EXPECT_TRUE(startPanel->ActiveSelf());
    // Started during a frame, so its end is checked to within a frame (see the screen tests).
    Step(30);
    EXPECT_TRUE(startPanel->ActiveSelf());
    Step(2);
    EXPECT_FALSE(startPanel->ActiveSelf());
}

TEST_F(LoadingControllerTest, WithoutPanelOrFillTheOverlayStillEndsOnTime)
{
    // The panel and the fill are only for show; the timing must not depend on them.
    controller->loadingPanel = nullptr;
    controller->loadingFill = nullptr;
    EXPECT_EQ(FramesUntilDone(), 64);
    controller->PlayLoadingThen(nullptr);
    Step(100); // no callback is fine
}

} // namespace
} // namespace game
