/*
 * Runs LevelController against a small lane layout, a fake pickup spawner and a recorder of hub
 * notices. StartLevel handles the first event inside the call and later ones from a routine as
 * frames are stepped, while enemy and squad events raised by the tests decide the end. The fake
 * logs the frame of each request, so dispatch timing can be compared exactly. A level is won by an
 * enemy death that leaves no counted enemy after the last event is out, and lost by the squad's
 * death. Configs are passed by pointer and must stay alive while their level is in use.
 */
#include "game/core/LevelController.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "HubRecorder.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "game/core/LaneLayout.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Vector3;
using Notices = std::vector<std::string>;

// Frames of a quarter second keep game time exact, so delays land on known frames.
constexpr double Frame = 0.25;

// A pickup spawner that writes down what it was asked to create and on which frame.
class FakePowerupSpawner : public engine::Component, public IPowerupSpawner {
public:
    // Snapshot of one Spawn request, with the frame counter at the moment of the call.
    struct Placed {
        std::string prefab;
        Vector3 position;
        Quaternion rotation;
        int64_t frame;
    };
    struct Lane {
        // The address the controller passed, kept for an identity check and not as a copy of the
        // config.
        const LevelConfig* config;
        std::size_t entries;
        Vector3 position;
        Quaternion rotation;
        int64_t frame;
    };

    std::vector<Placed> placed;
    std::vector<Lane> lanes;
    // The pointers belong to the world and are only good while those pickups exist.
    std::vector<std::pair<engine::GameObject*, LevelEventType>> configured; // each placed pickup, with its event's kind
    bool failLanes = false;
    // Gives a test a way to queue more lanes while the controller is in the middle of creating
    // one.
    std::function<void()> duringFirstLane; // runs inside the first SpawnLane call

    engine::GameObject* Spawn(const engine::AssetKey& prefab, Vector3 position, Quaternion rotation) override
    {
        placed.push_back({prefab.key, position, rotation, world().time().frameCount});
        // A real object named after the template key is returned, so the later configure call can
        // be matched to its template by name.
        return &world().CreateObject(prefab.key);
    }

    engine::GameObject* SpawnLane(const LevelConfig& config, const std::vector<LanePowerupEntry>& entries,
                                  Vector3 position, Quaternion rotation) override
    {
        lanes.push_back({&config, entries.size(), position, rotation, world().time().frameCount});
        // The member is emptied before the function runs. It therefore fires once even if it leads
        // to another SpawnLane, and the function being executed is a separate object that the
        // reset cannot destroy.
        if (duringFirstLane) std::exchange(duringFirstLane, nullptr)();
        // The request is recorded above even when creation is made to fail, so a failed lane still
        // counts as an attempt.
        return failLanes ? nullptr : &world().CreateObject("Lane");
    }

    void ConfigurePowerup(engine::GameObject& pickup, const LevelConfig::LevelEvent& levelEvent) override
    {
        configured.emplace_back(&pickup, levelEvent.eventType);
    }

    std::vector<int64_t> PlacedFrames() const
    {
        std::vector<int64_t> frames;
        for (const Placed& p : placed) frames.push_back(p.frame);
        return frames;
    }
    std::vector<std::string> PlacedPrefabs() const
    {
        std::vector<std::string> prefabs;
        for (const Placed& p : placed) prefabs.push_back(p.prefab);
        return prefabs;
    }
    std::vector<int64_t> LaneFrames() const
    {
        std::vector<int64_t> frames;
        for (const Lane& l : lanes) frames.push_back(l.frame);
        return frames;
    }
};

// The defaults describe an event without a delay at the first centre slot, which exists in the
// fixture, so a test spells out just the values it is about.
LevelConfig::LevelEvent Event(LevelEventType type, float delay = 0.0f, LaneId lane = LaneId::Center,
                              LaneSlot slot = LaneSlot::First)
{
    LevelConfig::LevelEvent e;
    e.eventType = type;
    e.delayFromPrevious = delay;
    e.lane = lane;
    e.slot = slot;
    return e;
}

LevelConfig::LevelEvent LaneEvent(LaneId lane, std::size_t entries, float delay = 0.0f)
{
    LevelConfig::LevelEvent e = Event(LevelEventType::PowerupLane, delay, lane);
    // The entries stay default-constructed. The fake records how many there are and not what they
    // hold.
    e.lanePowerups.resize(entries);
    return e;
}

