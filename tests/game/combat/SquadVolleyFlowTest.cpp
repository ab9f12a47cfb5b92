// The squad's fire path end to end: the clock's volley notice, every member's gun, the shared
// per-frame limits, the projectile pool and a hit on a target, with loads arriving a frame late.

#include <gtest/gtest.h>

#include <vector>

#include "WeaponTestFixture.h"
#include "game/combat/PlayerWeaponHandler.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/squad/Player.h"

namespace game::weapontest {
namespace {

class SquadVolleyFlowTest : public WeaponFixture {
protected:
    PlayerWeaponHandler& MakeMember(float x)
    {
        PlayerWeaponHandler* handler = nullptr;
        world->CreateObject("Member", nullptr, [&](engine::GameObject& root) {
            root.tag = GlobalConstants::Player;
            root.transform().localPosition = {x, 0, 0};
            root.AddComponent<engine::BoxCollider>(); // its own projectiles pass through it
            Player& player = root.AddComponent<Player>();
            handler = &root.AddComponent<PlayerWeaponHandler>();
            handler->gunSlot = &root.world().CreateObject("Hand", &root.transform());
            handler->SetOwner(&player);
        });
        return *handler;
    }

    DamageTarget& MakeTarget(engine::Vector3 at, engine::Vector3 size)
    {
        engine::GameObject& o = world->CreateObject("Target");
        o.transform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>().size = size;
        return o.AddComponent<DamageTarget>();
    }
};

TEST_F(SquadVolleyFlowTest, EveryMemberFiresEachVolleyAndHitsLand)
{
    ProjectilePoolManager& pool = MakePool();
    auto& weapons = world->CreateObject("Weapons").AddComponent<SquadWeaponManager>();
    weapons.startingWeapon = &pistol;
    std::vector<PlayerWeaponHandler*> members{&MakeMember(-1), &MakeMember(0), &MakeMember(1)};
    DamageTarget& wall = MakeTarget({0, 0, 12}, {6, 2, 1});
    Step(6); // the weapon is set, the gun models and the bullet load and the pool fills
    for (PlayerWeaponHandler* m : members) ASSERT_TRUE(m->CanFire());
    ASSERT_TRUE(pool.IsReady(&bullet));

    EventManager::TriggerFightStarted();
    Step(60); // one second at 3 volleys a second
    EXPECT_EQ(notices->fired.size(), 3u);
    EXPECT_EQ(wall.hits.size() + InFlight().size(), 9u);
    EXPECT_GE(wall.hits.size(), 3u); // the first volley has reached the wall
    for (int damage : wall.hits) EXPECT_EQ(damage, 10);

    EventManager::TriggerLevelCompleted();
    Step(200);
    EXPECT_EQ(notices->fired.size(), 3u);
    EXPECT_EQ(wall.hits.size(), 9u);
    EXPECT_EQ(pool.ActiveCount(&bullet), 0);
    EXPECT_TRUE(InFlight().empty());
    EXPECT_FALSE(Logged("requested before preload completed", engine::LogLevel::Warning));
}

TEST_F(SquadVolleyFlowTest, BulletOverrideTakesEffectFromTheNextVolley)
{
    ProjectilePoolManager& pool = MakePool();
    auto& weapons = world->CreateObject("Weapons").AddComponent<SquadWeaponManager>();
    weapons.startingWeapon = &pistol;
    MakeMember(0);
    Step(6);
    EventManager::TriggerFightStarted();
    EventManager::TriggerProjectileOverrideRequested(&heavyBullet); // the pool preloads it now
    Step(6);
    ASSERT_TRUE(pool.IsReady(&heavyBullet));
    Step(20); // one volley
    EXPECT_EQ(pool.ActiveCount(&heavyBullet), 1);
    EXPECT_EQ(pool.ActiveCount(&bullet), 0);

    EventManager::TriggerLevelFailed();
    EXPECT_EQ(pistol.projectileConfig, &bullet);
}

} // namespace
} // namespace game::weapontest
