/*
 * Checks how horizontal finger and mouse drags become a move axis between -1 and 1, and when drag
 * is refused. Helpers queue touches or mouse states in the engine's input, a Step runs one frame,
 * and only then is the axis read, so the order is queue, step, read. Steering also depends on the
 * fight being on, which the tests switch through static EventManager triggers and which
 * GameManager remembers for components enabled later. The last groups cover that gating, the
 * listeners held while enabled, and settings that cannot give an axis.
 */
#include "game/squad/PlayerDragInput.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

using engine::TouchPhase;

constexpr float ScreenY = 900; // drags are horizontal; y plays no part

// A gameplay root and a squad object with the drag input, stepped once so both have started.
// Fingers and the mouse are driven through the World's real input queue; each helper remembers
// where its source is so a test speaks in pixels dragged per frame.
class PlayerDragInputTest : public testing_support::WorldFixture {
protected:
    // The base SetUp has to come first because it provides the World. The gameplay root is created
    // before the drag input, and the closing Step lets both start before a test queues its first
    // touch.
    void SetUp() override
    {
        WorldFixture::SetUp();
        world->CreateObject("GameManager").AddComponent<GameManager>();
        drag = &world->CreateObject("Squad").AddComponent<PlayerDragInput>();
        Step();
    }

    // The handler count is global, so it is read only after the base teardown has ended the World.
    // A handler left behind would otherwise carry over into the next test.
    void TearDown() override
    {
        WorldFixture::TearDown();
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a subscriber outlived its World";
    }

    engine::Input& In() { return world->System<engine::Input>(); }
    // Returns what the component last computed. Queued input shows up here only after a Step.
    float Axis() const { return drag->MoveAxis(); }

    // ---- queued for the next frame ----
    void PutDown(int finger, float x)
    {
        _fingerX[finger] = x;
        In().InjectTouch(finger, TouchPhase::Began, {x, ScreenY});
    }
    // Takes a distance but injects an absolute position, so the finger must have been put down
    // first. An unknown finger would start from the map's default of 0.
    void Move(int finger, float dx)
    {
        _fingerX[finger] += dx;
        In().InjectTouch(finger, TouchPhase::Moved, {_fingerX[finger], ScreenY});
    }
    // The Ended touch carries its own position, so a test can move and lift a finger in the same
    // frame.
    void Lift(int finger, float dx = 0)
    {
        _fingerX[finger] += dx;
        In().InjectTouch(finger, TouchPhase::Ended, {_fingerX[finger], ScreenY});
    }
    void Mouse(float x, bool held)
    {
        _mouseX = x;
        In().InjectMouse({x, ScreenY}, held);
    }
    // Moves with the button held. A release or a move without the button has to go through Mouse
    // with an absolute x.
    void MoveMouse(float dx) { Mouse(_mouseX + dx, true); }

    // ---- one frame ----
    void Press(int finger, float x = 500)
    {
        PutDown(finger, x);
        Step();
    }
    // Returns the axis of exactly one frame, so consecutive calls check that movement is counted
    // per frame and does not add up.
    float Drag(int finger, float dx)
    {
        Move(finger, dx);
        Step();
        return Axis();
    }
    // Queues nothing itself. After a Mouse, MoveMouse or Move call it runs the frame that reads
    // them; with nothing queued it shows that an earlier drag is not repeated.
    float Still()
    {
        Step();
        return Axis();
    }

    PlayerDragInput* drag = nullptr;

private:
    // Last injected x per finger, so that tests can pass distances. It tracks what was queued, not
    // what the component has read.
    std::map<int, float> _fingerX;
    float _mouseX = 0;
};

// ---- the drag to axis mapping ----

TEST_F(PlayerDragInputTest, OneFramesDragOverTheSensitivityIsTheAxis)
{
    struct Case {
        float pixels;
        float axis;
    };
    // The default sensitivity is 200 pixels for a full axis: 100 / 200 = 0.5, and 300 / 200 = 1.5
    // is clamped to 1. The dead zone bound is inclusive, so 5 / 200 = 0.025 passes while 4 / 200 =
    // 0.02 gives 0.
    const Case cases[] = {
        {100, 0.5f}, {-100, -0.5f}, {200, 1}, {300, 1}, {-300, -1}, {40, 0.2f},
        {5, 0.025f},  // exactly the dead zone still counts
        {4, 0}, {-4, 0}, // 0.02 is inside the dead zone
    };
    EventManager::TriggerFightStarted();
    Press(1);
    // The finger stays down across the cases, so each result also depends on the previous frame's
    // x having been recorded, even when that frame fell inside the dead zone.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Drag(1, c.pixels), c.axis) << c.pixels << " px";
}

