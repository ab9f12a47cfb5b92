// Pickups in the booted "Gameplay" scene, played through the real FIGHT! button: a level of a gun
// pickup in front of a bomb in front of a pack. The squad's own fire shoots the gun pickup down,
// which changes its gun as the display gun flies to it, then the bomb, whose blast kills the
// pack. The summary's counts see both pickups.

#include "e2e/PickupsFixture.h"

#include "game/combat/SquadWeaponManager.h"
#include "game/scenes/GameContent.h"

namespace game::e2e {
namespace {

using PickupsFlowTest = PickupsFixture;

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
    LevelConfig::LevelEvent pack = Pack(LaneSlot::Seventh, 4, "enemy/brute");
    pack.enemyGroupRadius = 1;
    level.events = {gun, bomb, pack};
    PlayAsFirstLevel();

    ASSERT_TRUE(StepUntil([this] { return recorder->counts.levelsStarted == 1 && LivingMembers().size() == 3; }, 5));
    ASSERT_TRUE(StepUntil([this] { return recorder->counts.enemiesSpawned == 4; }, 5)) << "the pack stands";
    ASSERT_TRUE(StepUntil([this] { return Tap("FightButton"); }, 5));

    // The gun pickup stands nearest: shot down first, its display gun flies to the squad.
    ASSERT_TRUE(StepUntil([&] { return !pickups->uses.empty(); }, 10)) << "the squad never shot a pickup down";
    EXPECT_TRUE(pickups->uses[0].weapon);
    ASSERT_TRUE(StepUntil([&] { return !pickups->weapons.empty(); }, 3));
    EXPECT_EQ(pickups->weapons.back(), rifle);
    EXPECT_EQ(SquadWeaponManager::Instance()->CurrentWeaponConfig(), rifle);

    // Then the bomb: its blast takes the whole pack at once, before the squad's fire reaches it.
    ASSERT_TRUE(StepUntil([&] { return pickups->uses.size() == 2; }, 10)) << "the bomb was never shot down";
    EXPECT_TRUE(pickups->uses[1].bomb);
    EXPECT_EQ(pickups->uses[1].enemiesDead, 4) << "every enemy of the pack died in the blast";
    ASSERT_TRUE(StepUntil([this] { return Runner().IsLevelEnded(); }, 5));
    EXPECT_EQ(recorder->counts.wins, 1);

    ASSERT_EQ(observer->Records().size(), 1u);
    EXPECT_EQ(observer->Records()[0].pickupsTaken, 2) << "the bomb that won the level counts for it";
    EXPECT_EQ(observer->Records()[0].gatesPassed, 0);
}

} // namespace
} // namespace game::e2e
