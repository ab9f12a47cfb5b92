/*
 * Runs enemy groups and waves through a real level runner, spawner and pool, and checks which
 * enemies appear, where and on which frame. A test builds a level from events and starts it; the
 * runner places groups at once within a budget per frame, while waves wait for the fight to start.
 * Each enemy template carries a probe that logs its activation into one shared list, which the
 * tests compare with expected names, places and frames. Since waves read their event in the
 * level's config, that config must stay alive while they run.
 */
#include "game/core/EnemySpawner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/combat/EnemyTestFixture.h"
#include "game/core/LaneLayout.h"
#include "game/core/LevelController.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Vector3;
using Event = LevelConfig::LevelEvent;

// Half a turn about y, so that enemies on a slot look back toward negative z, where the squad
// stands.
const Quaternion SlotFacing = Quaternion::Euler(0, 180, 0);
// Position of the first centre slot, from which the expected places are computed.
const Vector3 CenterFirst{0, 0, 20};

// Each enemy writes down where and when it became active.
struct Arrival {
    std::string name;
    Vector3 position;
    Quaternion rotation;
    int64_t frame;
};

class SpawnProbe : public engine::Component {
public:
    std::vector<Arrival>* sink = nullptr;

protected:
    void OnEnable() override
    {
        // The sink is assigned after AddComponent returns, so a probe enabled before that logs
        // nothing. A pooled enemy that is enabled again logs a second arrival.
        if (sink != nullptr)
            sink->push_back({gameObject().name, transform().GetPosition(), transform().GetRotation(), world().time().frameCount});
    }
};

// Lane and slot keep their defaults, which lead to the first centre slot. The id matters only for
// the warnings, where it is printed.
Event Group(std::vector<engine::AssetKey> templates, int32_t count = 3, std::string id = "g1")
{
    Event e;
    e.id = std::move(id);
    e.eventType = LevelEventType::EnemyGroup;
    e.enemyGroupPrefabs = std::move(templates);
    e.enemyGroupCount = count;
    return e;
}

// An empty template list is valid for a wave and makes the pool's default enemy come, whereas a
// group without templates is refused.
Event Wave(std::vector<engine::AssetKey> templates = {}, int32_t count = 5, std::string id = "w1")
{
    Event e;
    e.id = std::move(id);
    e.eventType = LevelEventType::EnemyWave;
    e.enemyWavePrefabs = std::move(templates);
    e.enemyCount = count;
    return e;
}

LevelConfig Level(std::vector<Event> events)
{
    LevelConfig level;
    level.events = std::move(events);
    return level;
}

// Lane anchors (centre slots at z = 20 and 40 facing back down the lane, a left slot), the
// level runner with an enemy spawner, the pool with three templates (C the default) and a squad
// far behind the slots, so nothing reaches it.
class EnemySpawnerTest : public testkit::EnemyFixture {
protected:
    void SetUp() override
    {
        EnemyFixture::SetUp();
        // The templates come before the scene, because BuildScene hands the third one to the pool
        // as its default.
        a = ProbedTemplate("A");
        b = ProbedTemplate("B");
        c = ProbedTemplate("C");
        BuildScene();
    }

    // Wires the parts by hand: the layout gets its slots, then the runner gets the layout and the
    // spawner. Only two centre slots and one left slot exist, so the right lane and any later
    // centre slot serve as missing places in the tests.
    void BuildScene(bool withPool = true)
    {
        CreateSquad({{0, 0, -50}}, {0, 0, -50});
        engine::GameObject& lanes = world->CreateObject("Lanes");
        layout = &lanes.AddComponent<LaneLayout>();
        layout->centerLaneSlots.emplace_back(&Anchor(lanes, CenterFirst));
        layout->centerLaneSlots.emplace_back(&Anchor(lanes, {0, 0, 40}));
        layout->leftLaneSlots.emplace_back(&Anchor(lanes, {-3, 0, 20}));
        spawner = &world->CreateObject("EnemySpawner").AddComponent<EnemySpawner>();
        runner = &world->CreateObject("LevelController").AddComponent<LevelController>();
        runner->laneLayout = layout;
        runner->enemySpawner = spawner;
        pool = withPool ? &CreatePool(c) : nullptr;
        if (pool != nullptr) pool->prewarmStartDelaySeconds = 0.0f; // its routine ends before the tests count routines
        // Arrivals logged while the scene was built must not count toward a test.
        arrivals.clear();
    }