TEST_F(PlayerDragInputTest, SensitivityAndDeadZoneAreTheAuthoredOnes)
{
    // With 50 pixels for a full axis, 30 gives 0.6 and -20 gives -0.4. The dead zone compares the
    // size without the sign, and -100 / 50 = -2 is clamped to -1.
    drag->dragSensitivity = 50;
    drag->axisDeadZone = 0.5f;
    EventManager::TriggerFightStarted();
    Press(1);
    EXPECT_FLOAT_EQ(Drag(1, 30), 0.6f);
    EXPECT_FLOAT_EQ(Drag(1, -20), 0) << "0.4 is inside a dead zone of 0.5";
    EXPECT_FLOAT_EQ(Drag(1, -100), -1);
}

TEST_F(PlayerDragInputTest, AFingerHeldStillGivesNoAxis)
{
    EventManager::TriggerFightStarted();
    Press(1);
    EXPECT_FLOAT_EQ(Axis(), 0) << "the frame the finger goes down is no drag";
    EXPECT_FLOAT_EQ(Drag(1, 100), 0.5f);
    EXPECT_FLOAT_EQ(Still(), 0);
    EXPECT_FLOAT_EQ(Still(), 0);
    ASSERT_TRUE(In().FindTouch(1)) << "the finger is still down";
    EXPECT_FLOAT_EQ(Drag(1, 60), 0.3f) << "each frame counts from the previous reading";
}

TEST_F(PlayerDragInputTest, ASecondFingerIsIgnoredAndLiftingItChangesNothing)
{
    EventManager::TriggerFightStarted();
    Press(1, 500);
    Press(2, 100);
    EXPECT_FLOAT_EQ(Drag(2, 200), 0);
    // Both changes are queued before one Step, so the second finger's lift and the tracked
    // finger's movement arrive in the same frame.
    Move(1, 100);
    Lift(2, 50);
    Step();
    EXPECT_FLOAT_EQ(Axis(), 0.5f) << "the second finger's lift must not reset the tracked finger's axis";
    EXPECT_FLOAT_EQ(Drag(1, -40), -0.2f);
}

TEST_F(PlayerDragInputTest, LiftingTheTrackedFingerZeroesTheAxisAndFreesTheSlot)
{
    EventManager::TriggerFightStarted();
    Press(1);
    EXPECT_FLOAT_EQ(Drag(1, 100), 0.5f);
    Lift(1, 100);
    Step();
    EXPECT_FLOAT_EQ(Axis(), 0) << "the movement of the lifting frame is not read";
    // Finger 2 starts at 300, far from finger 1's last x of 700. The result of -0.5 shows that the
    // new finger has its own starting point.
    Press(2, 300);
    EXPECT_FLOAT_EQ(Drag(2, -100), -0.5f) << "the next finger down is tracked";
}

TEST_F(PlayerDragInputTest, AFingerDownNoticeWithoutALiveTouchIsNotTracked)
{
    EventManager::TriggerFightStarted();
    engine::Touch ghost;
    ghost.fingerId = 7;
    ghost.position = {500, ScreenY};
    // Calls the listeners directly, without queuing a touch, so finger 7 is announced but has no
    // touch behind it.
    In().OnFingerDown.Invoke(ghost);
    Press(1);
    EXPECT_FLOAT_EQ(Drag(1, 100), 0.5f) << "the ghost finger must not have taken the slot";
}

TEST_F(PlayerDragInputTest, ATrackedFingerWhoseTouchVanishedIsForgotten)
{
    EventManager::TriggerFightStarted();
    Press(1);
    // Stands in for a platform that drops a touch without a finger-up notice.
    In().OnFingerUp.RemoveAllListeners();
    Lift(1, 100);
    // Two frames: one for the Ended touch and one more for it to leave the input's list, as the
    // next assertion requires.
    Step(2);
    ASSERT_FALSE(In().FindTouch(1));
    EXPECT_FLOAT_EQ(Axis(), 0);
    Press(2);
    EXPECT_FLOAT_EQ(Drag(2, 100), 0.5f) << "the vanished finger must have freed the slot";
}

// ---- the mouse ----

TEST_F(PlayerDragInputTest, TheMouseDragsThroughItsSimulatedFinger)
{
    EventManager::TriggerFightStarted();
    Mouse(500, true);
    Step();
    EXPECT_FLOAT_EQ(Axis(), 0);
    MoveMouse(100);
    EXPECT_FLOAT_EQ(Still(), 0.5f);
    EXPECT_FLOAT_EQ(Still(), 0) << "a mouse held still after a drag gives nothing, not the drag again";
    MoveMouse(-40);
    EXPECT_FLOAT_EQ(Still(), -0.2f);
    EXPECT_FLOAT_EQ(Still(), 0);
    // The release comes with a jump from 560 to 700. If its 140 pixels were read, the axis would
    // be 0.7 instead of 0.
    Mouse(700, false);
    EXPECT_FLOAT_EQ(Still(), 0) << "releasing the button ends the drag, its movement included";
    Mouse(900, false);
    EXPECT_FLOAT_EQ(Still(), 0) << "a mouse moving without its button drags nothing";
}

