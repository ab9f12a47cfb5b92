/*
 * Feeds touch, mouse and key events into the input system and checks the state that each world
 * step leaves behind. Injected events wait in a queue until the next Step(). When a finger or key
 * has already changed phase in a step, its next change waits for the following step and holds back
 * the events behind it. The later tests put a layer over the game: a press that begins under the
 * layer stays the layer's until it lifts, and one the game held when the layer came up is canceled
 * for the game and reaches neither.
 */
#include "support/WorldFixture.h"

#include "engine/input/Input.h"

#include <optional>
#include <vector>

using namespace engine;

namespace {

// What a component sees of finger 1 in its Update.
class TouchProbe : public Component {
public:
    // One entry per Update, empty when finger 1 had no touch at that moment, so the index tells
    // which step the probe saw it in.
    std::vector<std::optional<Touch>> seen;

protected:
    // Reading inside Update, not after Step(), shows that queued events are applied before
    // components update within the same step.
    void Update() override { seen.push_back(world().System<Input>().FindTouch(1)); }
};

class InputTest : public testing_support::WorldFixture {
protected:
    Input& input() { return world->System<Input>(); }
    // Returns a snapshot by value: a Touch kept across a Step() goes stale, so the tests call this
    // again after each step.
    std::optional<Touch> Finger(int id) { return input().FindTouch(id); }
};

// The rows are consecutive steps of one touch, so each depends on the position and phase left by
// the row before and they can't be reordered.
TEST_F(InputTest, TouchGoesThroughItsPhasesFrameByFrame)
{
    struct Frame {
        std::optional<TouchPhase> inject; // event queued before the step
        Vector2 at;
        std::optional<TouchPhase> expected; // phase after the step; none: the touch is gone
        Vector2 delta;
    };
    // Deltas run from the position of the previous step: {100, 200} to {130, 190} gives {30, -10}.
    // An end carries its own movement too, so lifting at {140, 190} gives {10, 0}. The ended touch
    // stays readable for that one step and is gone in the last row.
    const Frame frames[] = {
        {TouchPhase::Began, {100, 200}, TouchPhase::Began, {0, 0}},
        {std::nullopt, {}, TouchPhase::Stationary, {0, 0}},
        {TouchPhase::Moved, {130, 190}, TouchPhase::Moved, {30, -10}},
        {TouchPhase::Moved, {130, 190}, TouchPhase::Stationary, {0, 0}}, // a move to the same place is no move
        {std::nullopt, {}, TouchPhase::Stationary, {0, 0}},
        {TouchPhase::Ended, {140, 190}, TouchPhase::Ended, {10, 0}},
        {std::nullopt, {}, std::nullopt, {}},
    };
    int i = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE("frame " + std::to_string(i++));
        // A row without an event still steps, which is how a resting finger becomes Stationary;
        // its `at` is not used.
        if (f.inject) input().InjectTouch(1, *f.inject, f.at);
        Step();
        const auto touch = Finger(1);
        // Has to stop the test on a mismatch, because `expected` is dereferenced below once the
        // touch is known to exist.
        ASSERT_EQ(touch.has_value(), f.expected.has_value());
        if (!touch) continue;
        EXPECT_EQ(touch->phase, *f.expected);
        EXPECT_EQ(touch->deltaPosition, f.delta);
        // The start position is fixed by the Began event and stays the same through moves and the
        // lift.
        EXPECT_EQ(touch->startPosition, (Vector2{100, 200}));
    }
    EXPECT_EQ(input().TouchCount(), 0);
}

