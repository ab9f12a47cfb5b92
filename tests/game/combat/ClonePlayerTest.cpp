/*
 * Builds squad clones and checks how they take a gun, switch animations and fire. SetWeapon
 * changes the animation set and weapon type at once, while the gun model is rented from a pool and
 * may arrive frames later. Many tests therefore turn on what happens in between: another request,
 * or the clone being switched off. Weapon changes and volleys reach clones as global events. Where
 * a test needs the model at once, it makes asset loads complete inside the call; otherwise it
 * steps the world.
 */
#include "game/combat/ClonePlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WeaponTestFixture.h"
#include "engine/anim/Animator.h"
#include "game/combat/GunAnimationSets.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/combat/WeaponVisualPoolManager.h"
#include "game/squad/PlayerAnimationController.h"

namespace game::weapontest {
namespace {

// Handles to the parts of one clone, filled in by MakeClone. The world owns the objects, so these
// pointers are good only until it destroys them.
struct Clone {
    engine::GameObject* root = nullptr;
    ClonePlayer* clone = nullptr;
    engine::GameObject* slot = nullptr;
    engine::Animator* animator = nullptr;
};

class ClonePlayerTest : public WeaponFixture {
protected:
    void TearDown() override
    {
        WeaponFixture::TearDown();
        // The registered sets are static and would reach the next test. They go after the world,
        // when no clone is left to use them.
        GunAnimationSets::Clear();
    }

    Clone MakeClone(bool withSlot = true)
    {
        Clone c;
        // The parts are added and wired inside the creation callback, so the clone's references
        // are set by the time CreateObject returns.
        world->CreateObject("Clone", nullptr, [&](engine::GameObject& root) {
            root.tag = GlobalConstants::Clone;
            c.root = &root;
            c.animator = &root.AddComponent<engine::Animator>();
            c.animator->SetRuntimeAnimatorController(baseSet);
            auto& controller = root.AddComponent<PlayerAnimationController>();
            c.clone = &root.AddComponent<ClonePlayer>();
            c.clone->animator = c.animator;
            c.clone->animController = &controller;
            c.slot = &root.world().CreateObject("GunSlot", &root.transform());
            if (withSlot) c.clone->gunSlot = c.slot;
        });
        return c;
    }

    WeaponVisualPoolManager& GunPool() { return *WeaponVisualPoolManager::Instance(*world); }

