/*
 * Checks how a squad member's weapon handler follows the squad's gun: it rents a model from the
 * visual pool, hangs it in the hand, fires from its muzzle and gives it back when the gun changes
 * or the member goes away. The tests drive it with EventManager triggers and then Step the World.
 * SetCompleteInsideCall(true) makes a load finish within the trigger; otherwise the model arrives
 * frames later, which opens the gap that the tests on late and overtaken requests look at. Shots
 * are read from InFlight() and need a projectile pool that is ready for the bullet.
 */
#include "game/combat/PlayerWeaponHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WeaponTestFixture.h"
#include "engine/anim/Animator.h"
#include "game/combat/GunAnimationSets.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/combat/WeaponVisualPoolManager.h"
#include "game/squad/Player.h"

namespace game::weapontest {
namespace {

// Plain pointers to the parts of one member, which the World owns. After World::Destroy they can
// be read until the next Step and not beyond it.
struct Member {
    Player* player = nullptr;
    PlayerWeaponHandler* handler = nullptr;
    engine::GameObject* hand = nullptr;
    engine::Animator* animator = nullptr;
};

class PlayerWeaponHandlerTest : public WeaponFixture {
protected:
    void TearDown() override
    {
        WeaponFixture::TearDown();
        // The sets are static registrations: the rifle set of the animation test would otherwise
        // still be found by later tests.
        GunAnimationSets::Clear();
    }

    Member MakeMember(const char* name = "Member", bool withSlot = true)
    {
        Member m;
        // The parts are wired inside the callback, so that gunSlot and the player's links are set
        // by the time the member is enabled. EnabledMemberEquipsTheSquadsCurrentGun depends on it:
        // it expects a gun in the hand with no Step after the creation.
        world->CreateObject(name, nullptr, [&](engine::GameObject& root) {
            m.player = &root.AddComponent<Player>();
            m.animator = &root.AddComponent<engine::Animator>();
            m.animator->SetRuntimeAnimatorController(baseSet);
            m.handler = &root.AddComponent<PlayerWeaponHandler>();
            m.hand = &root.world().CreateObject("Hand", &root.transform());
            m.hand->transform().localPosition = {0.3f, 1, 0};
            if (withSlot) m.handler->gunSlot = m.hand;
            m.player->weaponHandler = m.handler;
            m.player->animator = m.animator; // the member wires its gun handler with its animator at creation
        });
        return m;
    }

    WeaponVisualPoolManager& GunPool() { return *WeaponVisualPoolManager::Instance(*world); }

    // The muzzle of the model in the member's hand.
    static engine::GameObject* Muzzle(const Member& m)
    {
        // Looks the muzzle up by its name in the model instead of asking the handler, so that it
        // can serve as an independent check on CurrentFirePoint(). Null when the member holds no
        // gun or the model has no such child.
        engine::GameObject* gun = m.handler->CurrentGunInstance();
        if (gun == nullptr) return nullptr;
        engine::Transform* muzzle = gun->transform().Find("Muzzle");
        return muzzle ? &muzzle->gameObject() : nullptr;
    }