// A level whose nine pickup templates are all set, each to a key named after its kind.
LevelConfig Level(std::vector<LevelConfig::LevelEvent> events)
{
    LevelConfig level;
    level.weaponPowerupPrefab = engine::AssetKey("weapon");
    level.clonePowerupPrefab = engine::AssetKey("clone");
    level.clonePowerupStaticPrefab = engine::AssetKey("cloneStatic");
    level.bulletPowerupPrefab = engine::AssetKey("bullet");
    level.bulletMultiplierGatePrefab = engine::AssetKey("multiplier");
    level.addPlayerPowerupPrefab = engine::AssetKey("addPlayer");
    level.bombPowerupPrefab = engine::AssetKey("bomb");
    level.fighterJetPowerupPrefab = engine::AssetKey("jet");
    level.emptyPowerupPrefab = engine::AssetKey("empty");
    level.events = std::move(events);
    return level;
}

// Three lanes of anchors: centre slots 0-2 along +z facing back down the lanes, left slots 0-1,
// right slot 0. A level runner with a pickup spawner and a recorder of the level-flow notices.
class LevelControllerTest : public testing_support::WorldFixture {
protected:
    // The base set-up comes first because what follows needs the world. The controller's
    // references are filled in last, which is early enough because no level has been started yet.
    void SetUp() override
    {
        WorldFixture::SetUp();
        recorder = &world->CreateObject("Recorder").AddComponent<testkit::HubRecorder>();
        engine::GameObject& lanes = world->CreateObject("Lanes");
        layout = &lanes.AddComponent<LaneLayout>();
        // The centre anchors stand at z = 10, 20 and 30, so a pickup's position tells which slot
        // was used.
        for (int i = 0; i < 3; ++i)
            layout->centerLaneSlots.emplace_back(&Anchor(lanes, {0.0f, 0.0f, 10.0f * (i + 1)}));
        for (int i = 0; i < 2; ++i)
            layout->leftLaneSlots.emplace_back(&Anchor(lanes, {-2.0f, 0.0f, 10.0f * (i + 1)}));
        layout->rightLaneSlots.emplace_back(&Anchor(lanes, {2.0f, 0.0f, 10.0f}));
        spawner = &world->CreateObject("PowerupSpawner").AddComponent<FakePowerupSpawner>();
        controller = &world->CreateObject("LevelController").AddComponent<LevelController>();
        controller->laneLayout = engine::Ref<LaneLayout>(layout);
        controller->powerupSpawner = engine::Ref<IPowerupSpawner>(spawner);
    }

    // The parent is left at its default placement, so the local position given here is also the
    // world position that the tests compare with.
    engine::GameObject& Anchor(engine::GameObject& parent, Vector3 position)
    {
        engine::GameObject& anchor = world->CreateObject("Slot", &parent.transform());
        anchor.transform().localPosition = position;
        anchor.transform().localRotation = Quaternion::Euler(0.0f, 180.0f, 0.0f);
        return anchor;
    }

    // Reads the position from the anchor itself, so the expected value follows the layout. The
    // anchor must still exist.
    Vector3 CenterSlot(int index) const { return layout->centerLaneSlots[static_cast<std::size_t>(index)]->transform().GetPosition(); }

    void StepFrames(int frames) { Step(frames, Frame); }

    // Filters by level so that a test can compare the complete list of warnings without other log
    // lines getting in the way. It covers everything since logLines was last cleared.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> out;
        for (const auto& line : logLines)
            if (line.level == engine::LogLevel::Warning) out.push_back(line.text);
        return out;
    }

    // The world owns these components; the pointers are for access during a test.
    testkit::HubRecorder* recorder = nullptr;
    LaneLayout* layout = nullptr;
    FakePowerupSpawner* spawner = nullptr;
    LevelController* controller = nullptr;
};

// ---- dispatch timing ----

class LevelControllerTimingTest : public LevelControllerTest, public ::testing::WithParamInterface<bool> {};

