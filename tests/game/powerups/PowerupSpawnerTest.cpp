// The spawner's registry and cleanup, and the drift of placed pickups.
#include <string>
#include <vector>

#include "PowerupsFixture.h"
#include "game/powerups/EmptyPowerup.h"
#include "game/powerups/FighterJetPowerup.h"
#include "game/powerups/PowerupLane.h"
#include "game/powerups/PowerupMovement.h"
#include "game/powerups/PowerupSpawner.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Checks how the spawner counts, pools and clears away what it has placed, and how a placed pickup
// drifts once the fight is on. SetUp registers three templates, a one-hit obstacle, a reusable
// obstacle and a two-slot lane, and connects them to the level and the spawner. Changes of level
// state arrive through EventManager, and the tests then run frames so that work spread over time
// can finish. Whether a pickup was pooled or destroyed is read from references kept before the
// change.
class PowerupSpawnerTest : public testkit::PowerupsFixture {
protected:
    void SetUp() override
    {
        PowerupsFixture::SetUp();
        // A quarter second has an exact binary form, so four frames make exactly one second and
        // the drift test can compare positions for equality.
        frameSeconds = 0.25;
        obstacleKey = Register("obstacle", [](engine::GameObject& o) {
            o.AddComponent<EmptyPowerup>().hitPoints = 1;
            o.AddComponent<PowerupMovement>();
        });
        reusableKey = Register("reusable", [](engine::GameObject& o) {
            auto& p = o.AddComponent<EmptyPowerup>();
            p.hitPoints = 1;
            // Being used up leaves this obstacle standing and active, so only the level cleanup
            // takes it away.
            p.destroyOnUse = false;
        });
        laneKey = Register("lane", [](engine::GameObject& o) {
            auto& lane = o.AddComponent<PowerupLane>();
            for (int i = 0; i < 2; ++i) {
                // The slots are created in the builder as children of the lane, so a spawned lane
                // comes with its own two slots.
                engine::GameObject& slot = o.world().CreateObject("Slot", &o.transform());
                slot.transform().localPosition = {0, 0, 2.0f * static_cast<float>(i)};
                lane.slots.emplace_back(&slot);
            }
        });
        level.emptyPowerupPrefab = obstacleKey;
        spawner = &world->CreateObject("Spawner").AddComponent<PowerupSpawner>();
        spawner->powerupLanePrefab = laneKey;
    }

    // The number of entries matters to the tests here, not their hit points, which keep the
    // default.
    LanePowerupEntry Obstacle() const
    {
        LanePowerupEntry e;
        e.eventType = LevelEventType::EmptyPowerup;
        return e;
    }

    engine::AssetKey obstacleKey, reusableKey, laneKey;
    LevelConfig level;
    PowerupSpawner* spawner = nullptr;
};

TEST_F(PowerupSpawnerTest, SpawnPlacesARegisteredInstanceAtThePoseAndNothingForAMissingTemplate)
{
    const Quaternion turned = Quaternion::Euler(0, 90, 0);
    EmptyPowerup* pickup = spawner->Spawn<EmptyPowerup>(obstacleKey, {1, 0, 5}, turned);
    ASSERT_NE(pickup, nullptr);
    EXPECT_EQ(pickup->transform().GetPosition(), (Vector3{1, 0, 5}));
    // A spawned pickup has no parent, so its local and world poses agree.
    EXPECT_EQ(pickup->transform().Parent(), nullptr);
    EXPECT_EQ(spawner->SpawnedPowerupCount(), 1u);

    // An empty key and a key nobody registered give the same result: null, no count and no
    // warning.
    EXPECT_EQ(spawner->Spawn({}, {}, {}), nullptr);
    EXPECT_EQ(spawner->Spawn(engine::AssetKey("test/pickup/none"), {}, {}), nullptr);
    EXPECT_TRUE(Warnings().empty()) << "the caller says what is missing";

    // Spawn has already registered this pickup, so registering it again must not count it twice,
    // and null is ignored.
    spawner->RegisterPowerup(&pickup->gameObject());
    spawner->RegisterPowerup(nullptr);
    EXPECT_EQ(spawner->SpawnedPowerupCount(), 1u);
}