TEST_F(InputTest, InjectedTouchIsSeenInTheUpdateOfTheNextStep)
{
    auto& probe = world->CreateObject("probe").AddComponent<TouchProbe>();
    // This step already runs one Update, which records the empty entry checked as seen[0] below.
    Step(); // probe starts
    input().InjectTouch(1, TouchPhase::Began, {5, 5});
    EXPECT_FALSE(Finger(1)) << "injection waits for the next input step";
    Step();
    // Two steps, two updates: index 1 belongs to the step that took the event from the queue.
    ASSERT_EQ(probe.seen.size(), 2u);
    EXPECT_FALSE(probe.seen[0]);
    ASSERT_TRUE(probe.seen[1]);
    EXPECT_EQ(probe.seen[1]->phase, TouchPhase::Began);
}

TEST_F(InputTest, PhaseChangesQueuedTogetherAreSpreadOverFrames)
{
    // A whole tap queued at once: the finger goes down on one frame and lifts on the next, where the
    // move before the lift gives the end its position and delta. Events behind a waiting one wait too.
    input().InjectTouch(1, TouchPhase::Began, {10, 10});
    input().InjectTouch(1, TouchPhase::Moved, {12, 10});
    input().InjectTouch(1, TouchPhase::Ended, {12, 10});
    // Finger 2 has no change of its own to wait for, but it is queued behind finger 1's waiting
    // events and so goes down one step late.
    input().InjectTouch(2, TouchPhase::Began, {50, 50});
    Step();
    ASSERT_TRUE(Finger(1));
    EXPECT_EQ(Finger(1)->phase, TouchPhase::Began);
    EXPECT_EQ(Finger(1)->position, (Vector2{10, 10}));
    EXPECT_FALSE(Finger(2));
    Step();
    ASSERT_TRUE(Finger(1));
    EXPECT_EQ(Finger(1)->phase, TouchPhase::Ended);
    // The step runs from {10, 10} to {12, 10}; the end at the same place adds nothing, so the
    // delta is {2, 0}.
    EXPECT_EQ(Finger(1)->deltaPosition, (Vector2{2, 0}));
    EXPECT_TRUE(Finger(2));
    Step();
    EXPECT_FALSE(Finger(1));
}

// Moves don't wait for each other as phase changes do. Both are taken in one step, and the delta
// runs from the last step's {0, 0} to the final {25, 5}: 10 + 15 across and 0 + 5 down.
TEST_F(InputTest, SeveralMovesInOneFrameAddUpToOneDelta)
{
    input().InjectTouch(2, TouchPhase::Began, {0, 0});
    Step();
    input().InjectTouch(2, TouchPhase::Moved, {10, 0});
    input().InjectTouch(2, TouchPhase::Moved, {25, 5});
    Step();
    EXPECT_EQ(Finger(2)->phase, TouchPhase::Moved);
    EXPECT_EQ(Finger(2)->deltaPosition, (Vector2{25, 5}));
}

TEST_F(InputTest, FingerNoticesAreRaisedOnceForDownAndUp)
{
    // 'd' marks a finger going down and 'u' one going up, in the order the listeners were called.
    std::vector<std::pair<char, int>> notices;
    input().OnFingerDown.AddListener([&](const Touch& t) { notices.push_back({'d', t.fingerId}); });
    input().OnFingerUp.AddListener([&](const Touch& t) { notices.push_back({'u', t.fingerId}); });
    input().InjectTouch(3, TouchPhase::Began, {0, 0});
    input().InjectTouch(4, TouchPhase::Began, {50, 0});
    // The extra steps hold the fingers still, which would show a notice raised again for a touch
    // that is merely down.
    Step(3);
    input().InjectTouch(3, TouchPhase::Ended, {0, 0});
    // A canceled touch raises the same up notice as one that ended, so listeners can rely on one
    // up for each down here.
    input().InjectTouch(4, TouchPhase::Canceled, {50, 0});
    Step(3);
    EXPECT_EQ(notices, (std::vector<std::pair<char, int>>{{'d', 3}, {'d', 4}, {'u', 3}, {'u', 4}}));
}