TEST_F(PlayerDragInputTest, TheMousePathReadsOnlyWhenTheFingerGaveNothing)
{
    EventManager::TriggerFightStarted();
    Press(5, 500); // tracked and held still, so the mouse's own finger is a second one
    Mouse(500, true);
    Step();
    MoveMouse(100);
    EXPECT_FLOAT_EQ(Still(), 0.5f) << "a still finger gives way to the mouse";

    // Finger and mouse pull in opposite directions in one frame. The finger gives -100 / 200 =
    // -0.5, and the mouse's 50 pixels must still be used up, or the next frame would show 0.25.
    Move(5, -100);
    MoveMouse(50);
    EXPECT_FLOAT_EQ(Still(), -0.5f) << "the finger's reading wins";
    EXPECT_FLOAT_EQ(Still(), 0) << "the mouse's 50 px were that frame's, not this one's";

    Mouse(800, false);
    EXPECT_FLOAT_EQ(Still(), 0) << "released: the pointer is inactive";
}

TEST_F(PlayerDragInputTest, APressBeforeTheFightLeavesThePointerInactive)
{
    Press(5, 500); // keeps the mouse's simulated finger from being tracked
    Mouse(500, true);
    Step();
    EventManager::TriggerFightStarted();
    MoveMouse(100);
    EXPECT_FLOAT_EQ(Still(), 0) << "the press was not seen while drag was refused";
    Mouse(600, false);
    Step();
    // Pressed again at the x of the release, so the following -100 is the only movement since the
    // press.
    Mouse(600, true);
    Step();
    MoveMouse(-100);
    EXPECT_FLOAT_EQ(Still(), -0.5f) << "a press during the fight activates the pointer";
}

// ---- when drag is accepted ----

TEST_F(PlayerDragInputTest, DragIsRefusedUntilTheFightStarts)
{
    EXPECT_FALSE(drag->IsInputEnabled());
    Press(1);
    // The two refused drags cancel out and bring the finger back to 500. The later 100 pixels
    // therefore give 0.5 whether or not refused frames are recorded; the next test settles that
    // question.
    EXPECT_FLOAT_EQ(Drag(1, 300), 0);
    EXPECT_FLOAT_EQ(Drag(1, -300), 0);
    EventManager::TriggerFightStarted();
    EXPECT_TRUE(drag->IsInputEnabled());
    EXPECT_FLOAT_EQ(Drag(1, 100), 0.5f) << "a finger put down before the fight steers once it starts";
}

TEST_F(PlayerDragInputTest, AFingerHeldThroughTheFightButtonCountsFromWhereItWasLastRead)
{
    Press(1, 500);
    Drag(1, 100); // refused: not read, so 500 stays the recorded x
    EventManager::TriggerFightStarted();
    // The finger went from 500 to 600 while refused and is now at 650, so 150 / 200 = 0.75.
    // Recording x during refusal would give 0.25.
    EXPECT_FLOAT_EQ(Drag(1, 50), 0.75f);
}

TEST_F(PlayerDragInputTest, TheEndOfTheLevelOrTheSquadRefusesDragUntilTheNextFight)
{
    struct Case {
        const char* name;
        void (*end)();
    };
    const Case cases[] = {
        {"won", [] { EventManager::TriggerLevelEnded(true); }},
        {"lost", [] { EventManager::TriggerLevelEnded(false); }},
        {"squad died", [] { EventManager::TriggerSquadDied(); }},
    };
    Press(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventManager::TriggerFightStarted();
        Move(1, 100);
        Step();
        ASSERT_FLOAT_EQ(Axis(), 0.5f);
        c.end();
        EXPECT_FALSE(drag->IsInputEnabled());
        EXPECT_FLOAT_EQ(Axis(), 0) << "the axis drops at once, not at the next frame";
        // The refused pair returns the finger to its starting x, so the next case again measures
        // exactly 100 pixels although the finger was never lifted.
        EXPECT_FLOAT_EQ(Drag(1, 300), 0);
        EXPECT_FLOAT_EQ(Drag(1, -300), 0);
    }
    EventManager::TriggerFightStarted();
    EXPECT_FLOAT_EQ(Drag(1, -100), -0.5f);
}

TEST_F(PlayerDragInputTest, TheFightStartResetsTheAxis)
{
    EventManager::TriggerFightStarted();
    Press(1);
    ASSERT_FLOAT_EQ(Drag(1, 100), 0.5f);
    EventManager::TriggerFightStarted();
    EXPECT_FLOAT_EQ(Axis(), 0);
    EXPECT_TRUE(drag->IsInputEnabled());
}