// Runs once with and once without the fight event. The expected frames are the same, so pickups do
// not wait for the fight.
TEST_P(LevelControllerTimingTest, EventsGoOutOneAFrameEachDelayCountedFromTheFrameAfterThePreviousDispatch)
{
    const LevelConfig level = Level({
        Event(LevelEventType::WeaponPowerup, 0.0f),
        Event(LevelEventType::BulletPowerup, -1.0f, LaneId::Center, LaneSlot::Second), // no wait either
        Event(LevelEventType::BombPowerup, 2.0f, LaneId::Center, LaneSlot::Third),
        Event(LevelEventType::EmptyPowerup, 0.5f, LaneId::Left),
    });
    controller->StartLevel(&level); // frame 0: the first step runs inside the call
    // Raised after StartLevel because starting a level resets the fight state.
    if (GetParam()) EventManager::TriggerFightStarted();
    EXPECT_EQ(controller->IsFightStarted(), GetParam());

    // Frame 1 takes the second event; the third waits 2 s counted from frame 2 (8 frames: frame 10);
    // the fourth waits 0.5 s counted from frame 11 (frame 13).
    const std::vector<std::pair<int64_t, std::size_t>> placedAfterFrame = {
        {0, 1}, {1, 2}, {2, 2}, {9, 2}, {10, 3}, {11, 3}, {12, 3}, {13, 4}, {20, 4}};
    // The counts are checked just before and just after each dispatch. Frames 9 and 10, for
    // example, show that the third event is neither early nor late.
    for (const auto& [frame, count] : placedAfterFrame) {
        while (world->time().frameCount < frame) StepFrames(1);
        EXPECT_EQ(spawner->placed.size(), count) << "after frame " << frame;
    }
    EXPECT_EQ(spawner->PlacedFrames(), (std::vector<int64_t>{0, 1, 10, 13}));
    EXPECT_EQ(spawner->PlacedPrefabs(), (std::vector<std::string>{"weapon", "bullet", "bomb", "empty"}));
    // The index names the next event to go out, so 4 with four events means that none is left.
    EXPECT_EQ(controller->CurrentEventIndex(), 4);
    EXPECT_TRUE(controller->IsLevelRunning()) << "a level of pickups waits for an enemy death";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheFight, LevelControllerTimingTest, ::testing::Bool());

// The first pickup goes out on frame 0, and the 1 s wait of the second begins on frame 1 with time
// frozen. Twenty paused frames add nothing. The wait then takes four live frames of 0.25 s, ending
// on frame 24.
TEST_F(LevelControllerTest, DelaysDoNotAdvanceWhileTheGameIsPaused)
{
    const LevelConfig level = Level({Event(LevelEventType::EmptyPowerup), Event(LevelEventType::WeaponPowerup, 1.0f)});
    controller->StartLevel(&level);
    world->time().timeScale = 0.0f;
    StepFrames(20);
    EXPECT_EQ(spawner->placed.size(), 1u);
    world->time().timeScale = 1.0f;
    StepFrames(3);
    EXPECT_EQ(spawner->placed.size(), 1u);
    StepFrames(1);
    EXPECT_EQ(spawner->PlacedFrames(), (std::vector<int64_t>{0, 24}));
}

// ---- placing pickups ----

