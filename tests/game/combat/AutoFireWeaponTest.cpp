/*
 * Feeds frame times by hand to a weapon's firing clock and counts the volleys it calls for. The
 * clock adds up time while it is firing, calls back once per interval of 1 / fireRate seconds and
 * keeps the remainder, up to a limit of volleys per tick. StartFiring must come before Tick for
 * anything to happen. Most tests need no scene and only count callbacks; one gives the clock a
 * fire point and checks the projectile that appears.
 */
#include "game/combat/AutoFireWeapon.h"

#include <gtest/gtest.h>

#include <vector>

#include "WeaponTestFixture.h"

namespace game::weapontest {
namespace {

class AutoFireWeaponTest : public WeaponFixture {
protected:
    int volleys = 0;
    AutoFireWeapon MakeClock(WeaponConfig* config, int32_t catchUp = 2)
    {
        // The callback captures the fixture, so every clock a test makes adds to the same counter;
        // loops over cases reset it first.
        return AutoFireWeapon(config, [this] { ++volleys; }, catchUp);
    }
};

TEST_F(AutoFireWeaponTest, FiresOneIntervalAfterStartAndCarriesTheRemainder)
{
    struct Case {
        float fireRate;
        float frame;
        int frames;
        std::vector<int> volleyFrames; // 1-based frames that end with a volley
    };
    const Case cases[] = {
        {2.0f, 0.25f, 6, {2, 4, 6}}, // after 0.5, 1.0 and 1.5 s of firing
        {3.0f, 0.1f, 9, {4, 7}}, // 0.4 and 0.7 s: the 0.067 s left over counts towards the next
    };
    for (const Case& c : cases) {
        WeaponConfig weapon = pistol;
        weapon.fireRate = c.fireRate;
        volleys = 0;
        AutoFireWeapon clock = MakeClock(&weapon);
        clock.StartFiring();
        std::vector<int> seen;
        // At 3 volleys a second the interval is about 0.333 s. Frame 4 reaches 0.4 and leaves
        // 0.067; frame 7 reaches 0.367 and leaves 0.033. Nine frames stop short of the tenth,
        // where the sum would land right on an interval and rounding would decide.
        for (int f = 1; f <= c.frames; ++f) {
            const int before = volleys;
            clock.Tick(c.frame);
            EXPECT_LE(volleys - before, 1);
            if (volleys > before) seen.push_back(f);
        }
        EXPECT_EQ(seen, c.volleyFrames) << "fireRate " << c.fireRate;
    }
}

TEST_F(AutoFireWeaponTest, LongFrameFiresAtMostTheCatchUpLimitAndLosesTheRest)
{
    pistol.fireRate = 3;
    AutoFireWeapon clock = MakeClock(&pistol);
    clock.StartFiring();
    // 5.0 s holds about fifteen intervals, of which the limit lets two through; the timer is then
    // cleared instead of keeping the rest.
    clock.Tick(5.0f);
    EXPECT_EQ(volleys, 2);
    EXPECT_EQ(clock.FireTimer(), 0.0f);
    clock.Tick(0.3f); // just under one interval: the lost 4.3 s are not made up
    EXPECT_EQ(volleys, 2);
    // 0.3 + 0.04 = 0.34 s, just past the interval of 0.333 s.
    clock.Tick(0.04f);
    EXPECT_EQ(volleys, 3);
}

TEST_F(AutoFireWeaponTest, CatchUpLimitIsAtLeastOne)
{
    // Zero or a negative limit would otherwise mean a clock that never fires; both are raised to
    // 1.
    for (int32_t given : {0, -4}) {
        volleys = 0;
        AutoFireWeapon clock = MakeClock(&pistol, given);
        EXPECT_EQ(clock.MaxCatchUpShotsPerTick(), 1);
        clock.StartFiring();
        clock.Tick(5.0f);
        EXPECT_EQ(volleys, 1);
    }
}

TEST_F(AutoFireWeaponTest, NothingFiresWithoutAWorkingWeapon)
{
    WeaponConfig noBullet = pistol;
    noBullet.projectileConfig = nullptr;
    WeaponConfig stalled = pistol;
    stalled.fireRate = 0;
    WeaponConfig backwards = pistol;
    backwards.fireRate = -2;
    struct Case {
        const char* name;
        WeaponConfig* config;
        bool start;
    };
    const Case cases[] = {
        {"not started", &pistol, false},
        {"no record", nullptr, true},
        {"no bullet", &noBullet, true},
        {"fire rate 0", &stalled, true},
        {"negative fire rate", &backwards, true},
    };
    for (const Case& c : cases) {
        volleys = 0;
        AutoFireWeapon clock = MakeClock(c.config);
        if (c.start) clock.StartFiring();
        // Long enough for the plain pistol to fire, which needs no more than a third of a second,
        // so the silence comes from what each case lacks.
        clock.Tick(1.0f);
        EXPECT_EQ(volleys, 0) << c.name;
        // Time gathered here would burst out as a volley as soon as the weapon became usable.
        EXPECT_EQ(clock.FireTimer(), 0.0f) << c.name << ": the timer must not move";
    }
}

TEST_F(AutoFireWeaponTest, StoppedClockKeepsItsTimeAndGoesOnWhenRestarted)
{
    pistol.fireRate = 2; // one volley per 0.5 s
    AutoFireWeapon clock = MakeClock(&pistol);
    clock.StartFiring();
    clock.Tick(0.4f);
    clock.StopFiring();
    clock.Tick(3.0f);
    EXPECT_EQ(volleys, 0);
    // The 0.4 s from before the stop is kept and the 3.0 s while stopped is not counted.
    EXPECT_FLOAT_EQ(clock.FireTimer(), 0.4f);
    clock.StartFiring();
    // 0.4 + 0.1 s completes the 0.5 s interval; had the stop cleared the timer, nothing would fire
    // yet.
    clock.Tick(0.1f);
    EXPECT_EQ(volleys, 1);
}

TEST_F(AutoFireWeaponTest, ClockWithAFirePointSpawnsItsOwnVolley)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet);
    engine::GameObject& point = MakeFirePoint({1, 0, 2});
    AutoFireWeapon clock = MakeClock(&pistol);
    // With an owner set, the clock spawns the projectile at that object's position and still calls
    // the callback. The bullet's pool has to be ready beforehand.
    clock.SetOwner(&point);
    clock.StartFiring();
    clock.Tick(1.0f / 3.0f);
    EXPECT_EQ(volleys, 1);
    ASSERT_EQ(InFlight().size(), 1u);
    EXPECT_EQ(InFlight()[0]->transform().GetPosition(), engine::Vector3(1, 0, 2));
    EXPECT_EQ(pool.ActiveCount(&bullet), 1);
}

TEST_F(AutoFireWeaponTest, StoppingFromInsideAVolleyEndsTheTick)
{
    // The callback needs the clock it is being handed to, so it reaches it through a pointer that
    // is filled in before the first tick.
    AutoFireWeapon* self = nullptr;
    AutoFireWeapon clock(&pistol, [&] {
        ++volleys;
        self->StopFiring();
    }, 2);
    self = &clock;
    clock.StartFiring();
    // Time and limit would both allow a second volley in this tick; the stop made during the first
    // one prevents it.
    clock.Tick(5.0f);
    EXPECT_EQ(volleys, 1);
}

} // namespace
} // namespace game::weapontest