    // Replaces the world and points layout, spawner, runner and pool at the new scene. References
    // taken from the old scene must not be used afterwards, and spawn points have to be added
    // again. The template keys stay valid.
    void FreshScene(bool withPool = true)
    {
        FreshWorld();
        BuildScene(withPool);
    }

    engine::AssetKey ProbedTemplate(const std::string& name, testkit::EnemySpec spec = {})
    {
        spec.moveSpeed = 0.0f; // they stay where they were placed
        // The probes hold a pointer to the fixture's own list, so it survives a change of world
        // and collects from each scene in turn.
        spec.extra = [this](engine::GameObject& o) { o.AddComponent<SpawnProbe>().sink = &arrivals; };
        return EnemyTemplate(name, spec);
    }

    engine::GameObject& Anchor(engine::GameObject& parent, Vector3 position)
    {
        engine::GameObject& anchor = world->CreateObject("Slot", &parent.transform());
        anchor.transform().localPosition = position;
        anchor.transform().localRotation = SlotFacing;
        return anchor;
    }

    // Adds the point to the current spawner, so it has to be called after FreshScene, never
    // before.
    engine::GameObject& SpawnPoint(Vector3 position, float yaw)
    {
        engine::GameObject& point = world->CreateObject("SpawnPoint");
        point.transform().SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
        spawner->spawnPoints.emplace_back(&point);
        return point;
    }

    // Copies the config into the fixture because the runner is given a pointer and waves keep
    // reading through it. The callers pass temporaries, which are gone when this call returns.
    void Play(const LevelConfig& config)
    {
        level = config;
        runner->StartLevel(&level);
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const Arrival& x : arrivals) out.push_back(x.name);
        return out;
    }
    // Frames are counted from the given one, so 0 means that the enemy appeared during the call
    // that started the level, before any frame ran.
    std::vector<int64_t> FramesFrom(int64_t start) const
    {
        std::vector<int64_t> out;
        for (const Arrival& x : arrivals) out.push_back(x.frame - start);
        return out;
    }
    void KillAll()
    {
        // The living are gathered into a separate list first, so deaths that change the pool's
        // active set do not disturb the loop. The damage is the largest int32 value.
        std::vector<EnemyHealth*> living;
        pool->GetActiveEnemyHealth(&living);
        for (EnemyHealth* h : living) h->TakeDamage(2147483647);
    }

    engine::AssetKey a, b, c;
    LaneLayout* layout = nullptr;
    EnemySpawner* spawner = nullptr;
    LevelController* runner = nullptr;
    EnemyPoolManager* pool = nullptr;
    LevelConfig level;
    std::vector<Arrival> arrivals;
};

// ---- the spawner ----

