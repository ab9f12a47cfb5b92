/*
 * Steers a squad root with an input axis and checks where it stops, when it may move and which
 * strafe value it announces. CreateSquad puts the input and the mover on one object and runs a
 * first frame; AddMember hangs players under the root, whose outermost positions narrow the band.
 * Movement needs a level or fight start, so tests trigger one before they expect a change. A
 * position then grows by axis times speed times frame time per frame, until the band less the
 * members' reach stops it. StrafeLog listens on the hub for the value that eases towards the axis.
 */
#include "game/squad/PlayerMover.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/IMoveInput.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerDragInput.h"
#include "game/squad/SquadPlayerSpawner.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

using engine::TouchPhase;

constexpr float Tolerance = 1e-4f;

// A move input the test steers directly, for the mover's own rules.
class FixedMoveInput : public engine::Component, public IMoveInput {
public:
    float axis = 0;
    float MoveAxis() const override { return axis; }
};

// Every strafe value announced on the hub, for as long as it lives.
class StrafeLog {
public:
    std::vector<float> values;
    StrafeLog() { EventManager::OnSquadStrafeChanged.Add<&StrafeLog::Heard>(this); }
    // A log is a local of the test body, so it has unsubscribed by the time TearDown counts the
    // handlers.
    ~StrafeLog() { EventManager::OnSquadStrafeChanged.Remove<&StrafeLog::Heard>(this); }
    // The hub is given this object's address; a copy would hold no subscription of its own, yet
    // its destructor would try to remove one.
    StrafeLog(const StrafeLog&) = delete;
    StrafeLog& operator=(const StrafeLog&) = delete;

private:
    void Heard(float value) { values.push_back(value); }
};

enum class Source { Drag, Fixed };

// The tests fill this by position, as in {Source::Drag, true, {0, 2, 7}}, so reordering the fields
// changes what those calls mean.
struct SquadOptions {
    Source source = Source::Fixed;
    bool withSpawner = true;
    engine::Vector3 position;
};

// Plain pointers to objects that live in the World; after FreshWorld they dangle. Root, X and
// AddMember need the mover alone, so a view with nothing else set also works.
struct Squad {
    engine::GameObject* object = nullptr;
    SquadPlayerSpawner* spawner = nullptr; // nullptr without one
    PlayerDragInput* drag = nullptr;       // with Source::Drag
    FixedMoveInput* fixed = nullptr;       // with Source::Fixed
    PlayerMover* mover = nullptr;

    // Asks the mover instead of using object, because a spawner can name another object as the
    // movement root.
    engine::Transform& Root() const { return mover->SquadRoot().transform(); }
    float X() const { return Root().GetPosition().x; }
};

// A gameplay root (members register with the spawner it holds) and helpers to build a squad,
// its members and its clones, and to drag a finger across the screen frame by frame.
class PlayerMoverTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        _root = &world->CreateObject("GameManager").AddComponent<GameManager>();
    }

    void TearDown() override
    {
        // The base teardown goes first: components still in the World hold their subscriptions and
        // would be counted.
        WorldFixture::TearDown();
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a subscriber outlived its World";
    }

    // Starts over with a new World, for one case of a table.
    void FreshWorld()
    {
        // Emptied first, because a plain assignment would construct the new World while the old
        // one and its subscribers are still alive.
        world.reset();
        world = std::make_unique<engine::World>();
        // The old GameManager went with its World, so the pointer CreateSquad writes through must
        // be renewed.
        _root = &world->CreateObject("GameManager").AddComponent<GameManager>();
    }

    float Dt() const { return world->time().deltaTime; }

    Squad CreateSquad(const SquadOptions& options = {})
    {
        Squad s;
        s.object = &world->CreateObject("Squad", nullptr, [&](engine::GameObject& o) {
            o.transform().localPosition = options.position;
            if (options.withSpawner) s.spawner = &o.AddComponent<SquadPlayerSpawner>();
            if (options.source == Source::Drag)
                s.drag = &o.AddComponent<PlayerDragInput>();
            else
                s.fixed = &o.AddComponent<FixedMoveInput>();
            s.mover = &o.AddComponent<PlayerMover>();
        });
        // New players register with the spawner the GameManager holds, so this has to be set
        // before AddMember is called.
        if (s.spawner) _root->squadSpawner = s.spawner;
        Step(); // everything has started
        return s;
    }

    // A squad member standing at local x under the squad root; it registers with the spawner.
    Player& AddMember(const Squad& s, float x, const std::string& name = "Member")
    {
        Player* player = nullptr;
        world->CreateObject(name, &s.Root(), [&](engine::GameObject& o) {
            o.transform().localPosition = {x, 0, 0};
            player = &o.AddComponent<Player>();
        });
        return *player;
    }

    // A clone standing at local x: under the squad root, but no registered member.
    void AddClone(const Squad& s, float x)
    {
        // Without a Player component nothing registers with the spawner, so the object is just a
        // child of the root.
        world->CreateObject("Clone", &s.Root()).transform().localPosition = {x, 0, 0};
    }

    // ---- the finger ----
    engine::Input& In() { return world->System<engine::Input>(); }
    void Press(float x = 500)
    {
        // Remembered because touches carry absolute positions, while Drag takes a distance per
        // frame.
        _fingerX = x;
        // The height stays at 900 here and in Drag, so the finger's path is purely horizontal.
        In().InjectTouch(1, TouchPhase::Began, {_fingerX, 900});
        Step();
    }
    // Drags the finger by `dx` pixels in each of `frames` frames.
    void Drag(float dx, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            _fingerX += dx;
            // Sent even when dx is 0, which is how a test holds the finger still without lifting
            // it.
            In().InjectTouch(1, TouchPhase::Moved, {_fingerX, 900});
            Step();
        }
    }