    // Members start with this controller, and the rifle's override set is built on it. The
    // animation test compares by pointer, so it has to be this one shared object.
    std::shared_ptr<const engine::AnimatorController> baseSet =
        engine::AnimatorController::Builder("Soldier").Int("WeaponType").State("Pistol Idle", {"pistol_idle", 1, true}).Build();
};

TEST_F(PlayerWeaponHandlerTest, EnabledMemberEquipsTheSquadsCurrentGun)
{
    assets().SetCompleteInsideCall(true);
    world->CreateObject("Weapons").AddComponent<SquadWeaponManager>().startingWeapon = &pistol;
    // The weapon manager sets its starting weapon before the member exists. The member therefore
    // cannot learn of the pistol from a change event and has to fetch the current gun when it is
    // enabled.
    Step();
    Member m = MakeMember();

    ASSERT_NE(m.handler->CurrentGunInstance(), nullptr);
    EXPECT_EQ(m.handler->CurrentGunInstance()->transform().Parent(), &m.hand->transform());
    EXPECT_EQ(m.handler->CurrentFirePoint(), Muzzle(m));
    EXPECT_EQ(m.handler->CurrentWeaponConfig(), &pistol);
    EXPECT_TRUE(m.handler->CanFire());
}

TEST_F(PlayerWeaponHandlerTest, MemberCannotFireUntilItsModelArrives)
{
    // With the bullet ready beforehand, the empty InFlight() after the first trigger can only come
    // from the member holding its fire, not from a pool miss.
    MakeReadyPool(bullet);
    Member m = MakeMember();
    EventManager::TriggerWeaponChanged(&pistol); // the model template loads next frame
    EXPECT_FALSE(m.handler->CanFire());
    EXPECT_TRUE(m.handler->IsEquipping());
    EventManager::TriggerWeaponFired(&pistol);
    EXPECT_TRUE(InFlight().empty());

    Step(); // the model is made
    Step(); // the member's routine finds it
    EXPECT_TRUE(m.handler->CanFire());
    EXPECT_FALSE(m.handler->IsEquipping());
    EventManager::TriggerWeaponFired(&pistol);
    ASSERT_EQ(InFlight().size(), 1u);
    EXPECT_EQ(InFlight()[0]->transform().GetPosition(), Muzzle(m)->transform().GetPosition());
}

TEST_F(PlayerWeaponHandlerTest, SecondQuickChangeWinsAndTheFirstModelGoesBack)
{
    Member m = MakeMember();
    EventManager::TriggerWeaponChanged(&pistol);
    EventManager::TriggerWeaponChanged(&rifle); // the pistol rent is still queued
    Step(3);
    ASSERT_NE(m.handler->CurrentGunInstance(), nullptr);
    EXPECT_EQ(m.handler->CurrentWeaponConfig(), &rifle);
    // The overtaken pistol request still produced a model, which now lies idle in the pool; the
    // rifle is the one model out on rent.
    EXPECT_EQ(GunPool().PooledCount(&pistol), 1);
    EXPECT_EQ(GunPool().RentedCount(), 1);
    // A pistol that had been hung in the hand as well would make this 2.
    EXPECT_EQ(m.hand->transform().ChildCount(), 1u);
    EXPECT_TRUE(m.handler->CanFire());
}

TEST_F(PlayerWeaponHandlerTest, ChangingBackToAGunUsedBeforeEquipsAtOnce)
{
    assets().SetCompleteInsideCall(true);
    Member m = MakeMember();
    EventManager::TriggerWeaponChanged(&pistol);
    engine::GameObject* pistolModel = m.handler->CurrentGunInstance();
    EventManager::TriggerWeaponChanged(&rifle);
    // Loads take a frame again from here on, so a pistol that is in the hand before any Step can
    // only be the model pooled by the change to the rifle.
    assets().SetCompleteInsideCall(false);

    EventManager::TriggerWeaponChanged(&pistol);

    EXPECT_EQ(m.handler->CurrentGunInstance(), pistolModel);
    EXPECT_TRUE(m.handler->CanFire());
    EXPECT_EQ(GunPool().PooledCount(&rifle), 1);
}

TEST_F(PlayerWeaponHandlerTest, DeadMemberKeepsItsGunAndFiresAgainAfterLevelStart)
{
    assets().SetCompleteInsideCall(true);
    MakeReadyPool(bullet);
    Member a = MakeMember("A");
    Member b = MakeMember("B");
    EventManager::TriggerWeaponChanged(&pistol);

    EventManager::TriggerPlayerDied(a.player);
    EXPECT_FALSE(a.handler->CanFire());
    EXPECT_TRUE(b.handler->CanFire());
    EXPECT_NE(a.handler->CurrentGunInstance(), nullptr); // still in hand
    EventManager::TriggerWeaponFired(&pistol);
    // Two members got the trigger, but only the living one shot.
    ASSERT_EQ(InFlight().size(), 1u);
    EXPECT_EQ(InFlight()[0]->transform().GetPosition(), Muzzle(b)->transform().GetPosition());

    EventManager::TriggerLevelStarted();
    EXPECT_TRUE(a.handler->CanFire());
    EventManager::TriggerWeaponFired(&pistol);
    // The shot from before plus one from each of the two members. No Step has run in between, so
    // the first is still in flight.
    EXPECT_EQ(InFlight().size(), 3u);
}

// Handlers of the fired event run in the order they were added, and the frame budget goes to
// whoever comes first. The member subscribes before the other shooter, so it gets the first shot;
// the level start puts it behind, and the second shot is the other's. This is how members at the
// end of the order get their turn.
TEST_F(PlayerWeaponHandlerTest, LevelStartMovesTheMembersVolleyToTheEnd)
{
    assets().SetCompleteInsideCall(true);
    MakeReadyPool(bullet);
    Member a = MakeMember("A");
    EventManager::TriggerWeaponChanged(&pistol);
    // Another shooter whose handler came after the member's.
    struct Shooter {
        engine::GameObject* point;
        void Fired(WeaponConfig* w) { WeaponFireUtility::SpawnShot(w, point); }
    } other{&MakeFirePoint({9, 9, 9})};
    EventManager::OnWeaponFired.Add<&Shooter::Fired>(&other);
    WeaponFireUtility::ConfigureFrameBudgets(1, 0); // one projectile a frame: the first handler wins

    EventManager::TriggerWeaponFired(&pistol);
    ASSERT_EQ(InFlight().size(), 1u);
    EXPECT_EQ(InFlight()[0]->transform().GetPosition(), Muzzle(a)->transform().GetPosition());

    EventManager::TriggerLevelStarted();
    // A new frame brings a fresh budget. Without it the second trigger would find the single
    // projectile of this frame already spent.
    Step();
    EventManager::TriggerWeaponFired(&pistol);
    // The event holds a pointer to a local variable, so the handler must come off while that
    // variable is still alive.
    EventManager::OnWeaponFired.Remove<&Shooter::Fired>(&other);
    ASSERT_EQ(InFlight().size(), 2u);
    // The member's first bullet is still in flight beside the new one, so the search goes through
    // both instead of relying on their order.
    bool otherFired = false;
    for (Projectile* p : InFlight()) otherFired |= p->transform().GetPosition() == engine::Vector3(9, 9, 9);
    EXPECT_TRUE(otherFired);
}

TEST_F(PlayerWeaponHandlerTest, ChangeGunAsksTheSquad)
{
    // There is no SquadWeaponManager in this test, so a request is recorded by the fixture's
    // notices and nobody answers it with a change.
    Member m = MakeMember();
    m.handler->ChangeGun(nullptr);
    EXPECT_TRUE(Logged("PlayerWeaponHandler.ChangeGun called with null weapon.", engine::LogLevel::Warning));
    EXPECT_TRUE(notices->changeRequested.empty());
    m.handler->ChangeGun(&rifle);
    EXPECT_EQ(notices->changeRequested, std::vector<WeaponConfig*>{&rifle});
    EXPECT_EQ(m.handler->CurrentWeaponConfig(), nullptr); // it re-equips only when the change is announced
}

TEST_F(PlayerWeaponHandlerTest, GunWithoutModelKeepsTheOldModelAndFiresItsBulletsFromIt)
{
    assets().SetCompleteInsideCall(true);
    ProjectilePoolManager& pool = MakeReadyPool(bullet);
    // The rifle's bullet is heavyBullet. It has to be ready too, or the shot below would be lost
    // as a miss.
    pool.RequestConfigPreload(&heavyBullet);
    Member m = MakeMember();
    EventManager::TriggerWeaponChanged(&pistol);
    engine::GameObject* model = m.handler->CurrentGunInstance();
    // The copy keeps the rifle's bullet and loses only its model, so the bullet kind and the place
    // it leaves from can be told apart: heavyBullet from the new config, the muzzle from the
    // pistol still in the hand.
    WeaponConfig modelless = rifle;
    modelless.gunModelReference = {};

    EventManager::TriggerWeaponChanged(&modelless);

    EXPECT_TRUE(Logged("is missing gunModelReference.", engine::LogLevel::Warning));
    EXPECT_EQ(m.handler->CurrentGunInstance(), model);
    EventManager::TriggerWeaponFired(&modelless);
    EXPECT_EQ(pool.ActiveCount(&heavyBullet), 1);
    EXPECT_EQ(InFlight().at(0)->transform().GetPosition(), Muzzle(m)->transform().GetPosition());
}

TEST_F(PlayerWeaponHandlerTest, MemberWithoutGunSlotWarnsAndHoldsNothing)
{
    assets().SetCompleteInsideCall(true);
    // The Hand object exists here as well; only the handler's gunSlot stays null.
    Member m = MakeMember("Member", false);
    EventManager::TriggerWeaponChanged(&pistol);
    EXPECT_TRUE(Logged("PlayerWeaponHandler is missing gunSlot reference.", engine::LogLevel::Warning));
    EXPECT_EQ(m.handler->CurrentGunInstance(), nullptr);
    EXPECT_EQ(m.handler->CurrentFirePoint(), nullptr);
}

TEST_F(PlayerWeaponHandlerTest, ModelsTheMemberCannotFireFromAreRejected)
{
    assets().SetCompleteInsideCall(true);
    WeaponConfig bare = pistol;
    bare.gunModelReference = bareGunKey; // a model without GunVisual
    WeaponConfig broken = pistol;
    // No gun is registered under this key, so the rent itself fails. The bare gun differs: its
    // model arrives and is then turned down.
    broken.gunModelReference = Key("no-such-gun");
    Member m = MakeMember();

    EventManager::TriggerWeaponChanged(&bare);
    EXPECT_TRUE(Logged("Gun prefab " + bareGunKey.key + " is missing GunVisual or firePoint.", engine::LogLevel::Warning));
    EXPECT_EQ(m.handler->CurrentGunInstance(), nullptr);
    EXPECT_FALSE(m.handler->CanFire());
    // The model was rented before it turned out to be unusable, so it must go back to the pool
    // instead of staying in the hand or on rent.
    EXPECT_EQ(GunPool().PooledCount(&bare), 1);

    EventManager::TriggerWeaponChanged(&broken);
    EXPECT_TRUE(Logged("Failed to rent gun model for " + broken.gunModelReference.key + ".", engine::LogLevel::Error));
    EXPECT_FALSE(m.handler->CanFire());
}

TEST_F(PlayerWeaponHandlerTest, GunSwitchesTheMembersAnimationSet)
{
    assets().SetCompleteInsideCall(true);
    auto rifleSet = std::make_shared<engine::AnimatorOverrideController>(baseSet, "Rifle");
    rifle.animatorOverride = engine::AssetKey("weapontest/animation/rifle");
    GunAnimationSets::Register(rifle.animatorOverride, rifleSet);
    Member m = MakeMember();

    EventManager::TriggerWeaponChanged(&rifle);
    EXPECT_EQ(m.animator->runtimeAnimatorController(), rifleSet);
    // Changing away from the rifle has to put back the very controller the member was created
    // with, not leave the rifle's set running.
    EventManager::TriggerWeaponChanged(&pistol);
    EXPECT_EQ(m.animator->runtimeAnimatorController(), baseSet);
}

TEST_F(PlayerWeaponHandlerTest, DisabledMemberReturnsItsModelAndALateAnswerGoesBack)
{
    Member m = MakeMember();
    EventManager::TriggerWeaponChanged(&pistol); // loads next frame
    // The member goes inactive while its model is still loading. The model is made all the same,
    // finds nobody to hold it and ends up idle in the pool.
    m.handler->gameObject().SetActive(false);
    Step(2);
    EXPECT_EQ(m.handler->CurrentGunInstance(), nullptr);
    EXPECT_EQ(m.hand->transform().ChildCount(), 0u);
    EXPECT_EQ(GunPool().PooledCount(&pistol), 1);
    EXPECT_EQ(GunPool().RentedCount(), 0);

    assets().SetCompleteInsideCall(true);
    m.handler->gameObject().SetActive(true); // no squad weapon manager: nothing to equip
    EventManager::TriggerWeaponChanged(&pistol);
    ASSERT_NE(m.handler->CurrentGunInstance(), nullptr);
    // This time the model is already in the hand, and it must be back in the pool within the call,
    // with no Step.
    m.handler->gameObject().SetActive(false);
    EXPECT_EQ(GunPool().PooledCount(&pistol), 1);
    EXPECT_EQ(m.handler->CurrentFirePoint(), nullptr);
}

TEST_F(PlayerWeaponHandlerTest, DestroyedMembersLateModelGoesBackToThePool)
{
    // Three frames of loading make sure that the member is gone before its model exists; the four
    // steps below go past that point.
    assets().SetLoadDelayFrames(rifleKey, 3);
    Member m = MakeMember();
    EventManager::TriggerWeaponChanged(&rifle);
    world->Destroy(m.handler->gameObject());
    Step(4);
    EXPECT_EQ(GunPool().PooledCount(&rifle), 1);
    EXPECT_EQ(GunPool().RentedCount(), 0);
}

TEST_F(PlayerWeaponHandlerTest, AMemberReleasedThisFrameIgnoresAGunChange)
{
    assets().SetCompleteInsideCall(true);
    Member m = MakeMember();
    EventManager::TriggerWeaponChanged(&pistol);
    ASSERT_NE(m.handler->CurrentGunInstance(), nullptr);

    // The respawn releases the old squad, then the level start resets the gun in the same frame.
    world->Destroy(m.handler->gameObject());
    // Destroy takes effect at the next Step, so the handler can still be asked here. It must turn
    // the change down and keep the pistol as its config, since a rent started now would have no
    // member to end up with.
    EventManager::TriggerWeaponChanged(&rifle);
    EXPECT_EQ(m.handler->CurrentWeaponConfig(), &pistol) << "no new gun for a member on its way out";
    EXPECT_FALSE(m.handler->IsEquipping());
    EXPECT_FALSE(Logged("StartRoutine", engine::LogLevel::Warning));
    Step();
    EXPECT_EQ(GunPool().RentedCount(), 0) << "the gun it held went down with it";
    EXPECT_EQ(GunPool().PooledCount(&rifle), 0) << "no rifle was made for it";
}

} // namespace
} // namespace game::weapontest