TEST_F(LevelControllerTest, EachPickupKindIsPlacedFromItsTemplateAtTheSlotOrWarnsWithoutIt)
{
    const struct {
        LevelEventType type;
        // A pointer to member lets the loop clear exactly the template under test and leave the
        // other eight set, so the warning can only concern that one.
        engine::AssetKey LevelConfig::*prefab;
        const char* key;
        const char* warning;
    } cases[] = {
        {LevelEventType::WeaponPowerup, &LevelConfig::weaponPowerupPrefab, "weapon",
         "Weapon powerup prefab not assigned on LevelConfig."},
        {LevelEventType::BulletPowerup, &LevelConfig::bulletPowerupPrefab, "bullet",
         "Bullet powerup prefab not assigned on LevelConfig."},
        {LevelEventType::BulletMultiplierGate, &LevelConfig::bulletMultiplierGatePrefab, "multiplier",
         "Bullet multiplier gate prefab not assigned on LevelConfig."},
        {LevelEventType::ClonePowerup, &LevelConfig::clonePowerupPrefab, "clone",
         "Clone powerup prefab not assigned on LevelConfig."},
        {LevelEventType::ClonePowerupStatic, &LevelConfig::clonePowerupStaticPrefab, "cloneStatic",
         "Static clone powerup prefab not assigned on LevelConfig."},
        {LevelEventType::EmptyPowerup, &LevelConfig::emptyPowerupPrefab, "empty",
         "Empty powerup prefab not assigned on LevelConfig."},
        {LevelEventType::AddPlayerPowerup, &LevelConfig::addPlayerPowerupPrefab, "addPlayer",
         "Add player powerup prefab not assigned on LevelConfig."},
        {LevelEventType::BombPowerup, &LevelConfig::bombPowerupPrefab, "bomb",
         "Bomb powerup prefab not assigned on LevelConfig."},
        {LevelEventType::FighterJetPowerup, &LevelConfig::fighterJetPowerupPrefab, "jet",
         "Fighter jet powerup prefab not assigned on LevelConfig."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The second slot has index 1, which keeps a controller that ignores the slot and uses
        // index 0 from passing.
        LevelConfig level = Level({Event(c.type, 0.0f, LaneId::Center, LaneSlot::Second)});
        spawner->placed.clear();
        spawner->configured.clear();
        logLines.clear();
        controller->StartLevel(&level);
        ASSERT_EQ(spawner->placed.size(), 1u);
        EXPECT_EQ(spawner->placed[0].prefab, c.key);
        ASSERT_EQ(spawner->configured.size(), 1u) << "the placed pickup is handed its event's values";
        EXPECT_EQ(spawner->configured[0].first->name, c.key);
        EXPECT_EQ(spawner->configured[0].second, c.type);
        EXPECT_EQ(spawner->placed[0].position, CenterSlot(1));
        EXPECT_EQ(spawner->placed[0].rotation, Quaternion::Euler(0.0f, 180.0f, 0.0f));
        EXPECT_TRUE(Warnings().empty());

        // An empty key stands for an unassigned template. The level is started again on the same
        // controller, and the unchanged counts of 1 show that nothing was placed or configured
        // this time.
        level.*c.prefab = engine::AssetKey();
        controller->StartLevel(&level);
        EXPECT_EQ(spawner->placed.size(), 1u);
        EXPECT_EQ(spawner->configured.size(), 1u);
        EXPECT_EQ(Warnings(), (std::vector<std::string>{c.warning}));
    }
}

TEST_F(LevelControllerTest, WithoutAPickupSpawnerPickupsAndLanesPlaceNothingSilently)
{
    controller->powerupSpawner = nullptr;
    LevelConfig level; // no templates either: the missing spawner comes first and says nothing
    for (LevelEventType type : {LevelEventType::WeaponPowerup, LevelEventType::BulletPowerup,
                                LevelEventType::BulletMultiplierGate, LevelEventType::ClonePowerup,
                                LevelEventType::ClonePowerupStatic, LevelEventType::PowerupLane,
                                LevelEventType::EmptyPowerup, LevelEventType::AddPlayerPowerup,
                                LevelEventType::BombPowerup, LevelEventType::FighterJetPowerup})
        level.events.push_back(Event(type));
    controller->StartLevel(&level);
    // Ten events without delays go out one per frame, the first inside StartLevel, so the tenth is
    // due on frame 9. Twelve frames leave some room.
    StepFrames(12);
    EXPECT_EQ(controller->CurrentEventIndex(), 10);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(spawner->placed.empty());
    EXPECT_TRUE(spawner->lanes.empty());
}

TEST_F(LevelControllerTest, AMissingSlotWarnsWithTheLaneAndSlotNamesAndTheLevelGoesOn)
{
    // Destroying the anchor leaves its element in the list, so the Center/Second case below tests
    // a dead handle and not a lane that is too short.
    world->Destroy(*layout->centerLaneSlots[1]);
    Step();
    // Slot names count from one and indices from zero: Fifth means index 4, while the right lane
    // has only index 0. Values outside the enums are printed as their number, as in "7" and "20".
    // A lane event looks up its slot just as a single pickup does.
    const struct {
        LaneId lane;
        LaneSlot slot;
        LevelEventType type;
        const char* warning;
    } cases[] = {
        {LaneId::Right, LaneSlot::Fifth, LevelEventType::WeaponPowerup, "No lane slot for Right index Fifth"},
        {LaneId::Left, LaneSlot::Third, LevelEventType::BombPowerup, "No lane slot for Left index Third"},
        {LaneId::Center, LaneSlot::Second, LevelEventType::EmptyPowerup, "No lane slot for Center index Second"},
        {static_cast<LaneId>(7), LaneSlot::First, LevelEventType::WeaponPowerup, "No lane slot for 7 index First"},
        {LaneId::Left, static_cast<LaneSlot>(20), LevelEventType::WeaponPowerup, "No lane slot for Left index 20"},
        {LaneId::Right, LaneSlot::Fifteenth, LevelEventType::PowerupLane, "No lane slot for Right index Fifteenth"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // The second event uses the default slot, which is present, so the bomb can be placed if
        // the missing slot has not stopped the level.
        const LevelConfig level = Level({Event(c.type, 0.0f, c.lane, c.slot), Event(LevelEventType::BombPowerup)});
        spawner->placed.clear();
        logLines.clear();
        controller->StartLevel(&level);
        EXPECT_EQ(Warnings(), (std::vector<std::string>{c.warning}));
        EXPECT_TRUE(spawner->placed.empty());
        EXPECT_TRUE(spawner->lanes.empty());
        StepFrames(1);
        EXPECT_EQ(spawner->PlacedPrefabs(), (std::vector<std::string>{"bomb"})) << "the next event still goes out";
    }
}

// ---- lanes of pickups ----

TEST_F(LevelControllerTest, ALaneCreatedInTheStepThatQueuesItDoesNotBlockTheNextLane)
{
    // The first lane goes out on frame 0 and the obstacle on frame 1. The 0.5 s delay then counts
    // from frame 2 and takes two frames, which puts the second lane on frame 4.
    const LevelConfig level = Level({LaneEvent(LaneId::Center, 2), Event(LevelEventType::EmptyPowerup),
                                     LaneEvent(LaneId::Right, 1, 0.5f)});
    controller->StartLevel(&level);
    // The lane already exists when StartLevel returns: it is queued and created in the same step.
    ASSERT_EQ(spawner->lanes.size(), 1u);
    StepFrames(6);
    ASSERT_EQ(spawner->lanes.size(), 2u);
    EXPECT_EQ(spawner->LaneFrames(), (std::vector<int64_t>{0, 4}));
    EXPECT_EQ(spawner->lanes[0].config, &level);
    EXPECT_EQ(spawner->lanes[0].entries, 2u);
    EXPECT_EQ(spawner->lanes[0].position, CenterSlot(0));
    EXPECT_EQ(spawner->lanes[0].rotation, Quaternion::Euler(0.0f, 180.0f, 0.0f));
    EXPECT_EQ(spawner->lanes[1].entries, 1u);
    EXPECT_EQ(spawner->lanes[1].position, (Vector3{2.0f, 0.0f, 10.0f}));
}

TEST_F(LevelControllerTest, QueuedLanesAreCreatedUnderThePerFrameBudget)
{
    // Frames are relative to the start of each case. With a budget of 2, the first lane and one
    // queued lane fit into the starting frame and the third follows on the next. Budgets below 1
    // must still create one lane per frame, or the queue would never drain.
    const struct {
        int32_t budget;
        std::vector<int64_t> frames;
    } cases[] = {
        {1, {0, 1, 2}},
        {0, {0, 1, 2}}, // below 1 counts as 1
        {-3, {0, 1, 2}},
        {2, {0, 0, 1}},
        {3, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        controller->powerupLaneSpawnBudgetPerFrame = c.budget;
        const LevelConfig level = Level({LaneEvent(LaneId::Center, 1)});
        spawner->lanes.clear();
        // The frame counter runs on across the cases, so each needs its own starting point.
        const int64_t start = world->time().frameCount;
        // Two more lane events arrive while the first lane is being created: three queued in one frame.
        spawner->duringFirstLane = [this] {
            controller->QueuePowerupLane(LaneEvent(LaneId::Left, 1));
            controller->QueuePowerupLane(LaneEvent(LaneId::Right, 1));
        };
        controller->StartLevel(&level);
        StepFrames(4);
        ASSERT_EQ(spawner->lanes.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(spawner->lanes[i].frame - start, c.frames[i]) << "lane " << i;
        // The left lane was queued before the right one, and their x positions of -2 and 2 show
        // that the order was kept.
        EXPECT_EQ(spawner->lanes[1].position.x, -2.0f) << "first in, first out";
        EXPECT_EQ(spawner->lanes[2].position.x, 2.0f);
    }
}

TEST_F(LevelControllerTest, TheEndOfTheLevelDropsTheLanesStillQueued)
{
    const LevelConfig level = Level({LaneEvent(LaneId::Center, 1)});
    // One lane is created inside StartLevel, and the two queued from here are still waiting when
    // it returns.
    spawner->duringFirstLane = [this] {
        controller->QueuePowerupLane(LaneEvent(LaneId::Left, 1));
        controller->QueuePowerupLane(LaneEvent(LaneId::Right, 1));
    };
    controller->StartLevel(&level);
    EventManager::TriggerEnemyDied(); // every event is out: this death wins
    // Five frames are more than the two waiting lanes would have needed, so a count that stays at
    // 1 means they were dropped.
    StepFrames(5);
    EXPECT_EQ(spawner->lanes.size(), 1u);

    // The hook was used up by the first level, so this start queues one lane. The total of 2 shows
    // that no old lanes come along.
    controller->StartLevel(&level); // the next level starts with an empty queue
    StepFrames(5);
    EXPECT_EQ(spawner->lanes.size(), 2u);
}

TEST_F(LevelControllerTest, ALaneTheSpawnerCannotCreateIsReported)
{
    // The fake answers with null, which the controller has to take as a failure and report in the
    // log.
    spawner->failLanes = true;
    const LevelConfig level = Level({LaneEvent(LaneId::Center, 3)});
    controller->StartLevel(&level);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              "PowerupSpawner failed to create a lane instance. Check its lane prefab assignment."}));
}

// ---- enemies, win and loss ----

TEST_F(LevelControllerTest, TheDeathThatEmptiesTheCountAfterTheLastDispatchWins)
{
    // The group event carries no prefabs, so it creates no enemies. The count in this test comes
    // from the spawn and death events raised by hand.
    const LevelConfig level = Level({Event(LevelEventType::EnemyGroup), Event(LevelEventType::EmptyPowerup, 1.0f)});
    controller->StartLevel(&level);
    EventManager::TriggerEnemySpawned();
    EventManager::TriggerEnemySpawned();
    EXPECT_EQ(controller->ActiveEnemies(), 2);
    EventManager::TriggerEnemyDied();
    EventManager::TriggerEnemyDied();
    EXPECT_EQ(controller->ActiveEnemies(), 0);
    // The count has reached 0, but the second event is still waiting, so this death must not win.
    EXPECT_TRUE(controller->IsLevelRunning()) << "the last counted enemy died before the last event";

    StepFrames(5); // the obstacle goes out on frame 5
    ASSERT_EQ(controller->CurrentEventIndex(), 2);
    // The condition is evaluated at a death and not by polling. An empty field after the last
    // event is not enough to end the level.
    StepFrames(10);
    EXPECT_TRUE(controller->IsLevelRunning()) << "no enemy death since: the level waits";

    EventManager::TriggerEnemySpawned();
    EventManager::TriggerEnemySpawned();
    EventManager::TriggerEnemySpawned();
    EventManager::TriggerEnemyDied();
    EventManager::TriggerEnemyDied();
    EXPECT_TRUE(controller->IsLevelRunning()) << "one enemy is still alive";
    EXPECT_EQ(controller->ActiveEnemies(), 1);
    EventManager::TriggerEnemyDied();
    // The general end notice comes before the specific one, and listeners may rely on that order.
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted", "LevelEnded(true)", "LevelCompleted"}));
    EXPECT_FALSE(controller->IsLevelRunning());
    EXPECT_TRUE(controller->IsLevelEnded());
}

TEST_F(LevelControllerTest, ALevelOfPickupsIsWonOnlyAtAnEnemyDeath)
{
    const LevelConfig level = Level({Event(LevelEventType::EmptyPowerup), Event(LevelEventType::WeaponPowerup)});
    controller->StartLevel(&level);
    StepFrames(20);
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted"}));
    // No spawn was reported, so the count is already 0. The death must not take it below zero and
    // still counts as the one that wins.
    EventManager::TriggerEnemyDied();
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted", "LevelEnded(true)", "LevelCompleted"}));
}

TEST_F(LevelControllerTest, AnEmptyEventListIsWonAtItsStart)
{
    const LevelConfig level;
    controller->StartLevel(&level);
    // Even here the start is announced before the end, so listeners see a complete pair, all
    // within the StartLevel call.
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted", "LevelEnded(true)", "LevelCompleted"}));
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"LevelConfig contains no events. Level will complete immediately."}));
    EXPECT_TRUE(controller->IsLevelEnded());
}