TEST_F(PowerupSpawnerTest, ALaneNeedsItsTemplate)
{
    spawner->powerupLanePrefab = {};
    // Unlike a plain Spawn, a missing lane template is announced by the spawner itself.
    EXPECT_EQ(spawner->SpawnLane(level, {Obstacle()}, {}, {}), nullptr);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"PowerupSpawner is missing a lane prefab reference."});
    EXPECT_EQ(spawner->ActiveLaneCount(), 0u);
}

TEST_F(PowerupSpawnerTest, CleanupLeavesNothingOfTheLevelIncludingReusedAndLaneItems)
{
    // The level is built up from pickups in different states: one untouched, one used but still
    // standing, one used and pooled, and a lane with items of its own. Cleanup has to deal with
    // them all.
    const engine::Ref<engine::GameObject> single(spawner->Spawn(obstacleKey, {0, 0, 5}, {}));
    const engine::Ref<engine::GameObject> reusable(spawner->Spawn(reusableKey, {0, 0, 6}, {}));
    reusable->GetComponent<EmptyPowerup>()->TakeDamage(1); // announced, and still standing
    const engine::Ref<engine::GameObject> used(spawner->Spawn(obstacleKey, {0, 0, 7}, {}));
    used->GetComponent<EmptyPowerup>()->TakeDamage(1);
    EXPECT_FALSE(used->ActiveSelf()) << "back in the pool";
    EXPECT_EQ(spawner->PooledCount(), 1u);
    // Three entries for two slots, so the lane also has an entry waiting when cleanup comes.
    engine::GameObject* laneObject = spawner->SpawnLane(level, {Obstacle(), Obstacle(), Obstacle()}, {2, 0, 10}, {});
    ASSERT_NE(laneObject, nullptr);
    const engine::Ref<engine::GameObject> lane(laneObject);
    const std::vector<engine::Ref<engine::GameObject>> items = lane->GetComponent<PowerupLane>()->ActivePowerups();
    ASSERT_EQ(items.size(), 2u);
    // The reference is to the same object, taken from the pool for the lane, so `used` and
    // items[0] count as one pickup from here on.
    EXPECT_EQ(items[0], used) << "the lane's first item is the used one, taken again";
    Frames(1);
    EXPECT_EQ(spawner->SpawnedPowerupCount(), 4u) << "the single, the reused one and the two lane items";

    EventManager::TriggerLevelCleanupRequested();
    // The cleanup may take several frames, since a lane goes away in steps.
    Frames(3);
    // Hidden in the pool, or gone: nothing of the level stands in the scene.
    for (const auto* kept : {&single, &reusable, &items[0], &items[1]}) EXPECT_TRUE(!*kept || !(*kept)->ActiveSelf());
    // The single, the reusable one and the two lane items make four; the recycled item is in the
    // pool once.
    EXPECT_EQ(spawner->PooledCount(), 4u);
    EXPECT_FALSE(lane);
    EXPECT_EQ(spawner->SpawnedPowerupCount(), 0u);
    EXPECT_EQ(spawner->ActiveLaneCount(), 0u);
}