TEST_F(EnemySpawnerTest, SpawnAtPositionTakesTheOverrideWhenValidElseThePoolsDefault)
{
    spawner->SpawnAtPosition({1, 0, 1}, {}, a);
    // An invalid key and an omitted argument both fall back to the default, C.
    spawner->SpawnAtPosition({2, 0, 2}, {}, engine::AssetKey());
    spawner->SpawnAtPosition({3, 0, 3}, {});
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "C"}));
    EXPECT_EQ(arrivals[0].position, Vector3(1, 0, 1));

    FreshScene(false);
    // Without a pool the spawner returns null and stays silent; the group code gives its own
    // warning for that case.
    EXPECT_EQ(spawner->SpawnAtPosition({}, {}, a), nullptr);
    EXPECT_TRUE(arrivals.empty());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(EnemySpawnerTest, ARandomSpawnPointIsAnyOfThePointsOrNoneWithoutPoints)
{
    EXPECT_EQ(spawner->GetRandomSpawnPoint(), nullptr);
    std::set<engine::GameObject*> points{&SpawnPoint({5, 0, 5}, 0), &SpawnPoint({-5, 0, 5}, 0), &SpawnPoint({0, 0, 9}, 0)};
    std::set<engine::GameObject*> drawn;
    // With three equally likely points, the chance that 60 draws miss one is below one in a
    // billion.
    for (int i = 0; i < 60; ++i) drawn.insert(spawner->GetRandomSpawnPoint());
    EXPECT_EQ(drawn, points);
}

// ---- groups ----

TEST_F(EnemySpawnerTest, AGroupPlacesItsEnemiesAtOnceOnARingAroundTheSlotAlongTheWorldAxes)
{
    for (const float jitter : {0.0f, 0.25f}) {
        SCOPED_TRACE(jitter);
        FreshScene();
        Event group = Group({a});
        group.enemyGroupRandomness = jitter;
        const int64_t start = world->time().frameCount;
        Play(Level({group}));
        ASSERT_EQ(arrivals.size(), 3u) << "three enemies fit in one frame's budget of 4";
        EXPECT_EQ(FramesFrom(start), (std::vector<int64_t>{0, 0, 0}));
        for (int i = 0; i < 3; ++i) {
            // The angles are 0, 120 and 240 degrees, so the first enemy stands at (1.5, 0, 20). If
            // the ring turned with the slot, which faces 180 degrees, that enemy would be at x =
            // -1.5 instead.
            const float angle = 6.2831855f / 3.0f * static_cast<float>(i);
            const Vector3 ring = CenterFirst + Vector3(1.5f * std::cos(angle), 0, 1.5f * std::sin(angle));
            const Vector3 off = arrivals[static_cast<std::size_t>(i)].position - ring;
            // The jitter applies to x and z separately, so each axis is bounded by itself. The
            // small extra amount absorbs float rounding, which matters when the jitter is 0.
            EXPECT_LE(std::abs(off.x), jitter + 1e-5f);
            EXPECT_LE(std::abs(off.z), jitter + 1e-5f);
            EXPECT_EQ(off.y, 0.0f);
            EXPECT_LT(engine::Angle(arrivals[static_cast<std::size_t>(i)].rotation, SlotFacing), 0.01f);
        }
        EXPECT_EQ(runner->ActiveEnemies(), 3) << "the runner counts the pool's spawn notices";
        EXPECT_EQ(hub->spawned, 3);
    }
}

TEST_F(EnemySpawnerTest, AGroupCountOfZeroOrLessPlacesOneEnemyRadiusAwayAlongX)
{
    // A count below one is raised to one, whose angle is 0: it lands at (1.5, 0, 20), not on the
    // slot itself.
    for (const int32_t count : {0, -4}) {
        SCOPED_TRACE(count);
        FreshScene();
        Event group = Group({a}, count);
        group.enemyGroupRandomness = 0.0f;
        Play(Level({group}));
        ASSERT_EQ(arrivals.size(), 1u);
        EXPECT_LT(engine::Distance(arrivals[0].position, CenterFirst + Vector3(1.5f, 0, 0)), 1e-5f);
    }
}