TEST_F(LevelControllerTest, EnemyNoticesOutsideARunningLevelEndNothing)
{
    // These arrive before any level has started, so they must neither end something nor leave a
    // count for the first level to inherit.
    EventManager::TriggerEnemySpawned();
    EventManager::TriggerEnemyDied();
    EXPECT_EQ(controller->ActiveEnemies(), 0);
    EXPECT_TRUE(recorder->notices.empty()) << "no level has started";

    const LevelConfig level = Level({Event(LevelEventType::EmptyPowerup)});
    controller->StartLevel(&level);
    EventManager::TriggerEnemyDied();
    // Drops the notices of the regular win, so the list that is checked holds only what the later
    // events cause.
    recorder->Clear();
    EventManager::TriggerEnemySpawned();
    EventManager::TriggerEnemyDied();
    EventManager::TriggerEnemyDied();
    EXPECT_EQ(controller->ActiveEnemies(), 0);
    EXPECT_TRUE(recorder->notices.empty()) << "a level ends once";
}

TEST_F(LevelControllerTest, AnEnemyCountedWhileTheStartIsAnnouncedDoesNotCarryIntoTheLevel)
{
    // The hook raises the spawn while StartLevel is still announcing the start. The count must be
    // 0 once the call returns, or the level would wait for the death of an enemy it never had.
    recorder->onLevelStarted = [] { EventManager::TriggerEnemySpawned(); };
    const LevelConfig level = Level({Event(LevelEventType::EmptyPowerup)});
    controller->StartLevel(&level);
    EXPECT_EQ(controller->ActiveEnemies(), 0);
    // Removed so that the next spawn comes from the test alone and shows that counting works once
    // the level runs.
    recorder->onLevelStarted = nullptr;
    EventManager::TriggerEnemySpawned();
    EXPECT_EQ(controller->ActiveEnemies(), 1);
}