TEST_F(PlayerDragInputTest, EnabledDuringAFightItAcceptsDragAtOnce)
{
    EventManager::TriggerFightStarted();
    // Added after the fight start was announced, so it cannot have heard the event and has to take
    // the state from GameManager while being enabled.
    PlayerDragInput& late = world->CreateObject("LateSquad").AddComponent<PlayerDragInput>();
    EXPECT_TRUE(late.IsInputEnabled());
    Press(1);
    Move(1, 100);
    Step();
    EXPECT_FLOAT_EQ(late.MoveAxis(), 0.5f);
}

TEST_F(PlayerDragInputTest, WithoutAGameplayRootDragIsRefused)
{
    world->Destroy(*world->FindObject("GameManager"));
    Step();
    ASSERT_EQ(GameManager::Instance(), nullptr);
    // Switching off and on runs the enabling code again, this time with no GameManager instance.
    // It must cope with null and leave drag refused.
    drag->SetEnabled(false);
    drag->SetEnabled(true);
    EXPECT_FALSE(drag->IsInputEnabled());
    Press(1);
    EXPECT_FLOAT_EQ(Drag(1, 100), 0);
}

// ---- enabling and disabling ----

TEST_F(PlayerDragInputTest, EnablingTurnsTouchTrackingOnAndDisablingTurnsItOff)
{
    EXPECT_TRUE(In().IsMultiTouchEnabled());
    EXPECT_TRUE(In().IsTouchSimulationEnabled());
    // Counts are taken while enabled and compared as differences, so listeners belonging to other
    // objects do not affect the result.
    const std::size_t downListeners = In().OnFingerDown.ListenerCount();
    const std::size_t upListeners = In().OnFingerUp.ListenerCount();
    const std::size_t hubHandlers = EventManager::TotalHandlerCount();

    drag->SetEnabled(false);
    EXPECT_FALSE(In().IsMultiTouchEnabled());
    EXPECT_FALSE(In().IsTouchSimulationEnabled());
    EXPECT_EQ(In().OnFingerDown.ListenerCount(), downListeners - 1);
    EXPECT_EQ(In().OnFingerUp.ListenerCount(), upListeners - 1);
    EXPECT_EQ(EventManager::TotalHandlerCount(), hubHandlers - 3);

    drag->SetEnabled(true);
    EXPECT_TRUE(In().IsMultiTouchEnabled());
    EXPECT_TRUE(In().IsTouchSimulationEnabled());
    EXPECT_EQ(In().OnFingerDown.ListenerCount(), downListeners);
    EXPECT_EQ(EventManager::TotalHandlerCount(), hubHandlers);
}

TEST_F(PlayerDragInputTest, DisablingForgetsTheFingerAndTheAxis)
{
    EventManager::TriggerFightStarted();
    Press(1);
    ASSERT_FLOAT_EQ(Drag(1, 100), 0.5f);
    drag->SetEnabled(false);
    EXPECT_FLOAT_EQ(Axis(), 0);
    EventManager::TriggerFightStarted(); // not heard while disabled
    Step();
    drag->SetEnabled(true);
    EXPECT_TRUE(drag->IsInputEnabled()) << "the fight is still on at the gameplay root";
    // Tracking starts with a finger-down notice, and finger 1 sends no new one. Finger 2 does, so
    // it steers.
    EXPECT_FLOAT_EQ(Drag(1, 100), 0) << "the finger held from before is no longer tracked";
    Press(2);
    EXPECT_FLOAT_EQ(Drag(2, 100), 0.5f);
}

TEST_F(PlayerDragInputTest, ASensitivityThatIsNotAboveZeroIsReportedAndGivesNoAxis)
{
    for (const float sensitivity : {0.0f, -50.0f}) {
        SCOPED_TRACE(sensitivity);
        logLines.clear();
        // The setting is checked on enabling, hence the off and on around the change. Clearing the
        // log first keeps the second value from passing on the first one's warning.
        drag->SetEnabled(false);
        drag->dragSensitivity = sensitivity;
        drag->SetEnabled(true);
        EXPECT_TRUE(Logged("PlayerDragInput on 'Squad': dragSensitivity", engine::LogLevel::Warning));
        EventManager::TriggerFightStarted();
        Press(1);
        EXPECT_FLOAT_EQ(Drag(1, 100), 0);
        EXPECT_FLOAT_EQ(Drag(1, -100), 0);
        // Lifting the finger lets the next sensitivity begin with a fresh press. Without the
        // guard, 0 would divide by zero and -50 would steer backwards.
        Lift(1);
        Step();
    }
}

} // namespace
} // namespace game