TEST_F(EnemySpawnerTest, ALargeGroupIsSpreadOverFramesByTheBudget)
{
    runner->enemyGroupSpawnBudgetPerFrame = 4;
    const int64_t start = world->time().frameCount;
    Play(Level({Group({a}, 10)}));
    Frames(4);
    // Ten enemies at four per frame come as 4, 4 and 2. The first batch is placed inside the call
    // that starts the level, hence frame 0.
    EXPECT_EQ(FramesFrom(start), (std::vector<int64_t>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2}));

    FreshScene();
    runner->enemyGroupSpawnBudgetPerFrame = -3; // counts as 1
    const int64_t again = world->time().frameCount;
    Play(Level({Group({a}, 3)}));
    Frames(4);
    EXPECT_EQ(FramesFrom(again), (std::vector<int64_t>{0, 1, 2}));
}

TEST_F(EnemySpawnerTest, GroupTemplatesAreUsedInTurnAndAnInvalidOneLeavesItsPlacesEmptyWithoutCost)
{
    Event group = Group({a, b}, 5);
    group.enemyGroupRandomness = 0.0f;
    Play(Level({group}));
    Frames(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "A", "B", "A"}));

    FreshScene();
    runner->enemyGroupSpawnBudgetPerFrame = 2;
    // Ring positions 0, 2 and 4 take A, while 1 and 3 fall to the invalid key. With a budget of 2,
    // positions 0 and 2 are filled in frame 0 and position 4 in frame 1. If skipped places used
    // the budget too, the frames would be 0, 1, 2.
    group.enemyGroupPrefabs = {a, engine::AssetKey()};
    const int64_t start = world->time().frameCount;
    Play(Level({group}));
    Frames(3);
    ASSERT_EQ(Names(), (std::vector<std::string>{"A", "A", "A"}));
    EXPECT_EQ(FramesFrom(start), (std::vector<int64_t>{0, 0, 1})) << "only created enemies use the budget";
    for (const int i : {0, 2, 4}) {
        const float angle = 6.2831855f / 5.0f * static_cast<float>(i);
        const Vector3 ring = CenterFirst + Vector3(1.5f * std::cos(angle), 0, 1.5f * std::sin(angle));
        // Halving the ring position gives the arrival index: 0, 2, 4 become 0, 1, 2. The gaps show
        // that the ring is still divided by 5, not by the number of enemies created.
        EXPECT_LT(engine::Distance(arrivals[static_cast<std::size_t>(i / 2)].position, ring), 1e-4f) << "ring position " << i;
    }
}

TEST_F(EnemySpawnerTest, ANegativeRadiusOrJitterCountsAsZero)
{
    struct Case {
        float radius;
        float jitter;
    };
    // In each case radius and jitter both end up as zero, so the four enemies share the slot's
    // exact position. A radius of -1 used as it is would put them one unit away.
    for (const Case& x : {Case{-1.0f, 0.0f}, Case{0.0f, -1.0f}, Case{-2.0f, -0.5f}}) {
        SCOPED_TRACE("radius " + std::to_string(x.radius) + ", jitter " + std::to_string(x.jitter));
        FreshScene();
        Event group = Group({a}, 4);
        group.enemyGroupRadius = x.radius;
        group.enemyGroupRandomness = x.jitter;
        Play(Level({group}));
        ASSERT_EQ(arrivals.size(), 4u);
        for (const Arrival& e : arrivals) EXPECT_LT(engine::Distance(e.position, CenterFirst), 1e-5f);
    }
}

TEST_F(EnemySpawnerTest, AGroupThatCannotPlaceWarnsAndCreatesNothing)
{
    struct Case {
        const char* name;
        Event group;
        bool withPool;
        std::vector<std::string> warnings;
    };
    // The scene has no fifteenth centre slot and no slot at all in the right lane, so these two
    // fail for different reasons but with the same form of warning.
    Event noSlot = Group({a});
    noSlot.slot = LaneSlot::Fifteenth;
    Event wrongLane = Group({a});
    wrongLane.lane = LaneId::Right;
    const Case cases[] = {
        {"no slot", noSlot, true, {"No lane slot for Center index Fifteenth"}},
        {"no slot in the lane", wrongLane, true, {"No lane slot for Right index First"}},
        {"no templates", Group({}), true, {"Enemy group event g1 is missing prefabs."}},
        {"no templates, no id", Group({}, 3, ""), true, {"Enemy group event  is missing prefabs."}},
        {"no pool", Group({a}), false, {"EnemyPoolManager is not available for spawning enemy groups."}},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.name);
        FreshScene(x.withPool);
        // Removes lines logged while the scene was built, so that the comparison sees only this
        // group's warnings.
        logLines.clear();
        Play(Level({x.group}));
        Frames(2);
        EXPECT_TRUE(arrivals.empty());
        EXPECT_EQ(Warnings(), x.warnings);
    }
}