// The higher id goes down first, so a list sorted by finger id would fail.
TEST_F(InputTest, TouchesAreListedInTheOrderTheFingersWentDown)
{
    input().InjectTouch(7, TouchPhase::Began, {0, 0});
    Step();
    input().InjectTouch(2, TouchPhase::Began, {0, 0});
    Step();
    ASSERT_EQ(input().TouchCount(), 2);
    EXPECT_EQ(input().GetTouch(0).fingerId, 7);
    EXPECT_EQ(input().GetTouch(1).fingerId, 2);
}

TEST_F(InputTest, WithMultiTouchOffASecondFingerIsIgnoredUntilItLifts)
{
    input().SetMultiTouchEnabled(false);
    input().InjectTouch(1, TouchPhase::Began, {0, 0});
    input().InjectTouch(2, TouchPhase::Began, {9, 9});
    Step(2);
    // The ignored finger's later events must be swallowed as well. They differ from events of a
    // finger that never went down, which are logged as a warning.
    input().InjectTouch(2, TouchPhase::Moved, {20, 20});
    input().InjectTouch(2, TouchPhase::Ended, {20, 20});
    Step(3);
    EXPECT_EQ(input().TouchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).fingerId, 1);
    EXPECT_FALSE(Logged("finger 2", LogLevel::Warning)) << "an ignored finger is not misuse";
}

// A move can't start a touch: without a Began before it the event is dropped and leaves only the
// warning.
TEST_F(InputTest, EventsOfAFingerThatIsNotDownAreIgnoredWithAWarning)
{
    input().InjectTouch(5, TouchPhase::Moved, {1, 1});
    Step();
    EXPECT_EQ(input().TouchCount(), 0);
    EXPECT_TRUE(Logged("finger 5 is not down", LogLevel::Warning));
}

// The second argument of InjectMouse is the button's state, not a change. The touch phases come
// from comparing it with the state before: pressed gives Began, still pressed at a new place
// Moved, released Ended.
TEST_F(InputTest, MouseIsFingerZeroWhileTouchSimulationIsOn)
{
    EXPECT_TRUE(input().IsTouchSimulationEnabled());
    input().InjectMouse({300, 400}, true);
    Step();
    ASSERT_TRUE(Finger(0));
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Began);
    EXPECT_TRUE(Finger(0)->simulated);
    input().InjectMouse({320, 400}, true);
    Step();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Moved);
    EXPECT_EQ(Finger(0)->deltaPosition, (Vector2{20, 0}));
    input().InjectMouse({320, 400}, false);
    Step();
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Ended);
    Step();
    EXPECT_FALSE(Finger(0));
    input().InjectMouse({100, 100}, false);
    Step();
    EXPECT_FALSE(Finger(0)) << "a mouse moving without its button is no touch";
}

TEST_F(InputTest, MouseMakesNoTouchWithSimulationOffAndSwitchingOffCancelsTheHeldOne)
{
    input().InjectMouse({10, 10}, true);
    Step();
    ASSERT_TRUE(Finger(0));
    // The held touch isn't removed at once. It shows as Canceled for the next step, so code
    // following it gets an ending.
    input().SetTouchSimulation(false);
    Step();
    ASSERT_TRUE(Finger(0));
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Canceled);
    Step();
    EXPECT_FALSE(Finger(0));
    // A release and a new press, with two steps to take them in. The button still reads as held
    // afterwards, so only the touch made from the mouse is switched off, not the mouse itself.
    input().InjectMouse({10, 10}, false);
    input().InjectMouse({10, 10}, true);
    Step(2);
    EXPECT_FALSE(Finger(0));
    EXPECT_TRUE(input().GetMouseButton());
}