TEST_F(LevelControllerTest, TheSquadsDeathLosesTheLevelOnceAndStopsTheDispatch)
{
    const LevelConfig level = Level({Event(LevelEventType::EmptyPowerup), Event(LevelEventType::WeaponPowerup, 1.0f)});
    controller->StartLevel(&level);
    EventManager::TriggerEnemySpawned();
    // This frame begins the 1 s wait of the second event, so the squad dies with a dispatch
    // pending.
    StepFrames(1);
    EventManager::TriggerSquadDied();
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted", "LevelEnded(false)", "LevelFailed"}));
    // The living enemy is dropped from the count at the end of the level, although its death was
    // never reported.
    EXPECT_EQ(controller->ActiveEnemies(), 0);
    EventManager::TriggerSquadDied();
    EXPECT_EQ(recorder->notices.size(), 3u) << "a second squad death raises nothing";
    // The weapon was due on frame 5. Ten more frames pass that point, so its absence means the
    // dispatch stopped.
    StepFrames(10);
    EXPECT_EQ(spawner->PlacedPrefabs(), (std::vector<std::string>{"empty"})) << "the waiting event never goes out";
}

TEST_F(LevelControllerTest, ASquadDeathWhileNoLevelRunsEndsNothing)
{
    const LevelConfig level = Level({Event(LevelEventType::EmptyPowerup)});
    // The cases run in sequence on one controller, so each arrangement also has to leave it with
    // no level running. The last one starts a level and then stops it by a start that fails for
    // lack of a layout.
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"before any level", [] {}},
        {"after a start without a config", [this] { controller->StartLevel(nullptr); }},
        {"after a level replaced by a start without a layout",
         [&, this] {
             controller->StartLevel(&level);
             controller->laneLayout = nullptr;
             controller->StartLevel(&level);
             controller->laneLayout = engine::Ref<LaneLayout>(layout);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Clears the notice of the level started in the last case, leaving just what the squad's
        // death might add.
        recorder->Clear();
        EventManager::TriggerSquadDied();
        EXPECT_TRUE(recorder->notices.empty());
        EXPECT_FALSE(controller->IsLevelEnded());
    }
}