// ---- waves ----

TEST_F(EnemySpawnerTest, AWaveWaitsForTheFightAndBringsNothingIfTheLevelEndsFirst)
{
    SpawnPoint({4, 0, 30}, 180);
    Play(Level({Wave({a}, 2)}));
    Frames(8);
    EXPECT_TRUE(arrivals.empty()) << "no enemy before the fight button";
    EventManager::TriggerFightStarted();
    const int64_t start = world->time().frameCount;
    Frames(1);
    EXPECT_EQ(FramesFrom(start), (std::vector<int64_t>{1})) << "the wave sees the fight on its next frame";

    FreshScene();
    SpawnPoint({4, 0, 30}, 180);
    Play(Level({Wave({a}, 2)}));
    Frames(2);
    // The end of the level has to stop a wave that is still waiting. If it stayed alive, the fight
    // notice on the next line would wake it.
    EventManager::TriggerSquadDied(); // the level is lost before the fight
    EventManager::TriggerFightStarted();
    Frames(8);
    EXPECT_TRUE(arrivals.empty());
    EXPECT_EQ(world->Routines().Count(), 0u) << "the wave routine has ended";
}

// A wave reads its event in place, in the level's config: it must be over before that config can
// change or go. Each case ends the level mid-wave, then rewrites and frees the config.
TEST_F(EnemySpawnerTest, AWaveCutShortByItsLevelsEndNeverReadsItsEventAgain)
{
    const struct {
        const char* name;
        // Receives the level to start next, which the first case ignores. In the second case the
        // cleanup notice comes before StartLevel, and it is the cleanup that ends the old level.
        std::function<void(LevelController&, const LevelConfig& next)> end;
    } cases[] = {
        {"the squad falls", [](LevelController&, const LevelConfig&) { EventManager::TriggerSquadDied(); }},
        {"the next level starts after the cleanup",
         [](LevelController& runner, const LevelConfig& next) {
             EventManager::TriggerLevelCleanupRequested();
             runner.StartLevel(&next);
         }},
    };
    for (const auto& x : cases) {
        SCOPED_TRACE(x.name);
        FreshScene();
        // With frames of 0.25 s and an interval of 1 s, enemies come on frames 1 and 5 after the
        // fight starts. Six frames therefore bring two, and the third would be due on frame 9,
        // within the twelve frames run later.
        frameSeconds = 0.25;
        SpawnPoint({4, 0, 30}, 180);
        Event wave = Wave({a}, 6);
        wave.spawnInterval = 1.0f;
        // Held on the heap and started without Play, so that the test can free the config while
        // the runner is still there.
        auto config = std::make_unique<LevelConfig>(Level({wave}));
        runner->StartLevel(config.get());
        EventManager::TriggerFightStarted();
        Frames(6);
        ASSERT_EQ(Names(), (std::vector<std::string>{"A", "A"}));

        // Its wave waits for a fight that is not started again, so no C may appear. It is declared
        // here so that it outlives the frames run below.
        const LevelConfig next = Level({Wave({c}, 1, "next")});
        x.end(*runner, next);
        // Changing the template before the config is freed makes a late read visible: an enemy
        // taken from the rewritten event would be named B.
        config->events[0].enemyWavePrefabs = {b};
        config.reset();
        Frames(12);
        EXPECT_EQ(Names(), (std::vector<std::string>{"A", "A"})) << "nothing more of the old wave, rewritten or not";
    }
}

