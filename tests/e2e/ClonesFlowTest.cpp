// Clones in the booted "Gameplay" scene, played through the real FIGHT! button: a level of a
// dynamic clone gate that starts below zero in front of a static x2 gate, with a pack that comes
// later. The squad's fire raises the dynamic gate while it drifts in, and meeting it adds what it
// shows; the static gate, shot open, doubles the head count; then enemy strikes (raised on the hub
// as an enemy's attack raises them) take clones, not health, one clone per hitsPerClone strikes,
// until none is left. The summary sees both gates and the crowd.

#include "e2e/PickupsFixture.h"

#include <algorithm>
#include <optional>

#include "game/squad/PlayerFormationManager.h"
#include "game/squad/SquadPlayerDamageReceiver.h"

namespace game::e2e {
namespace {

constexpr int32_t DynamicStart = -20;
constexpr int Members = 3;

class ClonesFlowTest : public PickupsFixture {
protected:
    PlayerFormationManager& Formation() const { return *Root().Player()->GetComponent<PlayerFormationManager>(); }
    // The clones that stand for a head count of `target` (leader slot included), within the room.
    int32_t ClonesFor(int64_t target) const
    {
        return static_cast<int32_t>(std::clamp<int64_t>(target, 1, Formation().maxClones + 1) - 1);
    }
    bool ClonesStanding(int32_t count) const
    {
        return Formation().CloneCount() == count && Formation().PendingSpawnCount() == 0;
    }
    std::vector<int32_t> MemberHealth() const
    {
        std::vector<int32_t> health;
        for (Player* member : LivingMembers()) health.push_back(member->Health()->CurrentHealth());
        return health;
    }
};

TEST_F(ClonesFlowTest, GatesGrowTheSquadAndStrikesTakeClonesBeforeHealth)
{
    Boot();
    level.clonePowerupPrefab = engine::AssetKey("pickup/clone");
    level.clonePowerupStaticPrefab = engine::AssetKey("pickup/clone_static");
    LevelConfig::LevelEvent dynamic = Pickup(LevelEventType::ClonePowerup, LaneSlot::Second);
    dynamic.dynamicCloneStartPoints = DynamicStart;
    LevelConfig::LevelEvent doubler = Pickup(LevelEventType::ClonePowerupStatic, LaneSlot::Fifth);
    doubler.staticCloneOperation = FormationOperation::Multiply;
    doubler.staticCloneOperationValue = 2;
    doubler.staticCloneStartPoints = 3;
    // Late enough that no enemy is near while the gates are met and the strikes are counted.
    LevelConfig::LevelEvent pack = Pack(LaneSlot::Fifteenth, 2, "enemy/zombie");
    pack.delayFromPrevious = 14;
    level.events = {dynamic, doubler, pack};
    PlayAsFirstLevel();

    ASSERT_TRUE(StepUntil([this] { return recorder->counts.levelsStarted == 1 && LivingMembers().size() == Members; }, 5));
    const std::vector<int32_t> fullHealth = MemberHealth();
    ASSERT_TRUE(StepUntil([this] { return world->FindObjectOfType<ClonePowerup>() != nullptr; }, 5));
    ASSERT_TRUE(StepUntil([this] { return Tap("FightButton"); }, 5));

    // The dynamic gate gains a point a hit as it drifts in; meeting it adds what it shows then.
    std::optional<int32_t> shown;
    ASSERT_TRUE(StepUntil([&] {
        if (const ClonePowerup* gate = world->FindObjectOfType<ClonePowerup>(); gate != nullptr && !gate->IsApplied())
            shown = gate->CurrentPoints();
        return !pickups->cloneCountChanges.empty();
    }, 15)) << "the squad never met the dynamic gate";
    ASSERT_TRUE(shown);
    EXPECT_GT(*shown, 0) << "the squad's fire raised it from " << DynamicStart << " above zero";
    EXPECT_EQ(pickups->cloneCountChanges, std::vector<int32_t>{*shown}) << "it gives what it showed when met";
    const int32_t afterDynamic = ClonesFor(1 + *shown);
    ASSERT_TRUE(StepUntil([&] { return ClonesStanding(afterDynamic); }, 3)) << Formation().CloneCount();
    EXPECT_EQ(pickups->clonesAdded, std::vector<int32_t>{afterDynamic});

    // The static gate behind it, shot open once the dynamic gate is out of the way: x2 the head count.
    ASSERT_TRUE(StepUntil([&] { return !pickups->operations.empty(); }, 10)) << "the x2 gate was never shot open";
    EXPECT_EQ(pickups->operations[0].first, FormationOperation::Multiply);
    EXPECT_FLOAT_EQ(pickups->operations[0].second, 2.0f);
    const int32_t afterDouble = ClonesFor(2 * (1 + afterDynamic));
    ASSERT_TRUE(StepUntil([&] { return ClonesStanding(afterDouble); }, 3)) << Formation().CloneCount();
    ASSERT_EQ(pickups->uses.size(), 2u);
    EXPECT_TRUE(pickups->uses[0].dynamicGate);
    EXPECT_TRUE(pickups->uses[1].staticGate);
    ExpectEveryHandleHeldByItsOwner();

    // Strikes on the squad, two per clone: each second strike takes a clone, no member loses health.
    SquadPlayerDamageReceiver& receiver = *Root().Player()->GetComponent<SquadPlayerDamageReceiver>();
    receiver.hitsPerClone = 2;
    receiver.SetEnabled(false); // as authored: the count starts when the receiver is enabled
    receiver.SetEnabled(true);
    Player* struck = LivingMembers().front();
    for (int32_t strike = 1; strike <= 2 * afterDouble; ++strike) {
        EventManager::TriggerTargetedPlayerDamaged(struck, 25);
        EXPECT_EQ(Formation().CloneCount(), afterDouble - strike / 2) << "strike " << strike;
        EXPECT_EQ(MemberHealth(), fullHealth) << "strike " << strike;
    }
    EXPECT_EQ(pickups->clonesRemoved, std::vector<int32_t>(static_cast<std::size_t>(afterDouble), 1));
    // With no clone left the count still runs: the second strike from here reaches the member.
    EventManager::TriggerTargetedPlayerDamaged(struck, 25);
    EXPECT_EQ(struck->Health()->CurrentHealth(), fullHealth.front());
    EventManager::TriggerTargetedPlayerDamaged(struck, 25);
    EXPECT_EQ(struck->Health()->CurrentHealth(), fullHealth.front() - 25);

    ASSERT_TRUE(StepUntil([this] { return recorder->counts.enemiesSpawned == 2; }, 20)) << "the pack never came";
    ASSERT_TRUE(WinByKillingEveryEnemy(5));
    ASSERT_EQ(observer->Records().size(), 1u);
    const app::LevelRecord& record = observer->Records()[0];
    EXPECT_EQ(record.gatesPassed, 2);
    EXPECT_EQ(record.pickupsTaken, 0);
    EXPECT_EQ(record.peak.clones, afterDouble);
    EXPECT_EQ(record.peakCrowd, Members + afterDouble);
    ExpectEveryHandleHeldByItsOwner();
}

} // namespace
} // namespace game::e2e