TEST_F(InputTest, MouseButtonDownAndUpLastOneFrame)
{
    // No mouse is reported until the first mouse event has been taken in by a step.
    EXPECT_FALSE(input().MousePresent());
    input().InjectMouse({50, 60}, true);
    Step();
    EXPECT_TRUE(input().MousePresent());
    EXPECT_TRUE(input().GetMouseButtonDown());
    EXPECT_TRUE(input().GetMouseButton());
    EXPECT_EQ(input().MousePosition(), (Vector2{50, 60}));
    EXPECT_EQ(input().MouseDelta(), (Vector2{0, 0})) << "the first position gives no delta";
    Step();
    EXPECT_FALSE(input().GetMouseButtonDown());
    EXPECT_TRUE(input().GetMouseButton());
    // Moving and releasing in one event gives both results in the same step: the button goes up
    // and the delta is 70 - 50 = 20.
    input().InjectMouse({70, 60}, false);
    Step();
    EXPECT_TRUE(input().GetMouseButtonUp());
    EXPECT_FALSE(input().GetMouseButton());
    EXPECT_EQ(input().MouseDelta(), (Vector2{20, 0}));
    // A step without mouse events clears the delta as well as the up flag.
    Step();
    EXPECT_FALSE(input().GetMouseButtonUp());
    EXPECT_EQ(input().MouseDelta(), (Vector2{0, 0}));
}

// GetKeyDown and GetKeyUp report changes and last one step; GetKey reports the held state. A
// repeated key down while held must not count as a new press.
TEST_F(InputTest, KeyDownOnlyOnItsFrameWhileHeldLastsUntilUp)
{
    input().InjectKeyDown(Key::F1);
    Step();
    EXPECT_TRUE(input().GetKeyDown(Key::F1));
    EXPECT_TRUE(input().GetKey(Key::F1));
    EXPECT_FALSE(input().GetKeyDown(Key::F2));
    input().InjectKeyDown(Key::F1); // a repeat while held
    Step();
    EXPECT_FALSE(input().GetKeyDown(Key::F1));
    EXPECT_TRUE(input().GetKey(Key::F1));
    input().InjectKeyUp(Key::F1);
    Step();
    EXPECT_TRUE(input().GetKeyUp(Key::F1));
    EXPECT_FALSE(input().GetKey(Key::F1));
    Step();
    EXPECT_FALSE(input().GetKeyUp(Key::F1));
}

// The first step takes only Space down, since its release is a second change of the same key.
// Escape waits behind that release. The second step takes both, as they concern different keys.
TEST_F(InputTest, KeyPressedAndReleasedBeforeOneStepIsStillDownForAFrame)
{
    input().InjectKeyDown(Key::Space);
    input().InjectKeyUp(Key::Space);
    input().InjectKeyDown(Key::Escape);
    Step();
    EXPECT_TRUE(input().GetKeyDown(Key::Space));
    EXPECT_FALSE(input().GetKeyDown(Key::Escape)) << "events behind a waiting one keep their order";
    Step();
    EXPECT_TRUE(input().GetKeyUp(Key::Space));
    EXPECT_TRUE(input().GetKeyDown(Key::Escape));
}

// One cancel event ends all three kinds of input: touches become Canceled, while the button and
// the key report an ordinary release. Finger 0 is the touch simulated from the mouse.
TEST_F(InputTest, CancelAllEndsTouchesButtonAndKeys)
{
    input().InjectTouch(1, TouchPhase::Began, {0, 0});
    input().InjectMouse({5, 5}, true);
    input().InjectKeyDown(Key::A);
    Step();
    input().InjectCancelAll();
    Step();
    EXPECT_EQ(Finger(1)->phase, TouchPhase::Canceled);
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Canceled);
    EXPECT_TRUE(input().GetMouseButtonUp());
    EXPECT_TRUE(input().GetKeyUp(Key::A));
    EXPECT_FALSE(input().GetKey(Key::A));
    Step();
    EXPECT_EQ(input().TouchCount(), 0);
}