TEST_F(EnemySpawnerTest, AWaveBringsOneEnemyAtEachIntervalOfGameTime)
{
    struct Case {
        const char* name;
        double frame;
        float interval;
        int32_t count;
        std::vector<int64_t> frames;
    };
    // The first enemy comes on frame 1, the others after interval divided by frame length: 1 /
    // 0.25 = 4 frames gives 1, 5, 9, and 0.1 / 0.05 = 2 frames gives 1, 3, 5. Without the lower
    // limit, an interval of 0.05 s would give 1, 2, 3. The single enemy shows that the wave ends
    // without a last wait.
    const Case cases[] = {
        {"one second", 0.25, 1.0f, 3, {1, 5, 9}},
        {"0.05 s counts as 0.1 s", 0.05, 0.05f, 3, {1, 3, 5}},
        {"0.1 s", 0.05, 0.1f, 3, {1, 3, 5}},
        {"one enemy, no wait", 0.25, 1.0f, 1, {1}},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.name);
        FreshScene();
        frameSeconds = x.frame;
        SpawnPoint({4, 0, 30}, 180);
        Event wave = Wave({a}, x.count);
        wave.spawnInterval = x.interval;
        Play(Level({wave}));
        // Lets other routines finish, so that the count below can only be the wave itself.
        Frames(10);
        ASSERT_EQ(world->Routines().Count(), 1u) << "only the waiting wave is left";
        const int64_t start = world->time().frameCount;
        EventManager::TriggerFightStarted();
        Frames(12);
        EXPECT_EQ(FramesFrom(start), x.frames);
        EXPECT_EQ(world->Routines().Count(), 0u);
    }
}

TEST_F(EnemySpawnerTest, WhileTheGameIsPausedAWavesIntervalDoesNotAdvance)
{
    SpawnPoint({4, 0, 30}, 180);
    Event wave = Wave({a}, 2);
    wave.spawnInterval = 0.5f;
    Play(Level({wave}));
    EventManager::TriggerFightStarted();
    Frames(1);
    ASSERT_EQ(arrivals.size(), 1u);
    // Frames still run but game time stands still. Twenty of them bring nothing, although three
    // are enough once the scale is back at 1.
    world->time().timeScale = 0.0f;
    Frames(20);
    EXPECT_EQ(arrivals.size(), 1u);
    world->time().timeScale = 1.0f;
    Frames(3);
    EXPECT_EQ(arrivals.size(), 2u);
}

