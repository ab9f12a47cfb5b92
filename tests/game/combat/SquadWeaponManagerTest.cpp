/*
 * Drives the squad's weapon manager through global events and checks what it announces and what it
 * writes into the weapon configs. The manager arms its starting weapon on the first frame, keeps
 * one auto-fire clock for the current weapon, and lets that clock announce volleys between the
 * start of a fight and its end. A bullet override is written into the weapon config itself, so the
 * authored bullet must be remembered and put back. Events act inside the trigger call; only the
 * clock and the first-frame start need a Step.
 */
#include "game/combat/SquadWeaponManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "WeaponTestFixture.h"
#include "game/combat/AutoFireWeapon.h"
#include "game/combat/WeaponVisualPoolManager.h"

namespace game::weapontest {
namespace {

class SquadWeaponManagerTest : public WeaponFixture {
protected:
    void SetUp() override
    {
        WeaponFixture::SetUp();
        // Bullets are told apart here by the address of their config, so this one can use an
        // existing asset key.
        special.projectileReference = bulletKey;
        special.damage = 99;
    }

    SquadWeaponManager& MakeManager(WeaponConfig* starting = nullptr)
    {
        auto& m = world->CreateObject("SquadWeapons").AddComponent<SquadWeaponManager>();
        // Set after the component is added, which is early enough because the manager first reads
        // it on its first frame. Until a Step or a level start it has no current weapon.
        m.startingWeapon = starting;
        return m;
    }

    // 1-based frames (of `seconds` each) in which a volley was announced.
    std::vector<int> VolleyFrames(int frames, double seconds)
    {
        std::vector<int> seen;
        for (int f = 1; f <= frames; ++f) {
            // Frames are found by the growth of the fired list, so a frame with two volleys
            // appears once. Numbering starts at 1 with each call, not with the start of the fight.
            const std::size_t before = notices->fired.size();
            Step(1, seconds);
            if (notices->fired.size() > before) seen.push_back(f);
        }
        return seen;
    }

    // Null while the manager has no weapon. A weapon change makes a new clock even for the same
    // config, so call this again after one instead of keeping the pointer.
    const AutoFireWeapon* Clock(const SquadWeaponManager& m) const
    {
        return dynamic_cast<const AutoFireWeapon*>(m.Weapon());
    }