TEST_F(InputTest, ScreenSizeRejectsEmptySizes)
{
    EXPECT_EQ(input().ScreenSize(), (Vector2{1080, 1920}));
    input().SetScreenSize({720, 1280});
    // One empty side rejects the whole size, so the earlier 720 by 1280 stays in force.
    input().SetScreenSize({0, 1280});
    EXPECT_EQ(input().ScreenSize(), (Vector2{720, 1280}));
    EXPECT_TRUE(Logged("SetScreenSize", LogLevel::Warning));
}

// ---- a layer over the game ----

class InputCoverTest : public InputTest {
protected:
    // The layer's touch of `fingerId`, or none.
    std::optional<Touch> LayerFinger(int fingerId)
    {
        // The layer's touches are in a list of their own, separate from what FindTouch gives the
        // game, so the tests look in both to see who owns a press.
        for (int i = 0; i < input().LayerTouchCount(); ++i)
            if (input().GetLayerTouch(i).fingerId == fingerId) return input().GetLayerTouch(i);
        return std::nullopt;
    }
    // Switches the cover and steps once, so events injected afterwards meet the new state, and the
    // cancels caused by the switch can be read right after the call.
    void Cover(bool covered)
    {
        input().SetGameCovered(covered);
        Step();
    }
};

// Ownership is settled when a press begins, not by whether the layer is up now. The finger id is
// reused at the end to show that the lift frees it for the game.
TEST_F(InputCoverTest, ATouchBegunUnderTheLayerIsTheLayersUntilItLiftsEvenAfterTheLayerGoes)
{
    std::vector<int> downs;
    input().OnFingerDown.AddListener([&downs](const Touch& t) { downs.push_back(t.fingerId); });
    Cover(true);
    EXPECT_TRUE(input().IsGameCovered());

    input().InjectTouch(1, TouchPhase::Began, {100, 100});
    Step();
    EXPECT_FALSE(Finger(1)) << "the game sees nothing of it";
    ASSERT_TRUE(LayerFinger(1));
    EXPECT_EQ(LayerFinger(1)->phase, TouchPhase::Began);

    Cover(false);
    input().InjectTouch(1, TouchPhase::Moved, {300, 100});
    Step();
    EXPECT_FALSE(Finger(1)) << "the layer went, but the press is still its own";
    ASSERT_TRUE(LayerFinger(1));
    EXPECT_EQ(LayerFinger(1)->phase, TouchPhase::Moved);
    input().InjectTouch(1, TouchPhase::Ended, {300, 100});
    // The first step shows the end to the layer and the second drops the touch.
    Step(2);
    EXPECT_EQ(input().LayerTouchCount(), 0);

    input().InjectTouch(1, TouchPhase::Began, {50, 50});
    Step();
    EXPECT_TRUE(Finger(1)) << "a new press with the layer gone is the game's again";
    // Both presses used finger 1, so a single entry proves that the layer's press raised no notice
    // for the game.
    EXPECT_EQ(downs, std::vector<int>{1});
}

TEST_F(InputCoverTest, APressHeldWhenTheLayerComesUpIsCanceledForTheGameAndSeenByNobody)
{
    std::vector<TouchPhase> ups;
    input().OnFingerUp.AddListener([&ups](const Touch& t) { ups.push_back(t.phase); });
    input().InjectTouch(1, TouchPhase::Began, {100, 100});
    Step();
    // The game's press ends in the very step that brings the layer up, with one up notice that
    // carries Canceled.
    Cover(true);
    ASSERT_TRUE(Finger(1));
    EXPECT_EQ(Finger(1)->phase, TouchPhase::Canceled);
    EXPECT_EQ(ups, std::vector<TouchPhase>{TouchPhase::Canceled});

    // The finger is physically still down, so its events keep coming, but they must neither revive
    // the game's touch nor start one for the layer.
    input().InjectTouch(1, TouchPhase::Moved, {200, 100});
    Step(2);
    EXPECT_FALSE(Finger(1));
    EXPECT_FALSE(LayerFinger(1)) << "the layer never saw it begin";
    input().InjectTouch(1, TouchPhase::Ended, {200, 100});
    Step(2);
    EXPECT_FALSE(Logged("is not down", engine::LogLevel::Warning)) << "the rest of the press is dropped quietly";
    // The real lift must not raise a second up notice after the cancel.
    EXPECT_EQ(ups.size(), 1u);
}