// ---- starting over ----

TEST_F(LevelControllerTest, StartingALevelWhileOneRunsStopsItWithoutAnEnd)
{
    const LevelConfig first = Level({Event(LevelEventType::EmptyPowerup), Event(LevelEventType::WeaponPowerup, 1.0f)});
    const LevelConfig second = Level({Event(LevelEventType::BombPowerup)});
    controller->StartLevel(&first);
    // The fight flag and the enemy count are set on purpose, so that finding them reset after the
    // second start means something.
    EventManager::TriggerFightStarted();
    EventManager::TriggerEnemySpawned();
    controller->StartLevel(&second);
    // Two starts without an end between them: a replaced level counts as neither won nor lost, so
    // listeners cannot assume that starts and ends pair up.
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted", "LevelStarted"}));
    EXPECT_FALSE(controller->IsFightStarted());
    EXPECT_EQ(controller->ActiveEnemies(), 0);
    EXPECT_EQ(controller->CurrentConfig(), &second);
    StepFrames(10);
    // The first level's weapon would have been due on frame 5. The replacement has to cancel that
    // wait, while its own bomb goes out at once.
    EXPECT_EQ(spawner->PlacedPrefabs(), (std::vector<std::string>{"empty", "bomb"}));
}

TEST_F(LevelControllerTest, ALevelStartedInTheFrameOfAWinIsDispatchedOnceAFrame)
{
    const LevelConfig won = Level({Event(LevelEventType::EmptyPowerup), Event(LevelEventType::EmptyPowerup),
                                   Event(LevelEventType::EmptyPowerup)});
    const LevelConfig next = Level({Event(LevelEventType::WeaponPowerup), Event(LevelEventType::BombPowerup),
                                    Event(LevelEventType::FighterJetPowerup)});
    controller->StartLevel(&won);
    // The three obstacles go out on frames 0, 1 and 2, so the win and the next start both fall on
    // frame 2.
    StepFrames(2);
    EventManager::TriggerEnemyDied();
    ASSERT_TRUE(controller->IsLevelEnded());
    controller->StartLevel(&next); // the won level's dispatch has not taken its next step yet
    StepFrames(5);
    EXPECT_EQ(spawner->PlacedPrefabs(), (std::vector<std::string>{"empty", "empty", "empty", "weapon", "bomb", "jet"}));
    // Frame 2 appears twice because the new level's first event goes out inside StartLevel. If the
    // old routine went on with the new level, bomb and jet would come too early or share a frame.
    EXPECT_EQ(spawner->PlacedFrames(), (std::vector<int64_t>{0, 1, 2, 2, 3, 4}));
}