TEST_F(PowerupSpawnerTest, AnAirStrikeCutShortByTheLevelsEndIsStillCleanedUp)
{
    const engine::AssetKey strikeKey = Register("strike", [](engine::GameObject& o) {
        auto& jet = o.AddComponent<FighterJetPowerup>();
        jet.hitPoints = 1;
        jet.jetPrefab = engine::AssetKey("test/pickup/any-jet");
    });
    Register("any-jet", [](engine::GameObject&) {});
    const engine::Ref<engine::GameObject> strike(spawner->Spawn(strikeKey, {}, {}));
    // The template's single hit point is used up here, so the strike has been triggered before the
    // level fails.
    strike->GetComponent<FighterJetPowerup>()->TakeDamage(1);
    EventManager::TriggerLevelFailed();
    Frames(4);
    // Failing the level does not remove the pickup, even after four frames. It takes the cleanup
    // request below to bring it back.
    EXPECT_TRUE(strike);
    EventManager::TriggerLevelCleanupRequested();
    Frames(1);
    EXPECT_FALSE(strike->ActiveSelf()) << "back in the pool";
    EXPECT_EQ(spawner->SpawnedPowerupCount(), 0u);
}

// ---- drift ----

TEST_F(PowerupSpawnerTest, APickupDriftsOnlyOnceTheFightHasStarted)
{
    PowerupMovement& early = *spawner->Spawn<PowerupMovement>(obstacleKey, {0, 0, 10}, {});
    Frames(2);
    EXPECT_EQ(early.transform().GetPosition(), (Vector3{0, 0, 10})) << "it stands still before the fight";
    EventManager::TriggerFightStarted();
    Frames(4); // 1 s at 1.5 a second along its forward
    // One second at 1.5 takes z from 10 to 11.5; the two frames before the fight add nothing.
    EXPECT_EQ(early.transform().GetPosition(), (Vector3{0, 0, 11.5f}));

    // The manager is created after the first start notice and cannot have heard it, so the notice
    // is raised again below.
    GameManager& root = world->CreateObject("Root").AddComponent<GameManager>();
    (void)root;
    EventManager::TriggerFightStarted(); // the root now knows the fight is on
    // This pickup is made after both notices, so it has to learn the state from the manager. No
    // frame runs before the check: the answer must be there at creation.
    PowerupMovement& late = *spawner->Spawn<PowerupMovement>(obstacleKey, {2, 0, 10}, {});
    EXPECT_TRUE(late.IsFightStarted()) << "one made after the fight started drifts at once";
}

TEST_F(PowerupSpawnerTest, TheDriftDirectionIsFixedAtCreation)
{
    // A quarter turn about y carries forward from +z to +x, which is why the cases in the object's
    // own frame expect {1, 0, 0}.
    const Quaternion turned = Quaternion::Euler(0, 90, 0);
    // The lengths 2 and -3 show that the direction is normalized. A zero vector falls back to
    // forward, while a tiny nonzero one gives no drift at all.
    const struct {
        const char* name;
        Vector3 local;
        bool world;
        Vector3 expected;
    } cases[] = {
        {"forward in its own frame", {0, 0, 2}, false, {1, 0, 0}},
        {"zero: its own forward", {0, 0, 0}, false, {1, 0, 0}},
        {"zero in world axes: world forward", {0, 0, 0}, true, {0, 0, 1}},
        {"world axes ignore its turn", {0, 0, -3}, true, {0, 0, -1}},
        {"a vanishing direction does not drift", {0, 0.000001f, 0}, false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PowerupMovement* m = nullptr;
        // Turn and direction are set in the builder because the direction is worked out at
        // creation; set afterwards, they would come too late.
        world->CreateObject("Drifter", nullptr, [&](engine::GameObject& o) {
            o.transform().localRotation = turned;
            m = &o.AddComponent<PowerupMovement>();
            m->localDirection = c.local;
            m->useWorldSpaceDirection = c.world;
        });
        const Vector3 d = m->MoveDirection();
        // The rotation goes through sines and cosines, so the components are compared with a small
        // tolerance.
        EXPECT_NEAR(d.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(d.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(d.z, c.expected.z, 1e-5f);
        // Without the turn, a direction in the object's own frame would now come out as +z. Exact
        // equality with the earlier result shows it was stored, not computed anew.
        m->transform().localRotation = Quaternion::Identity();
        EXPECT_EQ(m->MoveDirection(), d) << "a later turn does not change it";
    }
}

} // namespace
} // namespace game
