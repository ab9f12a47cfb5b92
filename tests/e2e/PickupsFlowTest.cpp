// Pickups in the booted "Gameplay" scene, played through the real FIGHT! button: a level of a gun
// pickup in front of a bomb in front of a pack. The squad's own fire shoots the gun pickup down,
// which changes its gun as the display gun flies to it, then the bomb, whose blast kills the
// pack. The summary's counts see both pickups.

#include "e2e/GameplayFixture.h"

#include <vector>

#include "app/Autopilot.h"
#include "app/GameHooks.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/powerups/BombPowerup.h"
#include "game/powerups/WeaponPowerup.h"
#include "game/scenes/GameContent.h"

namespace game::e2e {
namespace {

// What the hub tells about the pickups: each use, with the enemies dead at that moment.
class PickupRecorder {
public:
    explicit PickupRecorder(const FlowCounts& flow) : _flow(flow)
    {
        EventManager::OnPowerupConsumed.Add<&PickupRecorder::Consumed>(this);
        EventManager::OnWeaponChanged.Add<&PickupRecorder::WeaponChanged>(this);
    }
    ~PickupRecorder()
    {
        EventManager::OnPowerupConsumed.Remove<&PickupRecorder::Consumed>(this);
        EventManager::OnWeaponChanged.Remove<&PickupRecorder::WeaponChanged>(this);
    }
    PickupRecorder(const PickupRecorder&) = delete;
    PickupRecorder& operator=(const PickupRecorder&) = delete;

    struct Use {
        bool bomb = false;
        bool weapon = false;
        int enemiesDead = 0;
    };
    std::vector<Use> uses;
    std::vector<WeaponConfig*> weapons;

private:
    void Consumed(engine::GameObject& pickup)
    {
        uses.push_back({pickup.GetComponent<BombPowerup>() != nullptr, pickup.GetComponent<WeaponPowerup>() != nullptr,
                        _flow.enemiesDied});
    }
    void WeaponChanged(WeaponConfig* weapon) { weapons.push_back(weapon); }
    const FlowCounts& _flow;
};

class PickupsFlowTest : public GameplayFixture {
protected:
    LevelConfig::LevelEvent Pickup(LevelEventType type, LaneSlot slot) const
    {
        LevelConfig::LevelEvent e;
        e.eventType = type;
        e.lane = LaneId::Center;
        e.slot = slot;
        return e;
    }
    LevelConfig level;
};

TEST_F(PickupsFlowTest, TheSquadShootsAGunPickupAndABombThatKillsThePackBehindIt)
{
    Boot();
    ContentDatabase& content = *GameContent::Current();
    WeaponConfig* rifle = content.Weapons().Find("rifle");
    ASSERT_NE(rifle, nullptr);
    level.weaponPowerupPrefab = engine::AssetKey("pickup/weapon");
    level.bombPowerupPrefab = engine::AssetKey("pickup/bomb");

    LevelConfig::LevelEvent gun = Pickup(LevelEventType::WeaponPowerup, LaneSlot::Second);
    gun.weaponConfig = rifle;
    gun.weaponDisplayPrefab = engine::AssetKey("gun/rifle");
    gun.weaponHitPoints = 1;
    LevelConfig::LevelEvent bomb = Pickup(LevelEventType::BombPowerup, LaneSlot::Fifth);
    bomb.bombHitPoints = 1;
    bomb.bombExplosionRadius = 8;
    // Brutes: the few shots that pass beside the bomb cannot kill one before it goes off.
    LevelConfig::LevelEvent pack = Pickup(LevelEventType::EnemyGroup, LaneSlot::Seventh);
    pack.enemyGroupCount = 4;
    pack.enemyGroupRadius = 1;
    pack.enemyGroupRandomness = 0;
    pack.enemyGroupPrefabs = {engine::AssetKey("enemy/brute")};
    level.events = {gun, bomb, pack};
    Progression().levelConfigs[0] = &level;

    app::LevelObserver observer;
    app::GameHooks hooks(*world, observer);
    PickupRecorder pickups(recorder->counts);
    ASSERT_TRUE(StepUntil([this] { return recorder->counts.levelsStarted == 1 && LivingMembers().size() == 3; }, 5));
    ASSERT_TRUE(StepUntil([this] { return recorder->counts.enemiesSpawned == 4; }, 5)) << "the pack stands";
    ASSERT_TRUE(StepUntil([this] { return Tap("FightButton"); }, 5));

    // The gun pickup stands nearest: shot down first, its display gun flies to the squad.
    ASSERT_TRUE(StepUntil([&] { return !pickups.uses.empty(); }, 10)) << "the squad never shot a pickup down";
    EXPECT_TRUE(pickups.uses[0].weapon);
    ASSERT_TRUE(StepUntil([&] { return !pickups.weapons.empty(); }, 3));
    EXPECT_EQ(pickups.weapons.back(), rifle);
    EXPECT_EQ(SquadWeaponManager::Instance()->CurrentWeaponConfig(), rifle);

    // Then the bomb: its blast takes the whole pack at once, before the squad's fire reaches it.
    ASSERT_TRUE(StepUntil([&] { return pickups.uses.size() == 2; }, 10)) << "the bomb was never shot down";
    EXPECT_TRUE(pickups.uses[1].bomb);
    EXPECT_EQ(pickups.uses[1].enemiesDead, 4) << "every enemy of the pack died in the blast";
    ASSERT_TRUE(StepUntil([this] { return Runner().IsLevelEnded(); }, 5));
    EXPECT_EQ(recorder->counts.wins, 1);

    ASSERT_EQ(observer.Records().size(), 1u);
    EXPECT_EQ(observer.Records()[0].pickupsTaken, 2) << "the bomb that won the level counts for it";
    EXPECT_EQ(observer.Records()[0].gatesPassed, 0);
}

} // namespace
} // namespace game::e2e