private:
    GameManager* _root = nullptr;
    float _fingerX = 0;
};

// ---- moving ----

TEST_F(PlayerMoverTest, ADragSlidesTheSquadRootAlongXInTheSameFrame)
{
    Squad s = CreateSquad({Source::Drag, true, {0, 2, 7}});
    EventManager::TriggerLevelStarted();
    // The drag input yields nothing before the fight starts, so a level start alone would leave
    // the finger without effect.
    EventManager::TriggerFightStarted();
    Press();
    EXPECT_FLOAT_EQ(s.X(), 0);

    // 100 pixels in a frame give half the axis, and the root moves at 12 units per second: 0.5 *
    // 12 * frame time.
    Drag(100); // axis 0.5
    EXPECT_NEAR(s.X(), 0.5f * 12 * Dt(), Tolerance);
    const float afterDrag = s.X();
    Drag(0, 3);
    EXPECT_FLOAT_EQ(s.X(), afterDrag) << "a finger held still moves nothing";
    // At 100 pixels for 0.5, -300 would come to -1.5; the axis is capped at -1, so the root moves
    // back one full-speed frame.
    Drag(-300); // axis -1
    EXPECT_NEAR(s.X(), afterDrag - 12 * Dt(), Tolerance);
    EXPECT_FLOAT_EQ(s.Root().GetPosition().y, 2);
    EXPECT_FLOAT_EQ(s.Root().GetPosition().z, 7);
}