TEST_F(InputCoverTest, TheMouseUnderTheLayerIsTheLayersTouchWhateverTheSimulationSays)
{
    // The switch governs only the game's simulated finger; the layer gets the mouse as a touch
    // even with it off, under LayerMouseFingerId.
    input().SetTouchSimulation(false);
    Cover(true);
    input().InjectMouse({100, 100}, true);
    Step();
    EXPECT_FALSE(input().GetMouseButton());
    EXPECT_FALSE(input().GetMouseButtonDown());
    ASSERT_TRUE(LayerFinger(Input::LayerMouseFingerId));
    EXPECT_TRUE(LayerFinger(Input::LayerMouseFingerId)->simulated);
    input().InjectMouse({150, 100}, true);
    Step();
    EXPECT_EQ(LayerFinger(Input::LayerMouseFingerId)->phase, TouchPhase::Moved);

    Cover(false);
    input().InjectMouse({200, 100}, true);
    Step();
    EXPECT_FALSE(input().GetMouseButton()) << "held since it went down on the layer";
    input().InjectMouse({200, 100}, false);
    Step();
    EXPECT_EQ(LayerFinger(Input::LayerMouseFingerId)->phase, TouchPhase::Ended);
    // The game never saw this press go down, so it must not see it go up either.
    EXPECT_FALSE(input().GetMouseButtonUp());
    input().InjectMouse({200, 100}, true);
    Step();
    EXPECT_TRUE(input().GetMouseButtonDown()) << "the next press is the game's";
}

TEST_F(InputCoverTest, AMouseButtonHeldWhenTheLayerComesUpIsReleasedForTheGameUntilItLifts)
{
    input().InjectMouse({100, 100}, true);
    Step();
    ASSERT_TRUE(Finger(0)) << "the simulated finger";
    // For the game, covering acts as a release: button up and finger 0 canceled, both in this
    // step.
    Cover(true);
    EXPECT_FALSE(input().GetMouseButton());
    EXPECT_TRUE(input().GetMouseButtonUp());
    EXPECT_EQ(Finger(0)->phase, TouchPhase::Canceled);

    // The button stays held while the layer comes and goes. Neither side may pick the press up
    // halfway, so both still see nothing at the end of the drag.
    input().InjectMouse({180, 100}, true);
    Step();
    Cover(false);
    input().InjectMouse({260, 100}, true);
    Step();
    EXPECT_FALSE(input().GetMouseButton());
    EXPECT_FALSE(Finger(0));
    EXPECT_EQ(input().LayerTouchCount(), 0);

    // The release is what ends the dropped press; only after it does a button down count as new.
    input().InjectMouse({260, 100}, false);
    Step();
    input().InjectMouse({260, 100}, true);
    Step();
    EXPECT_TRUE(input().GetMouseButtonDown());
    EXPECT_TRUE(Finger(0)) << "the simulated finger comes back with the next press";
}

TEST_F(InputCoverTest, CancelAllEndsTheLayersTouchesToo)
{
    Cover(true);
    input().InjectTouch(2, TouchPhase::Began, {10, 10});
    input().InjectMouse({20, 20}, true);
    Step();
    // Finger 2 and the mouse, which counts as one more touch of the layer.
    ASSERT_EQ(input().LayerTouchCount(), 2);
    input().InjectCancelAll();
    Step();
    for (int i = 0; i < input().LayerTouchCount(); ++i) EXPECT_EQ(input().GetLayerTouch(i).phase, TouchPhase::Canceled);
    Step();
    EXPECT_EQ(input().LayerTouchCount(), 0);
}

} // namespace