    ProjectileConfig special;
};

TEST_F(SquadWeaponManagerTest, StartArmsTheSquadWithTheStartingWeapon)
{
    SquadWeaponManager& m = MakeManager(&pistol);
    // Out-of-range limits, set before the first frame because that is when the manager corrects
    // them.
    m.maxCatchUpShotsPerTick = 0;
    m.maxProjectileSpawnsPerFrame = -1;
    m.maxMuzzleVfxPlaysPerFrame = -5;
    // The instance is registered as soon as the component is added, while the weapon waits for the
    // first frame.
    EXPECT_EQ(SquadWeaponManager::Instance(), &m);
    EXPECT_EQ(m.CurrentWeaponConfig(), nullptr);
    Step();
    EXPECT_EQ(m.CurrentWeaponConfig(), &pistol);
    EXPECT_EQ(notices->changed, std::vector<WeaponConfig*>{&pistol});
    EXPECT_TRUE(WeaponVisualPoolManager::Instance(*world)->HasLoad(&pistol));
    // Limits clamped and written back, then handed to the volley spawner.
    EXPECT_EQ(m.maxCatchUpShotsPerTick, 1);
    // At least one spawn a frame is kept, so -1 becomes 1, while muzzle effects may be limited to
    // none, so -5 becomes 0.
    EXPECT_EQ(m.maxProjectileSpawnsPerFrame, 1);
    EXPECT_EQ(m.maxMuzzleVfxPlaysPerFrame, 0);
    EXPECT_EQ(WeaponFireUtility::MaxProjectileSpawnsPerFrame(), 1);
    EXPECT_EQ(WeaponFireUtility::MaxMuzzleVfxPlaysPerFrame(), 0);
    EXPECT_EQ(Clock(m)->MaxCatchUpShotsPerTick(), 1);
    // No volley before the fight.
    EXPECT_TRUE(VolleyFrames(10, 0.25).empty());
}

TEST_F(SquadWeaponManagerTest, FightStartsTheClockAtTheWeaponsRate)
{
    pistol.fireRate = 2;
    MakeManager(&pistol);
    Step();
    EventManager::TriggerFightStarted();
    // Two volleys a second is one every 0.5 s, or every second frame. The first comes after a full
    // interval and not at the moment the fight starts.
    EXPECT_EQ(VolleyFrames(6, 0.25), (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(notices->fired, (std::vector<WeaponConfig*>{&pistol, &pistol, &pistol}));
}

TEST_F(SquadWeaponManagerTest, LongFrameGivesAtMostTwoVolleys)
{
    pistol.fireRate = 3;
    SquadWeaponManager& m = MakeManager(&pistol);
    Step();
    EventManager::TriggerFightStarted();
    // Raises the world's limit on frame time so that the clock really receives the 5 s frame.
    world->time().maximumDeltaTime = 10;
    Step(1, 5.0);
    EXPECT_EQ(notices->fired.size(), 2u);
    // Five seconds at three a second would be 15 volleys. The time beyond the two allowed is
    // dropped, so no burst follows in later frames.
    EXPECT_EQ(Clock(m)->FireTimer(), 0.0f);
}

TEST_F(SquadWeaponManagerTest, ChangingToTheCurrentWeaponRestartsTheClock)
{
    pistol.fireRate = 2;
    SquadWeaponManager& m = MakeManager(&pistol);
    Step();
    EventManager::TriggerFightStarted();
    // Puts the old clock halfway through its 0.5 s interval.
    Step(1, 0.25);
    const IWeapon* before = m.Weapon();

    EventManager::TriggerWeaponChangeRequested(&pistol);

    EXPECT_NE(m.Weapon(), before);
    EXPECT_EQ(Clock(m)->FireTimer(), 0.0f);
    // The new clock goes on firing without another fight start.
    EXPECT_TRUE(Clock(m)->IsFiring());
    EXPECT_EQ(notices->changed, (std::vector<WeaponConfig*>{&pistol, &pistol}));
    // A full interval after the change, not the 0.25 s the old clock still needed.
    EXPECT_EQ(VolleyFrames(2, 0.25), std::vector<int>{2});
}

TEST_F(SquadWeaponManagerTest, WeaponChangeEndsTheBulletOverride)
{
    MakeManager(&pistol);
    Step();
    EventManager::TriggerProjectileOverrideRequested(&special);
    // The override changes the shared config object, so whoever reads this weapon config sees the
    // new bullet.
    EXPECT_EQ(pistol.projectileConfig, &special);

    EventManager::TriggerWeaponChangeRequested(&rifle);

    EXPECT_EQ(pistol.projectileConfig, &bullet);
    // The override belongs to the weapon it was given to and does not move on to the next one.
    EXPECT_EQ(rifle.projectileConfig, &heavyBullet);
    EXPECT_EQ(SquadWeaponManager::Instance()->CurrentWeaponConfig(), &rifle);
}

TEST_F(SquadWeaponManagerTest, LevelEndRestoresTheAuthoredBulletAndStopsFiring)
{
    struct Case {
        const char* name;
        void (*end)();
    };
    const Case cases[] = {
        {"won", [] { EventManager::TriggerLevelCompleted(); }},
        {"lost", [] { EventManager::TriggerLevelFailed(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SquadWeaponManager& m = MakeManager(&pistol);
        Step();
        EventManager::TriggerFightStarted();
        // Leaves the starting weapon in mid-fight, so that the level start below has to bring the
        // pistol back.
        EventManager::TriggerWeaponChangeRequested(&rifle);
        EventManager::TriggerProjectileOverrideRequested(&special);
        ASSERT_EQ(rifle.projectileConfig, &special);

        c.end();
        EXPECT_EQ(rifle.projectileConfig, &heavyBullet);
        EXPECT_FALSE(m.IsAutoFireRequested());
        // Two seconds in which a running clock would certainly have fired.
        EXPECT_TRUE(VolleyFrames(8, 0.25).empty());

        EventManager::TriggerLevelStarted();
        EXPECT_EQ(m.CurrentWeaponConfig(), &pistol);
        EXPECT_EQ(pistol.projectileConfig, &bullet);
        EXPECT_FALSE(m.IsAutoFireRequested()); // waits for the next fight button
        // The manager is a single instance, and one left over from this case would make the next
        // case's manager destroy itself.
        DestroyEverything();
    }
}

TEST_F(SquadWeaponManagerTest, SecondOverrideReplacesTheFirstAndTheRestoreStillWritesTheAuthoredOne)
{
    SquadWeaponManager& m = MakeManager(&pistol);
    Step();
    EventManager::TriggerProjectileOverrideRequested(&special);
    EventManager::TriggerProjectileOverrideRequested(&heavyBullet);
    EXPECT_EQ(pistol.projectileConfig, &heavyBullet);
    // The authored bullet is remembered at the first override only. Remembering again at the
    // second would store `special` and restore the wrong one.
    EXPECT_EQ(m.DefaultProjectileOf(&pistol), &bullet);
    EventManager::TriggerLevelCompleted();
    EXPECT_EQ(pistol.projectileConfig, &bullet);
}

TEST_F(SquadWeaponManagerTest, OverrideNeedsAWeaponAndABullet)
{
    SquadWeaponManager& m = MakeManager();
    Step();
    EventManager::TriggerProjectileOverrideRequested(&special); // no weapon yet: ignored
    EXPECT_EQ(m.CurrentWeaponConfig(), nullptr);
    EXPECT_EQ(m.Weapon(), nullptr);
    // A null weapon is ignored without a change notice.
    EventManager::TriggerWeaponChangeRequested(nullptr);
    EXPECT_TRUE(notices->changed.empty());

    EventManager::TriggerWeaponChangeRequested(&pistol);
    EventManager::TriggerProjectileOverrideRequested(nullptr);
    EXPECT_EQ(pistol.projectileConfig, &bullet);
}

TEST_F(SquadWeaponManagerTest, PauseFreezesTheClock)
{
    pistol.fireRate = 2;
    SquadWeaponManager& m = MakeManager(&pistol);
    Step();
    EventManager::TriggerFightStarted();
    Step(1, 0.25);
    world->time().timeScale = 0;
    EXPECT_TRUE(VolleyFrames(20, 0.25).empty());
    // The 20 paused frames added nothing to the 0.25 s already counted, so a single frame
    // completes the 0.5 s interval.
    EXPECT_FLOAT_EQ(Clock(m)->FireTimer(), 0.25f);
    world->time().timeScale = 1;
    EXPECT_EQ(VolleyFrames(1, 0.25), std::vector<int>{1});
}

TEST_F(SquadWeaponManagerTest, SquadDeathStopsFiringUntilTheNextFight)
{
    pistol.fireRate = 2;
    MakeManager(&pistol);
    Step();
    EventManager::TriggerFightStarted();
    // Two frames of 0.25 s make one interval, which proves the clock was running before the squad
    // died.
    Step(2, 0.25);
    ASSERT_EQ(notices->fired.size(), 1u);
    EventManager::TriggerSquadDied();
    EXPECT_TRUE(VolleyFrames(8, 0.25).empty());

    EventManager::TriggerLevelFailed();
    EventManager::TriggerLevelStarted();
    // Starting the level only re-arms the squad; firing begins again with this notice.
    EventManager::TriggerFightStarted();
    EXPECT_FALSE(VolleyFrames(4, 0.25).empty());
}

TEST_F(SquadWeaponManagerTest, DisablingRestoresEveryRememberedBullet)
{
    // Copied before the pistol is overridden. The copy has its own address, so the manager treats
    // it as a separate weapon.
    WeaponConfig unarmed = pistol; // authored without a bullet
    unarmed.projectileConfig = nullptr;
    SquadWeaponManager& m = MakeManager(&pistol);
    Step();
    EventManager::TriggerProjectileOverrideRequested(&special);
    EventManager::TriggerWeaponChangeRequested(&unarmed);
    EventManager::TriggerProjectileOverrideRequested(&heavyBullet);
    // A weapon change keeps what a bullet-less weapon was given.
    EventManager::TriggerWeaponChangeRequested(&rifle);
    EXPECT_EQ(unarmed.projectileConfig, &heavyBullet);
    EventManager::TriggerProjectileOverrideRequested(&special);

    m.SetEnabled(false);

    // The pistol's bullet was already restored when the weapon changed; disabling must leave it
    // that way.
    EXPECT_EQ(pistol.projectileConfig, &bullet);
    EXPECT_EQ(rifle.projectileConfig, &heavyBullet);
    // A missing bullet counts as an authored value too, so the null is written back over the
    // override.
    EXPECT_EQ(unarmed.projectileConfig, nullptr);
    // Its handlers left with it.
    EventManager::TriggerProjectileOverrideRequested(&special);
    EXPECT_EQ(rifle.projectileConfig, &heavyBullet);
}

TEST_F(SquadWeaponManagerTest, LevelStartBeforeTheFirstFrameArmsTwice)
{
    SquadWeaponManager& m = MakeManager(&pistol);
    // The handler arms the squad even though the manager has not had its first frame. That frame
    // then arms it again, and listeners get a second notice for the same weapon.
    EventManager::TriggerLevelStarted();
    EXPECT_EQ(m.CurrentWeaponConfig(), &pistol);
    Step();
    EXPECT_EQ(notices->changed, (std::vector<WeaponConfig*>{&pistol, &pistol}));
}

TEST_F(SquadWeaponManagerTest, WeaponChangeFromInsideAVolleyIsSafe)
{
    pistol.fireRate = 10;
    rifle.fireRate = 10;
    SquadWeaponManager& m = MakeManager(&pistol);
    Step();
    EventManager::TriggerFightStarted();
    // Every pistol volley asks for the rifle: the clock that is ticking is replaced mid-tick.
    struct Switcher {
        WeaponConfig* from;
        WeaponConfig* to;
        void Fired(WeaponConfig* w)
        {
            // Only pistol volleys ask for a change. Without this test each rifle volley would
            // replace its own clock as well.
            if (w == from) EventManager::TriggerWeaponChangeRequested(to);
        }
    } switcher{&pistol, &rifle};
    EventManager::OnWeaponFired.Add<&Switcher::Fired>(&switcher);
    world->time().maximumDeltaTime = 1;
    // At ten a second, 0.5 s holds five intervals, which the catch-up limit cuts to two. The
    // replaced clock must stop its loop after the first.
    Step(1, 0.5); // the pistol clock could give two volleys; the change ends it after one
    // The event outlives this test while `switcher` is a local, so the handler has to be removed
    // before the function returns.
    EventManager::OnWeaponFired.Remove<&Switcher::Fired>(&switcher);
    EXPECT_EQ(notices->fired, std::vector<WeaponConfig*>{&pistol});
    EXPECT_EQ(m.CurrentWeaponConfig(), &rifle);
    // One frame of 0.1 s is exactly one rifle interval, so the new clock is already running and
    // needs no fresh fight start.
    EXPECT_EQ(VolleyFrames(1, 0.1), std::vector<int>{1});
    EXPECT_EQ(notices->fired.back(), &rifle);
}

TEST_F(SquadWeaponManagerTest, SecondManagerDestroysItself)
{
    SquadWeaponManager& first = MakeManager(&pistol);
    SquadWeaponManager& second = MakeManager(&rifle);
    const engine::Ref<engine::GameObject> ref(&second.gameObject());
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(SquadWeaponManager::Instance(), &first);
    // The rifle is never announced: the second manager goes before it arms its own starting
    // weapon.
    EXPECT_EQ(notices->changed, std::vector<WeaponConfig*>{&pistol});
}

} // namespace
} // namespace game::weapontest
