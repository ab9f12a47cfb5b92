// A lane of pickups: slots filled from the queue, items sliding up as the front ones are used.
#include <string>
#include <vector>

#include "PowerupsFixture.h"
#include "engine/anim/Tweens.h"
#include "game/powerups/EmptyPowerup.h"
#include "game/powerups/FighterJetPowerup.h"
#include "game/powerups/PowerupLane.h"
#include "game/powerups/PowerupMovement.h"
#include "game/powerups/PowerupSpawner.h"
#include "game/powerups/ReusablePickup.h"

namespace game {
namespace {

using engine::Vector3;

// Runs a lane inside a live World and checks which queue entry stands in which slot, where it
// stands and what still waits. The fixture's SetUp provides a one-hit obstacle template and a
// spawner, MakeLane builds the lane with its slots, and Initialize hands it the entries. The tests
// then damage items, dispose of the lane or let frames pass, and read the result from the active
// items, the pending count and world positions. Entries made by Entries() get rising hit points,
// which serve as their identity: {2, 3, 4} means the first entry is gone and the fourth has come
// in.
class PowerupLaneTest : public testkit::PowerupsFixture {
protected:
    void SetUp() override
    {
        PowerupsFixture::SetUp();
        // At 0.1 s a frame, one frame lands in the middle of a default slide and three more bring
        // it to its end.
        frameSeconds = 0.1;
        // The single hit point is only the template's value: the entry's own hit points replace it
        // when a lane places the item. The movement part is there so that a test can see the lane
        // switch it off.
        obstacleKey = Register("obstacle", [](engine::GameObject& o) {
            o.AddComponent<EmptyPowerup>().hitPoints = 1;
            o.AddComponent<PowerupMovement>();
        });
        spawner = &world->CreateObject("Spawner").AddComponent<PowerupSpawner>();
        level.emptyPowerupPrefab = obstacleKey;
    }

    // A lane of `slotCount` slots 2 apart along +z from `origin`.
    PowerupLane& MakeLane(int slotCount, std::function<void(PowerupLane&)> setup = {}, Vector3 origin = {0, 0, 10})
    {
        PowerupLane* made = nullptr;
        // The builder runs inside CreateObject, so `made` is set by the time it is dereferenced
        // below, and slots and settings are in place before the lane's first frame.
        world->CreateObject("Lane", nullptr, [&](engine::GameObject& o) {
            o.transform().localPosition = origin;
            made = &o.AddComponent<PowerupLane>();
            for (int i = 0; i < slotCount; ++i) {
                engine::GameObject& slot = world->CreateObject("Slot" + std::to_string(i), &o.transform());
                // Slot positions are local to the lane: with the default origin, slots 0, 1 and 2
                // stand at world z 10, 12 and 14, the numbers the tests compare with.
                slot.transform().localPosition = {0, 0, 2.0f * static_cast<float>(i)};
                made->slots.emplace_back(&slot);
            }
            // Runs last, so a test can override the lane's settings after its slots exist.
            if (setup) setup(*made);
        });
        return *made;
    }

    // The hit points given here go to the obstacle field only; an air strike entry has its own
    // field, which the caller must set.
    static LanePowerupEntry Entry(LevelEventType type = LevelEventType::EmptyPowerup, int hitPoints = 3)
    {
        LanePowerupEntry e;
        e.eventType = type;
        e.emptyHitPoints = hitPoints;
        return e;
    }
    // Entries(3) yields hit points 1, 2, 3, so no two entries of one call look alike.
    static std::vector<LanePowerupEntry> Entries(int count, int firstHitPoints = 1)
    {
        std::vector<LanePowerupEntry> out;
        for (int i = 0; i < count; ++i) out.push_back(Entry(LevelEventType::EmptyPowerup, firstHitPoints + i));
        return out;
    }
    // Hit points of each item, in slot order: tells which entry stands where.
    static std::vector<int> ItemPoints(const PowerupLane& lane)
    {
        std::vector<int> out;
        // An empty reference shows up as -1 instead of being dereferenced. A live item must carry
        // an EmptyPowerup, so lanes with air strikes are compared by reference instead.
        for (const auto& item : lane.ActivePowerups()) out.push_back(item ? item->GetComponent<EmptyPowerup>()->hitPoints : -1);
        return out;
    }
    // Deals one point at a time until the pickup reports itself consumed or its object is going
    // away, so it works for whatever hit points the entry gave: an item with 3 takes three hits.
    static void UseUp(const engine::Ref<engine::GameObject>& item)
    {
        EmptyPowerup* p = item->GetComponent<EmptyPowerup>();
        while (!p->IsConsumed() && !item->IsBeingDestroyed()) p->TakeDamage(1);
    }
    static float ZOf(const engine::Ref<engine::GameObject>& item) { return item->transform().GetPosition().z; }