    // Carries the weapon type and intro triggers that the tests read back, and serves as the set a
    // clone returns to when its weapon has no override.
    std::shared_ptr<const engine::AnimatorController> baseSet = engine::AnimatorController::Builder("Clone")
                                                                    .Int("WeaponType")
                                                                    .Trigger("Fire")
                                                                    .Trigger("IntroRunDone")
                                                                    .Trigger("IntroDone")
                                                                    .State("Pistol Idle", {"pistol_idle", 1, true})
                                                                    .Build();
};

TEST_F(ClonePlayerTest, AnEnabledCloneArmsItselfWithTheSquadsGunAndFiresOnEveryVolley)
{
    assets().SetCompleteInsideCall(true);
    MakeReadyPool(heavyBullet);
    world->CreateObject("Weapons").AddComponent<SquadWeaponManager>().startingWeapon = &pistol;
    // Lets the weapon manager take up its starting weapon before the clone appears, so the clone
    // has a squad gun to pick up.
    Step();
    Clone c = MakeClone();
    ASSERT_NE(c.clone->CurrentGunInstance(), nullptr);
    EXPECT_EQ(c.clone->CurrentGunInstance()->transform().Parent(), &c.slot->transform());
    EXPECT_TRUE(c.clone->CanFire());

    // The clone holds the pistol but the notice names the rifle, so the heavy bullet can only come
    // from the notice.
    EventManager::TriggerWeaponFired(&rifle);
    const std::vector<Projectile*> flying = InFlight();
    ASSERT_EQ(flying.size(), 1u);
    EXPECT_EQ(flying[0]->Config(), &heavyBullet) << "the volley uses the notice's record";
}

TEST_F(ClonePlayerTest, TheWeaponTypeAndAnimationSetSwitchAtTheRequestBeforeTheModelArrives)
{
    const engine::AssetKey rifleSet = Key("rifle-set");
    rifle.animatorOverride = rifleSet;
    auto rifleController = engine::AnimatorController::Builder("Rifle").Int("WeaponType").Build();
    // The weapon record holds only a key; the controller must be registered under it before
    // SetWeapon looks it up.
    GunAnimationSets::Register(rifleSet, rifleController);
    Clone c = MakeClone();
    c.clone->SetWeapon(&rifle);
    EXPECT_EQ(c.clone->CurrentGunInstance(), nullptr) << "the model is still loading";
    EXPECT_EQ(c.animator->runtimeAnimatorController(), rifleController);
    EXPECT_EQ(c.animator->GetInteger("WeaponType"), static_cast<int>(WeaponType::Rifle));
    // The pistol has no override, so the rifle's set must not linger from the earlier request.
    c.clone->SetWeapon(&pistol);
    EXPECT_EQ(c.animator->runtimeAnimatorController(), baseSet) << "no override: the base set";
    EXPECT_EQ(c.animator->GetInteger("WeaponType"), static_cast<int>(WeaponType::Pistol));
}

TEST_F(ClonePlayerTest, OnlyTheLatestRequestAttachesAModelAndTheSupersededOneGoesBackToThePool)
{
    Clone c = MakeClone();
    c.clone->SetWeapon(&pistol);
    // No frame runs between the two requests, so the pistol's rent is still pending when the rifle
    // replaces it.
    c.clone->SetWeapon(&rifle);
    Step(4);
    ASSERT_NE(c.clone->CurrentGunInstance(), nullptr);
    EXPECT_EQ(c.slot->transform().ChildCount(), 1u) << "exactly one model in the slot";
    // One rented and none pending shows that the pistol's model went back to the pool instead of
    // leaking.
    EXPECT_EQ(GunPool().RentedCount(), 1);
    EXPECT_EQ(GunPool().PendingRentCount(), 0);
}

TEST_F(ClonePlayerTest, ACloneSwitchedOffWhileItsRentIsPendingGetsNoModelAndTheLateOneIsReturned)
{
    Clone c = MakeClone();
    c.clone->SetWeapon(&pistol);
    // Switched off before any frame has passed, so the model arrives for a clone that can no
    // longer take it.
    c.root->SetActive(false);
    Step(4);
    EXPECT_EQ(c.clone->CurrentGunInstance(), nullptr);
    EXPECT_EQ(c.slot->transform().ChildCount(), 0u);
    EXPECT_EQ(GunPool().RentedCount(), 0);
    EXPECT_FALSE(c.clone->CanFire());
}

TEST_F(ClonePlayerTest, WhatAModelLacksDecidesWhetherTheCloneMayFire)
{
    struct Case {
        const char* name;
        bool withSlot;
        bool bareModel;       // a model without GunVisual
        bool noModelReference;
        bool armed;
        bool canFire;
    };
    // Being armed and being able to fire are separate: a bare model is attached and given a
    // GunVisual, but with no fire point there the clone still may not shoot.
    const std::vector<Case> cases = {
        {"a model without GunVisual gets one without a fire point", true, true, false, true, false},
        {"no gun model reference leaves it unarmed", true, false, true, false, false},
        {"no gun slot keeps it as it is", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyEverything();
        // Lines from an earlier case would otherwise count against the check for warnings at the
        // end.
        logLines.clear();
        assets().SetCompleteInsideCall(true);
        // Changes a copy, so the fixture's pistol keeps its own model for the following cases.
        WeaponConfig gun = pistol;
        if (c.bareModel) gun.gunModelReference = bareGunKey;
        if (c.noModelReference) gun.gunModelReference = engine::AssetKey();
        Clone clone = MakeClone(c.withSlot);
        clone.clone->SetWeapon(&gun);
        Step(3);
        EXPECT_EQ(clone.clone->CurrentGunInstance() != nullptr, c.armed);
        EXPECT_EQ(clone.clone->CanFire(), c.canFire);
        if (c.bareModel) {
            EXPECT_NE(clone.clone->CurrentGunInstance()->GetComponent<GunVisual>(), nullptr);
        }
        EXPECT_FALSE(Logged("", engine::LogLevel::Warning)) << "none of these is said";
    }
}

TEST_F(ClonePlayerTest, AWeaponChangeReachesOnlyActiveClones)
{
    assets().SetCompleteInsideCall(true);
    Clone active = MakeClone();
    Clone pooled = MakeClone();
    // An inactive clone stands for one waiting in a pool: it misses the change and keeps no weapon
    // at all.
    pooled.root->SetActive(false);
    EventManager::TriggerWeaponChanged(&rifle);
    EXPECT_EQ(active.clone->CurrentWeapon(), &rifle);
    EXPECT_EQ(pooled.clone->CurrentWeapon(), nullptr);
}

TEST_F(ClonePlayerTest, ACloneJoiningMidLevelSkipsTheIntro)
{
    Clone c = MakeClone();
    c.clone->SetWeapon(&pistol);
    // Both triggers are read before any frame passes, so the animator has had no chance to use
    // them up.
    EXPECT_TRUE(c.animator->IsTriggerSet("IntroRunDone"));
    EXPECT_TRUE(c.animator->IsTriggerSet("IntroDone"));
}

} // namespace
} // namespace game::weapontest