TEST_F(PlayerMoverTest, SpeedAndStrafeFollowScaledFrameTime)
{
    struct Case {
        double seconds;
        float timeScale;
    };
    // At 1/60 s the root moves 0.5 * 6 / 60 = 0.05 and the strafe rises by 10 / 60, about 0.17;
    // half the scale halves both. At scale 0 neither changes, but the strafe is still announced
    // once. Even the 1/30 s frame gives a rise of 0.33, below the axis of 0.5, so the full step
    // shows in the result.
    const Case cases[] = {{1.0 / 60, 1}, {1.0 / 30, 1}, {1.0 / 60, 0.5f}, {1.0 / 60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at scale " << c.timeScale);
        FreshWorld();
        Squad s = CreateSquad();
        s.mover->moveSpeed = 6;
        EventManager::TriggerLevelStarted();
        world->time().timeScale = c.timeScale;
        s.fixed->axis = 0.5f;
        // Made after CreateSquad has run its own frame, so it hears exactly the one measured
        // below.
        StrafeLog strafe;
        Step(1, c.seconds);
        const float dt = static_cast<float>(c.seconds) * c.timeScale;
        EXPECT_NEAR(s.X(), 0.5f * 6 * dt, Tolerance);
        ASSERT_EQ(strafe.values.size(), 1u);
        EXPECT_NEAR(strafe.values[0], 10 * dt, Tolerance);
    }
}

TEST_F(PlayerMoverTest, WithoutMembersTheRootStaysInsideTheAuthoredBand)
{
    for (const bool withSpawner : {true, false}) {
        SCOPED_TRACE(withSpawner ? "spawner without members" : "no spawner");
        FreshWorld();
        Squad s = CreateSquad({Source::Fixed, withSpawner, {}});
        // With no spawner, or one that names no other root, the mover moves its own object.
        EXPECT_EQ(&s.mover->SquadRoot(), s.object);
        EventManager::TriggerLevelStarted();
        s.fixed->axis = 1;
        Step(60);
        EXPECT_FLOAT_EQ(s.X(), 5);
        s.fixed->axis = -1;
        // The way from 5 to -5 is twice as long as the way out, hence twice the frames.
        Step(120);
        EXPECT_FLOAT_EQ(s.X(), -5);
        // The root stands at -5 when the band shrinks; the next frame brings it to -2 although the
        // axis still pushes left, so the limits are not fixed at start.
        s.mover->minX = -2;
        s.mover->maxX = 1;
        Step();
        EXPECT_FLOAT_EQ(s.X(), -2);
        s.fixed->axis = 1;
        Step(60);
        EXPECT_FLOAT_EQ(s.X(), 1);
    }
}

TEST_F(PlayerMoverTest, TheOutermostMemberStaysInsideTheBandAndClonesDoNotNarrowIt)
{
    Squad s = CreateSquad({Source::Drag, true, {}});
    AddMember(s, -1.5f, "Left");
    AddMember(s, 0, "Middle");
    AddMember(s, 1.5f, "Right");
    // Counted as members, the clones would stop the root at 5 - 4 = 1 and at -5 + 4.5 = -0.5. With
    // members alone the limits are 5 - 1.5 = 3.5 and -3.5.
    AddClone(s, 4);
    AddClone(s, -4.5f);
    ASSERT_EQ(s.spawner->ActivePlayers().size(), 3u);
    EventManager::TriggerLevelStarted();
    EventManager::TriggerFightStarted();
    Press();

    // 300 pixels per frame saturate the axis, so the root runs at full speed until the limit holds
    // it.
    Drag(300, 40);
    EXPECT_FLOAT_EQ(s.X(), 3.5f);
    Drag(-300, 80);
    EXPECT_FLOAT_EQ(s.X(), -3.5f);
    // This event makes the mover measure its members again at the next move; without it the cached
    // reach would hide a mistake in counting clones.
    EventManager::TriggerClonesAdded(5); // a fresh look at the squad still counts members only
    Drag(-300, 5);
    EXPECT_FLOAT_EQ(s.X(), -3.5f);
    Drag(300, 80);
    EXPECT_FLOAT_EQ(s.X(), 3.5f);
}

TEST_F(PlayerMoverTest, TheMembersReachIsCachedUntilTheBoundsAreMarkedStale)
{
    struct Case {
        const char* name;
        std::function<void(Player&)> mark;
    };
    // Each entry is an event that must make the mover forget its cached reach. The player passed
    // in matters to the death alone.
    const Case cases[] = {
        {"fight started", [](Player&) { EventManager::TriggerFightStarted(); }},
        {"level started", [](Player&) { EventManager::TriggerLevelStarted(); }},
        {"member died", [](Player& p) { EventManager::TriggerPlayerDied(&p); }},
        {"clones added", [](Player&) { EventManager::TriggerClonesAdded(1); }},
        {"clones removed", [](Player&) { EventManager::TriggerClonesRemoved(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        Squad s = CreateSquad();
        Player& left = AddMember(s, -1.5f);
        AddMember(s, 1.5f);
        EventManager::TriggerLevelStarted();
        s.fixed->axis = 1;
        Step(40);
        ASSERT_FLOAT_EQ(s.X(), 3.5f);

        // Registering with the spawner does not by itself mark the bounds stale, so the limit
        // stays at 5 - 1.5 until one of the events arrives.
        AddMember(s, 3, "Wide");
        Step(5);
        EXPECT_FLOAT_EQ(s.X(), 3.5f) << "a member that came after the last look is not counted yet";
        // The left member is the one declared dead: the root pushes right, so the limit comes from
        // the member at 3 whether or not the left one still counts.
        c.mark(left);
        Step(40);
        // The new look finds the member at 3, and the root is pulled back from 3.5 to 5 - 3 = 2
        // against its own axis.
        EXPECT_FLOAT_EQ(s.X(), 2);
    }
}

TEST_F(PlayerMoverTest, MembersThatCameWhileTheSquadWasEmptyCountAtTheNextMove)
{
    Squad s = CreateSquad();
    EventManager::TriggerLevelStarted();
    s.fixed->axis = 1;
    Step(60);
    ASSERT_FLOAT_EQ(s.X(), 5);
    // No look at the members was taken while there were none, so the bounds are still stale.
    AddMember(s, -2);
    AddMember(s, 2);
    Step();
    // The limit falls from 5 to 5 - 2 = 3. One frame is enough because the position is clamped to
    // it, not walked back at the move speed.
    EXPECT_FLOAT_EQ(s.X(), 3);
}

TEST_F(PlayerMoverTest, TheReachIsMeasuredInTheSquadRootsSpace)
{
    Squad s = CreateSquad({Source::Fixed, true, {0, 0, 10}});
    s.object->transform().localRotation = engine::Quaternion::Euler(0, 90, 0);
    AddMember(s, 1); // world offset along -z, yet 1 to the root's side
    EventManager::TriggerLevelStarted();
    s.fixed->axis = 1;
    Step(60);
    // The band is in world x but the reach is local: 5 - 1 = 4. A reach taken from world x would
    // be about 0 and let the root run on to 5.
    EXPECT_FLOAT_EQ(s.X(), 4);
}

TEST_F(PlayerMoverTest, AMemberSpanWiderThanTheBandHoldsTheRootAtItsMiddle)
{
    Squad s = CreateSquad();
    // Members at -7 and 7 turn the limits around: the left one is -5 + 7 = 2, the right one 7 - 7
    // = 0. The root is held halfway, at 1, whichever way the axis points. The lopsided band makes
    // that middle differ from the starting position 0.
    s.mover->minX = -5;
    s.mover->maxX = 7;
    AddMember(s, -7);
    AddMember(s, 7);
    EventManager::TriggerLevelStarted();
    for (const float axis : {1.0f, -1.0f, 1.0f}) {
        s.fixed->axis = axis;
        Step(3);
        EXPECT_FLOAT_EQ(s.X(), 1) << "axis " << axis;
    }
}

// ---- when movement is allowed ----

TEST_F(PlayerMoverTest, MovementIsAllowedFromLevelOrFightStartUntilTheSquadDies)
{
    Squad s = CreateSquad();
    s.fixed->axis = 1;
    const float perFrame = 12 * static_cast<float>(testing_support::FrameSeconds);
    float x = 0;
    // Runs one frame and adds to x only where movement is expected, so a wrong move also shows in
    // the checks after it.
    auto expectMoved = [&](bool moved, const char* when) {
        Step();
        if (moved) x += perFrame;
        EXPECT_NEAR(s.X(), x, Tolerance) << when;
    };
    expectMoved(false, "before the first level start");
    EXPECT_FALSE(s.mover->CanMove());
    EventManager::TriggerLevelStarted();
    expectMoved(true, "after the level start");
    EventManager::TriggerSquadDied();
    expectMoved(false, "after the squad died");
    // A fight start allows movement again after the squad's death, with no new level start in
    // between.
    EventManager::TriggerFightStarted();
    expectMoved(true, "after the fight start");
    EventManager::TriggerLevelEnded(true);
    expectMoved(true, "a won level does not stop the mover");
    EventManager::TriggerLevelEnded(false);
    expectMoved(true, "nor does a lost one: only the squad's death does");
}

TEST_F(PlayerMoverTest, AnAxisBelowOneHundredthIsNoMovement)
{
    struct Case {
        float axis;
        bool moves;
    };
    // The limit itself counts as movement: 0.01 moves the root, while 0.0099 is treated as 0 on
    // either side.
    const Case cases[] = {{0.0099f, false}, {-0.0099f, false}, {0.01f, true}, {-0.01f, true}};
    Squad s = CreateSquad();
    EventManager::TriggerLevelStarted();
    StrafeLog strafe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        const float before = s.X();
        strafe.values.clear();
        s.fixed->axis = c.axis;
        Step();
        EXPECT_NEAR(s.X(), before + (c.moves ? c.axis * 12 * Dt() : 0), 1e-6f);
        ASSERT_EQ(strafe.values.size(), 1u);
        // These axes are smaller than one strafe step, so the value arrives at its target within
        // the same frame.
        EXPECT_FLOAT_EQ(strafe.values[0], c.moves ? c.axis : 0) << "the strafe eases towards the axis used";
    }
}

// ---- the strafe value ----

TEST_F(PlayerMoverTest, BeforeTheFightAndAfterALossDragMovesNothingAndTheStrafeEasesBackToZero)
{
    Squad s = CreateSquad({Source::Drag, true, {}});
    EventManager::TriggerLevelStarted();
    StrafeLog strafe;
    Press();
    Drag(300, 5);
    EXPECT_FLOAT_EQ(s.X(), 0) << "before the fight button";
    // Six announcements: one for the frame of Press and five for those of Drag. The mover may
    // already move here, but the drag input gives it 0.
    EXPECT_EQ(strafe.values, std::vector<float>(6, 0.0f));

    EventManager::TriggerFightStarted();
    strafe.values.clear();
    Drag(300, 8);
    const float step = 10 * Dt();
    ASSERT_EQ(strafe.values.size(), 8u);
    // The value climbs by one step per frame and stops at 1: step, 2 * step, 3 * step and so on.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(strafe.values[i], std::min(1.0f, (i + 1) * step), Tolerance) << "frame " << i;
    const float reached = s.X();
    EXPECT_GT(reached, 0);

    EventManager::TriggerSquadDied();
    EventManager::TriggerLevelEnded(false);
    strafe.values.clear();
    Drag(300, 8);
    EXPECT_FLOAT_EQ(s.X(), reached) << "after a loss";
    ASSERT_EQ(strafe.values.size(), 8u);
    // The fall is measured from 1, so the eight frames of the rise must have been enough to get
    // there. The drag goes on during it, but the target is now 0.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(strafe.values[i], std::max(0.0f, 1 - (i + 1) * step), Tolerance) << "frame " << i;
}

TEST_F(PlayerMoverTest, TheStrafeIsAnnouncedEveryFrameAndChangesByAtMostOneStepPerFrame)
{
    Squad s = CreateSquad();
    StrafeLog strafe;
    Step(3);
    EXPECT_EQ(strafe.values, std::vector<float>(3, 0.0f)) << "also before movement is allowed";

    EventManager::TriggerLevelStarted();
    // Holds long climbs, a change of sign, targets closer than one step and a return to 0.
    const float axes[] = {1, 1, -0.4f, -0.4f, -0.4f, 0.05f, 0.05f, 0, 0, -1, -1, -1, 0};
    strafe.values.clear();
    for (const float axis : axes) {
        s.fixed->axis = axis;
        Step();
    }
    ASSERT_EQ(strafe.values.size(), std::size(axes));
    const float step = 10 * Dt();
    float previous = 0;
    for (std::size_t i = 0; i < strafe.values.size(); ++i) {
        const float target = axes[i];
        // Within one step the value lands on the target, otherwise it goes one step towards it.
        // With a step of 0.2, the axes 1, 1, -0.4, -0.4, -0.4, 0.05, 0.05 would give 0.2, 0.4,
        // 0.2, 0, -0.2, 0, 0.05.
        const float expected = std::abs(target - previous) <= step ? target : previous + (target > previous ? step : -step);
        EXPECT_NEAR(strafe.values[i], expected, Tolerance) << "frame " << i;
        EXPECT_LE(std::abs(strafe.values[i] - previous), step + Tolerance) << "frame " << i;
        // Taken from the announced value, not the expected one, so rounding differences do not add
        // up over the frames.
        previous = strafe.values[i];
    }
    EXPECT_FLOAT_EQ(s.mover->AnimationStrafe(), previous);

    s.mover->SetEnabled(false);
    Step(2);
    EXPECT_EQ(strafe.values.size(), std::size(axes)) << "a disabled mover announces nothing";
    s.mover->SetEnabled(true);
    Step(2);
    // Enabling brings back one announcement per frame, and the two silent frames are not made up
    // for.
    EXPECT_EQ(strafe.values.size(), std::size(axes) + 2);

    world->Destroy(*s.fixed);
    Step(); // the input goes at the end of this frame
    // Counted after that frame, since the input is still there while it runs and the mover may
    // announce once more.
    const std::size_t announced = strafe.values.size();
    Step(3);
    EXPECT_EQ(strafe.values.size(), announced) << "without a move input the mover does nothing";
}

// ---- wiring and errors ----

TEST_F(PlayerMoverTest, WithoutAMoveInputTheMoverReportsAndDisablesItself)
{
    // Taken before the log and the mover exist, so the difference below shows what the two of them
    // leave subscribed.
    const std::size_t handlers = EventManager::TotalHandlerCount();
    StrafeLog strafe;
    PlayerMover& mover = world->CreateObject("Lonely").AddComponent<PlayerMover>();
    // No frame has run yet: on a finished object the mover looks for its input as soon as it is
    // added.
    EXPECT_TRUE(Logged("PlayerMover on 'Lonely' requires a component implementing IMoveInput on the same GameObject",
                       engine::LogLevel::Error));
    EXPECT_FALSE(mover.IsEnabled());
    EXPECT_EQ(EventManager::TotalHandlerCount(), handlers + 1) << "only the test's own listener";
    EventManager::TriggerLevelStarted();
    Step(3);
    EXPECT_TRUE(strafe.values.empty());
}

TEST_F(PlayerMoverTest, AMoveInputAddedAfterTheMoverInTheSameBuildIsFound)
{
    FixedMoveInput* input = nullptr;
    PlayerMover* mover = nullptr;
    world->CreateObject("Squad", nullptr, [&](engine::GameObject& o) {
        // Inside a build callback the search for the input waits until the callback is through, so
        // the order of these two lines does not matter. The same AddComponent on a finished object
        // would report the input missing at once.
        mover = &o.AddComponent<PlayerMover>();
        input = &o.AddComponent<FixedMoveInput>();
    });
    EXPECT_TRUE(mover->IsEnabled());
    EXPECT_FALSE(Logged("IMoveInput", engine::LogLevel::Error));
    Step();
    EventManager::TriggerLevelStarted();
    input->axis = -1;
    Step();
    // There is no spawner here, so the mover's own object is the root and its transform shows the
    // movement.
    EXPECT_NEAR(mover->transform().GetPosition().x, -12 * Dt(), Tolerance);
}

TEST_F(PlayerMoverTest, AnAssignedSpawnerElsewhereGivesTheRootAndTheMembers)
{
    SquadPlayerSpawner* spawner = nullptr;
    engine::GameObject& root = world->CreateObject("SquadRoot");
    world->CreateObject("Spawner", nullptr, [&](engine::GameObject& o) {
        spawner = &o.AddComponent<SquadPlayerSpawner>();
        // Root, spawner and controls are three separate objects, which lets the end of the test
        // tell which of them moved.
        spawner->movementRoot = &root;
    });
    FixedMoveInput* input = nullptr;
    PlayerMover* mover = nullptr;
    world->CreateObject("Controls", nullptr, [&](engine::GameObject& o) {
        input = &o.AddComponent<FixedMoveInput>();
        mover = &o.AddComponent<PlayerMover>();
        mover->squadManager = spawner;
    });
    // The mover's reference does not register players; they find their spawner through the
    // GameManager.
    GameManager::Instance()->squadSpawner = spawner;
    Step();
    Squad view;
    // AddMember needs no more than the root, and the mover already answers with the spawner's
    // movementRoot.
    view.mover = mover;
    AddMember(view, 2);
    ASSERT_EQ(spawner->ActivePlayers().size(), 1u);

    EventManager::TriggerLevelStarted();
    input->axis = 1;
    Step(60);
    // 5 - 2 = 3, so both the root and the member's reach came from the assigned spawner.
    EXPECT_FLOAT_EQ(root.transform().GetPosition().x, 3);
    EXPECT_FLOAT_EQ(spawner->transform().GetPosition().x, 0);
    EXPECT_FLOAT_EQ(mover->transform().GetPosition().x, 0);
}

} // namespace
} // namespace game