    engine::AssetKey obstacleKey;
    LevelConfig level;
    PowerupSpawner* spawner = nullptr;
};

TEST_F(PowerupLaneTest, ThreeSlotsOfTenEntriesSlideUpAsTheFrontItemIsUsedUntilTheQueueIsEmpty)
{
    PowerupLane& lane = MakeLane(3);
    lane.Initialize(spawner, &level, Entries(10));
    EXPECT_EQ(ItemPoints(lane), (std::vector<int>{1, 2, 3}));
    // Ten entries less the three placed inside Initialize.
    EXPECT_EQ(lane.PendingCount(), 7u);
    // Items in a lane are placed by their slots; a drift of their own would carry them off.
    for (const auto& item : lane.ActivePowerups()) EXPECT_FALSE(item->GetComponent<PowerupMovement>()->enableMovement);

    // Held by reference because indexes shift: after the front item is used, this one is at index
    // 0.
    engine::Ref<engine::GameObject> second = lane.ActivePowerups()[1];
    UseUp(lane.ActivePowerups()[0]);
    // No frame has run since the last hit, so both the move up in the list and the refill from the
    // queue happen within the damage call. Only the positions lag behind.
    EXPECT_EQ(ItemPoints(lane), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(ZOf(lane.ActivePowerups()[2]), 14.0f) << "the new item enters the freed last slot";
    EXPECT_EQ(ZOf(second), 12.0f) << "the slide takes its time";
    Frames(1);
    EXPECT_GT(ZOf(second), 10.0f);
    EXPECT_LT(ZOf(second), 12.0f);
    Frames(3); // 0.3 s
    EXPECT_EQ(ZOf(second), 10.0f);
    EXPECT_EQ(ZOf(lane.ActivePowerups()[1]), 12.0f);

    // One entry is already used and six wait. The first six rounds draw those six in, the seventh
    // finds the queue empty, and with entries 1 to 8 used up only 9 and 10 remain.
    for (int i = 0; i < 7; ++i) {
        UseUp(lane.ActivePowerups()[0]);
        Frames(1);
    }
    EXPECT_EQ(ItemPoints(lane), (std::vector<int>{9, 10})) << "after the queue runs dry the last slots stay empty";
    EXPECT_EQ(lane.PendingCount(), 0u);
}

TEST_F(PowerupLaneTest, TwelveSlotsFillFourAtOnceAndFourMoreEachFrame)
{
    PowerupLane& lane = MakeLane(12);
    lane.Initialize(spawner, &level, Entries(12));
    // The lane keeps its default fill budget here: Initialize makes the first pass of four, and
    // each frame adds another, giving 4, 8 and 12.
    EXPECT_EQ(lane.ActivePowerups().size(), 4u);
    Frames(1);
    EXPECT_EQ(lane.ActivePowerups().size(), 8u);
    Frames(1);
    EXPECT_EQ(lane.ActivePowerups().size(), 12u);
    EXPECT_FALSE(lane.NeedsFillWork());
}

TEST_F(PowerupLaneTest, AMiddleItemUsedUpLeavesItsSlotToTheOneBehindAndTheFrontStays)
{
    // With a zero duration the slide is over within the damage call, so this test needs no frames.
    PowerupLane& lane = MakeLane(3, [](PowerupLane& l) { l.shiftDuration = 0.0f; });
    lane.Initialize(spawner, &level, Entries(4));
    const engine::Ref<engine::GameObject> front = lane.ActivePowerups()[0];
    const engine::Ref<engine::GameObject> back = lane.ActivePowerups()[2];
    UseUp(lane.ActivePowerups()[1]);
    // Entry 2 is used: entry 3 moves from z 14 to 12, entry 4 enters at 14, and entry 1 has no
    // reason to move.
    EXPECT_EQ(ItemPoints(lane), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(ZOf(front), 10.0f);
    EXPECT_EQ(ZOf(back), 12.0f) << "no slide time: it jumps in the same frame";
    EXPECT_EQ(ZOf(lane.ActivePowerups()[2]), 14.0f);
}

TEST_F(PowerupLaneTest, EntriesThatPlaceNothingUseNeitherASlotNorTheBudget)
{
    // Clears the bomb template so that a supported type fails for lack of a prefab, which has a
    // warning of its own.
    level.bombPowerupPrefab = {};
    std::vector<LanePowerupEntry> entries = {
        Entry(LevelEventType::EnemyGroup),    Entry(LevelEventType::EmptyPowerup, 1),
        Entry(LevelEventType::PowerupLane),   Entry(LevelEventType::BombPowerup),
        Entry(LevelEventType::ClonePowerup),  Entry(static_cast<LevelEventType>(42)),
        Entry(LevelEventType::EnemyWave),     Entry(LevelEventType::EmptyPowerup, 2),
    };
    // The budget equals the number of placeable entries. If skipped entries counted against it,
    // the leading EnemyGroup would use up one of the two and the last obstacle would not be placed
    // within Initialize.
    PowerupLane& lane = MakeLane(2, [](PowerupLane& l) { l.fillBudgetPerPass = 2; });
    lane.Initialize(spawner, &level, entries);
    EXPECT_EQ(ItemPoints(lane), (std::vector<int>{1, 2}));
    // One warning for each of the six skipped entries, in queue order; a value outside the enum is
    // printed as its number.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{
                              "Lane powerup entry type EnemyGroup is not supported.",
                              "Lane powerup entry type PowerupLane is not supported.",
                              "Bomb powerup prefab is not assigned on LevelConfig.",
                              "Lane powerup entry type ClonePowerup is not supported.",
                              "Lane powerup entry type 42 is not supported.",
                              "Lane powerup entry type EnemyWave is not supported.",
                          }));
}

TEST_F(PowerupLaneTest, ALaneWithoutSlotsPlacesNothingAndNeverFills)
{
    PowerupLane& lane = MakeLane(0);
    lane.Initialize(spawner, &level, Entries(3));
    Frames(3);
    EXPECT_TRUE(lane.ActivePowerups().empty());
    // Entries are still waiting, but without a slot to put them in there is no work to report.
    EXPECT_FALSE(lane.NeedsFillWork());
    EXPECT_EQ(spawner->SpawnedPowerupCount(), 0u);
}

// A reusable obstacle or air strike stays where it stands after its use: the item behind would
// slide into it, so it keeps its slot and the queue stays where it is.
TEST_F(PowerupLaneTest, AnItemThatStaysAfterItsUseKeepsItsSlotAndNothingMovesForIt)
{
    const engine::AssetKey reusableKey = Register("reusable", [](engine::GameObject& o) {
        auto& p = o.AddComponent<EmptyPowerup>();
        p.hitPoints = 1;
        p.destroyOnUse = false;
    });
    const engine::AssetKey strikeKey = Register("strike", [](engine::GameObject& o) {
        auto& p = o.AddComponent<FighterJetPowerup>();
        p.hitPoints = 1;
        p.destroyOnUse = false;
    });
    CreatePool();
    level.emptyPowerupPrefab = reusableKey;
    level.fighterJetPowerupPrefab = strikeKey;
    PowerupLane& lane = MakeLane(2, [](PowerupLane& l) { l.shiftDuration = 0.0f; });
    LanePowerupEntry strike = Entry(LevelEventType::FighterJetPowerup);
    // One hit point lets a single TakeDamage below consume the strike.
    strike.fighterJetHitPoints = 1;
    // Three entries for two slots leave one waiting. Had either use freed a slot, that entry would
    // have moved in and the pending count would be 0.
    lane.Initialize(spawner, &level, {Entry(LevelEventType::EmptyPowerup, 1), strike, Entry(LevelEventType::EmptyPowerup, 1)});
    const std::vector<engine::Ref<engine::GameObject>> before = lane.ActivePowerups();
    ASSERT_EQ(before.size(), 2u);
    before[0]->GetComponent<EmptyPowerup>()->TakeDamage(1);
    before[1]->GetComponent<FighterJetPowerup>()->TakeDamage(1);
    // Both notices prove the uses really took place, so the unchanged lane is not just the result
    // of missed hits.
    EXPECT_EQ(notices->consumed.size(), 2u);
    EXPECT_EQ(lane.ActivePowerups(), before);
    EXPECT_EQ(lane.PendingCount(), 1u);
    EXPECT_EQ(ZOf(before[0]), 10.0f);
    EXPECT_EQ(ZOf(before[1]), 12.0f);
}

// A part that keeps its pickup out of the pool: the lane destroys such items itself.
struct KeptOutOfThePool : engine::Component, IReusablePickup {
    // The refusal keeps these items out of the pool, so giving them up means destroying them,
    // which is what the disposal budget spreads over frames.
    bool CanBeReused() const override { return false; }
    void RememberTemplateState() override {}
    void RestoreTemplateState() override {}
};

TEST_F(PowerupLaneTest, AfterDisposalUsedItemsAndNewEntriesAreIgnoredAndTheLaneGoesAFewItemsAFrame)
{
    level.emptyPowerupPrefab = Register("unpooled", [](engine::GameObject& o) {
        o.AddComponent<EmptyPowerup>().hitPoints = 1;
        o.AddComponent<KeptOutOfThePool>();
    });
    // A fill budget of five fills all the slots inside Initialize, and the sixth entry stays
    // pending to reveal any refill after disposal.
    PowerupLane& lane = MakeLane(5, [](PowerupLane& l) {
        l.disposeBudgetPerFrame = 2;
        l.fillBudgetPerPass = 5;
    });
    const engine::Ref<engine::GameObject> laneObject(&lane.gameObject());
    lane.Initialize(spawner, &level, Entries(6));
    const std::vector<engine::Ref<engine::GameObject>> items = lane.ActivePowerups();
    ASSERT_EQ(items.size(), 5u);
    lane.DisposeLane();
    // The repeated call must do nothing: a second batch of two would already have taken items[2].
    lane.DisposeLane();
    EXPECT_TRUE(items[0]->IsBeingDestroyed());
    EXPECT_TRUE(items[1]->IsBeingDestroyed());
    EXPECT_FALSE(items[2]->IsBeingDestroyed());
    UseUp(items[2]);
    EXPECT_EQ(lane.PendingCount(), 1u) << "no refill after disposal";
    Frames(1);
    // The first two items went in the disposal call and the next two in this frame; the reference
    // turns empty once its object is gone.
    EXPECT_FALSE(items[3]) ;
    Frames(2);
    EXPECT_FALSE(items[4]);
    EXPECT_FALSE(laneObject);
    EXPECT_EQ(spawner->SpawnedPowerupCount(), 0u);
    EXPECT_EQ(spawner->PooledCount(), 0u);
}

TEST_F(PowerupLaneTest, ADisposedLaneHandsItsPooledItemsBackAtOnceAndNeverTouchesThemAgain)
{
    // The budget of one does not hold back pooled items: all three are returned within the single
    // DisposeLane call.
    PowerupLane& lane = MakeLane(3, [](PowerupLane& l) { l.disposeBudgetPerFrame = 1; });
    const engine::Ref<engine::GameObject> laneObject(&lane.gameObject());
    lane.Initialize(spawner, &level, Entries(3));
    const std::vector<engine::Ref<engine::GameObject>> items = lane.ActivePowerups();
    ASSERT_EQ(items.size(), 3u);
    lane.DisposeLane();
    for (const auto& item : items) {
        ASSERT_TRUE(item) << "kept by the pool";
        EXPECT_FALSE(item->ActiveSelf());
    }
    EXPECT_EQ(spawner->PooledCount(), 3u);
    EXPECT_EQ(spawner->SpawnedPowerupCount(), 0u);

    // The next level takes them again while the lane is still going away.
    std::vector<engine::Ref<engine::GameObject>> reused;
    // x is 5 while the old lane stands at x 0, so a late move by that lane would show in the
    // position check.
    for (int i = 0; i < 3; ++i) reused.emplace_back(spawner->Spawn(obstacleKey, {5, 0, 2.0f * static_cast<float>(i)}, {}));
    // Enough frames for the old lane to finish going away, the time when it could still disturb
    // items it no longer owns.
    Frames(4);
    EXPECT_FALSE(laneObject);
    for (const auto& item : reused) {
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->ActiveSelf()) << "the old lane left the new level's pickups alone";
        EXPECT_EQ(item->transform().GetPosition().x, 5.0f);
    }
    EXPECT_EQ(spawner->SpawnedPowerupCount(), 3u);
}

} // namespace
} // namespace game