TEST_F(LevelControllerTest, AStartWithoutAConfigOrALayoutWarnsAndRunsNothing)
{
    const LevelConfig level = Level({Event(LevelEventType::EmptyPowerup)});
    // The cases share one controller and their order matters. A refused start leaves the ended
    // flag of a won level set, and the next case clears it by starting a level. A refused start
    // also stops a level that was running.
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool missingLayout;
        bool endedAfter;
    } cases[] = {
        {"idle, no config", [] {}, false, false},
        {"idle, no layout", [] {}, true, false},
        {"after a win, no config", [&, this] { controller->StartLevel(&level); EventManager::TriggerEnemyDied(); }, false,
         true},
        {"while running, no layout", [&, this] { controller->StartLevel(&level); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        recorder->Clear();
        logLines.clear();
        // The layout is taken away for the refused start alone and put back afterwards, because
        // later cases need it to start a level.
        if (c.missingLayout) controller->laneLayout = nullptr;
        controller->StartLevel(c.missingLayout ? &level : nullptr);
        controller->laneLayout = engine::Ref<LaneLayout>(layout);
        EXPECT_EQ(Warnings(), (std::vector<std::string>{"LevelController missing config or layout."}));
        EXPECT_TRUE(recorder->notices.empty());
        EXPECT_FALSE(controller->IsLevelRunning());
        EXPECT_EQ(controller->IsLevelEnded(), c.endedAfter);
    }
}

TEST_F(LevelControllerTest, EnemyGroupsAndWavesAreDispatchedAndTheirRoutinesEndWithTheLevel)
{
    const LevelConfig level = Level({Event(LevelEventType::EnemyGroup), Event(LevelEventType::EnemyWave),
                                     Event(LevelEventType::EmptyPowerup), Event(static_cast<LevelEventType>(42))});
    controller->StartLevel(&level);
    // Four events without delays go out on frames 0 to 3, so the index reaches 4 with the unknown
    // kind included.
    StepFrames(3);
    EXPECT_EQ(controller->CurrentEventIndex(), 4) << "an unknown kind goes out and does nothing";
    EXPECT_EQ(controller->ActiveEnemies(), 0);
    // The group names its (empty) id; the wave waits for the fight and says nothing yet.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Enemy group event  is missing prefabs."}));
    // The last event is out and no enemy is counted, so this death wins even though the wave is
    // still waiting for the fight.
    EventManager::TriggerEnemyDied();
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted", "LevelEnded(true)", "LevelCompleted"}));
    // Routines notice the end of the level when they next run, so one more frame is needed before
    // the count can reach 0.
    StepFrames(1);
    EXPECT_EQ(world->Routines().Count(), 0u) << "the dispatch routine ends at its next step";
}

} // namespace
} // namespace game