TEST_F(EnemySpawnerTest, AWaveEnemyStandsAroundItsSlotAtASpawnPointOrOnTheSlot)
{
    // Around the slot: inside the wave radius, shifted by up to the randomness.
    Event around = Wave({a}, 6);
    around.useLaneSlotForWave = true;
    around.spawnInterval = 0.1f;
    Play(Level({around}));
    EventManager::TriggerFightStarted();
    Frames(12);
    ASSERT_EQ(arrivals.size(), 6u);
    bool anyOffset = false;
    for (const Arrival& e : arrivals) {
        const Vector3 off = e.position - CenterFirst;
        // The wave radius is 1 and the randomness shifts each axis by up to 0.25. Both shifts
        // together add at most 0.25 times the square root of 2, about 0.354, so the limit is about
        // 1.354.
        EXPECT_LE(std::sqrt(off.x * off.x + off.z * off.z), 1.0f + 0.25f * std::sqrt(2.0f) + 1e-5f);
        EXPECT_EQ(off.y, 0.0f);
        EXPECT_LT(engine::Angle(e.rotation, SlotFacing), 0.01f);
        // The limits above would also hold if the enemies stood exactly on the slot, so at least
        // one must be clearly away from it.
        anyOffset = anyOffset || off.SqrLength() > 1e-6f;
    }
    EXPECT_TRUE(anyOffset);

    // At the spawner's points, with their rotations.
    FreshScene();
    const engine::GameObject& left = SpawnPoint({-4, 0, 30}, 170);
    const engine::GameObject& right = SpawnPoint({4, 0, 30}, 190);
    Event atPoints = Wave({a}, 12);
    atPoints.spawnInterval = 0.1f;
    Play(Level({atPoints}));
    EventManager::TriggerFightStarted();
    Frames(20);
    ASSERT_EQ(arrivals.size(), 12u);
    std::set<float> xs;
    for (const Arrival& e : arrivals) {
        const engine::GameObject& point = e.position.x < 0 ? left : right;
        // Exact equality, because radius and randomness are not applied at a spawn point. The sign
        // of x tells which of the two points was drawn.
        EXPECT_EQ(e.position, point.transform().GetPosition());
        EXPECT_LT(engine::Angle(e.rotation, point.transform().GetRotation()), 0.01f);
        xs.insert(e.position.x);
    }
    EXPECT_EQ(xs.size(), 2u) << "both points are drawn";

    // Neither: on the slot itself, without the wave offset, for every enemy.
    FreshScene();
    Event onSlot = Wave({a}, 3);
    onSlot.spawnInterval = 0.1f;
    // The new scene has no spawn points and the event does not ask for its slot, so the slot is
    // only the fallback. The left lane is chosen to show that the event's own lane is used.
    onSlot.lane = LaneId::Left;
    Play(Level({onSlot}));
    EventManager::TriggerFightStarted();
    Frames(6);
    ASSERT_EQ(arrivals.size(), 3u);
    for (const Arrival& e : arrivals) EXPECT_EQ(e.position, Vector3(-3, 0, 20));
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(EnemySpawnerTest, WaveTemplatesAreUsedInTurnAndWithoutAnyTheDefaultEnemyComes)
{
    SpawnPoint({4, 0, 30}, 180);
    Event cycled = Wave({a, b}, 3);
    cycled.spawnInterval = 0.1f;
    Event plain = Wave({}, 2, "w2");
    plain.spawnInterval = 0.1f;
    // Both waves start with the same fight notice and their enemies mix in the log. Sorted names
    // therefore check the totals, and leaving out C then checks the order within the first wave,
    // which is A, B, A.
    Play(Level({cycled, plain}));
    EventManager::TriggerFightStarted();
    Frames(8);
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A", "B", "C", "C"}));
    std::vector<std::string> firstWave;
    for (const std::string& n : Names())
        if (n != "C") firstWave.push_back(n);
    EXPECT_EQ(firstWave, (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(EnemySpawnerTest, AWaveThatCannotPlaceWarnsAndCreatesNothing)
{
    struct Case {
        const char* name;
        Event wave;
        bool withSpawner;
        bool withPool;
        std::vector<std::string> warnings;
    };
    // No spawn points exist in these scenes. This wave insists on its lane slot, while the next
    // two come to the slot only for lack of points, so the second warning differs. In each case
    // the failed slot lookup warns first, then the wave.
    Event laneSlotMissing = Wave({a});
    laneSlotMissing.useLaneSlotForWave = true;
    laneSlotMissing.slot = LaneSlot::Fifteenth;
    Event nowhere = Wave({a});
    nowhere.lane = LaneId::Right;
    Event nowhereNoId = Wave({a}, 5, "");
    nowhereNoId.lane = LaneId::Right;
    const Case cases[] = {
        {"no enemy spawner", Wave({a}), false, true, {}},
        {"lane slot missing", laneSlotMissing, true, true,
         {"No lane slot for Center index Fifteenth", "Enemy wave event w1 is set to use a lane slot but none was found."}},
        {"no points and no slot", nowhere, true, true,
         {"No lane slot for Right index First", "Enemy wave event w1 has no valid spawn location."}},
        {"no points and no slot, no id", nowhereNoId, true, true,
         {"No lane slot for Right index First", "Enemy wave event  has no valid spawn location."}},
        {"no pool", Wave({a}), true, false, {}},
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.name);
        FreshScene(x.withPool);
        // Clears only the runner's reference; the spawner object stays in the world. The wave then
        // ends without a warning, as it also does without a pool.
        if (!x.withSpawner) runner->enemySpawner.Reset();
        logLines.clear();
        Play(Level({x.wave}));
        EventManager::TriggerFightStarted();
        // Enough frames for a wave that went on trying after its first failure to repeat its
        // warning, which the comparison would catch.
        Frames(30);
        EXPECT_TRUE(arrivals.empty());
        EXPECT_EQ(Warnings(), x.warnings);
        EXPECT_EQ(world->Routines().Count(), 0u) << "the wave ended";
    }
}

// ---- the level's end ----

TEST_F(EnemySpawnerTest, TheLastCountedDeathWinsEvenWhileAGroupOrAWaveHasEnemiesLeftWhichNeverAppear)
{
    struct Case {
        const char* name;
        Event event;
    };
    Event wave = Wave({a}, 5);
    wave.useLaneSlotForWave = true;
    for (const Case& x : {Case{"group of 10", Group({a}, 10)}, Case{"wave of 5", wave}}) {
        SCOPED_TRACE(x.name);
        FreshScene();
        Play(Level({x.event}));
        EventManager::TriggerFightStarted();
        // One frame after the start the group has placed two batches of 4, so 8 of 10, and the
        // wave its first enemy of 5. Both still have enemies to bring when the living ones die.
        Frames(1);
        const std::size_t before = arrivals.size();
        ASSERT_GE(before, 1u);
        ASSERT_LT(before, x.event.eventType == LevelEventType::EnemyGroup ? 10u : 5u);
        KillAll();
        // Exactly one end, and a win: the runner counts only enemies that have appeared, not those
        // still planned.
        EXPECT_EQ(hub->levelEnded, (std::vector<bool>{true}));
        Frames(30);
        EXPECT_EQ(arrivals.size(), before) << "the stopped routine brings no more";
    }
}

// Enemies asked for by a level that was left before they arrived stay out of the next level.
TEST_F(EnemySpawnerTest, GroupEnemiesArrivingAfterTheirLevelWasLeftAreNotCountedInTheNext)
{
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "left before the arrival" : "still playing");
        FreshScene();
        // The template takes four frames to load, so the three requests are still open when the
        // level is left. This makes the enemies arrive while the next level is running.
        Assets().SetLoadDelayFrames(a, 4);
        Play(Level({Group({a}, 3), Event()}));
        EXPECT_EQ(pool->PendingCreations(), 3u);
        // Declared outside the branch because the runner keeps using it during the frames below.
        LevelConfig next = Level({Event()}); // a level of one pickup: no enemies of its own
        if (leave) {
            EventManager::TriggerLevelCleanupRequested();
            runner->StartLevel(&next);
        }
        Frames(5);
        ASSERT_EQ(pool->PendingCreations(), 0u);
        // If the level is still being played, the three late enemies are active and counted. If it
        // was left, they are still created but go to the pool's inactive store under their
        // template, so the next level neither counts them nor finds them among the living.
        EXPECT_EQ(runner->ActiveEnemies(), leave ? 0 : 3);
        EXPECT_EQ(pool->ActiveCount(), leave ? 0u : 3u);
        EXPECT_EQ(pool->InactiveCount(a), leave ? 3u : 0u);
        std::vector<EnemyHealth*> living;
        EXPECT_EQ(pool->GetActiveEnemyHealth(&living), leave ? 0 : 3);
    }
}

} // namespace
} // namespace game
