// The weapon pickup's display gun: loaded into its holder, flown to the squad when it is shot.
#include <cmath>
#include <string>
#include <vector>

#include "PowerupsFixture.h"
#include "engine/assets/Assets.h"
#include "game/powerups/CurveToPlayerMover.h"
#include "game/powerups/WeaponPowerup.h"

namespace game {
namespace {

using engine::Vector3;

// Follows the display gun of a weapon pickup from loading into its holder to landing at the squad.
// ApplyConfig takes the weapon, the hit points and an optional gun key, and starts the load; the
// last hit announces the weapon change at once and sends the gun off. The gun's mover then flies
// it to the squad, and a reusable pickup shows a new gun after the landing. SetUp registers the
// gun templates and places the squad, so a test only needs MakeWeapon and ApplyConfig.
class WeaponPowerupTest : public testkit::PowerupsFixture {
protected:
    void SetUp() override
    {
        // The base goes first because the registration and the squad below build on what it sets
        // up.
        PowerupsFixture::SetUp();
        // Frame counts in these tests rest on this step: a flight of 1 s takes 20 frames.
        frameSeconds = 0.05;
        // Two templates carry a mover, so one can replace the other and be told apart by name. The
        // bare one has none and covers the case where no flight is possible.
        gunKey = Register("gun", [](engine::GameObject& o) { o.AddComponent<CurveToPlayerMover>(); });
        otherGunKey = Register("other-gun", [](engine::GameObject& o) { o.AddComponent<CurveToPlayerMover>(); });
        bareGunKey = Register("bare-gun", [](engine::GameObject&) {});
        // With the squad at the origin and MakeWeapon's default spot at (0, 0, 10), the gun has 10
        // units to fly.
        squad = CreateSquad({}, {0, 0, 0});
    }

    // Gives the pickup a holder as its child and one hit point, so one hit fires it. The weapon is
    // left unset here; the tests supply it through ApplyConfig, which also replaces the hit points
    // when given a positive number.
    WeaponPowerup& MakeWeapon(bool destroyOnUse = true, Vector3 at = {0, 0, 10})
    {
        return MakePickup<WeaponPowerup>(
            [&](WeaponPowerup& w) {
                w.hitPoints = 1;
                w.destroyOnUse = destroyOnUse;
                w.displayGunParent = &world->CreateObject("Holder", &w.gameObject().transform());
            },
            at);
    }

    engine::AssetKey gunKey, otherGunKey, bareGunKey;
    WeaponConfig rifle;
    testkit::Squad squad;
};

TEST_F(WeaponPowerupTest, TheSameTemplateKeepsItsGunAnotherReplacesItAndNoneDropsIt)
{
    WeaponPowerup& pickup = MakeWeapon();
    pickup.ApplyConfig(&rifle, 3, gunKey);
    const engine::Ref<engine::GameObject> first(pickup.DisplayInstance());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->transform().Parent(), &pickup.displayGunParent->transform());
    const CurveToPlayerMover* mover = first->GetComponent<CurveToPlayerMover>();
    // The gun has to rest in its holder until the pickup is shot, so its mover must not start by
    // itself.
    EXPECT_FALSE(mover->autoStart);
    EXPECT_FALSE(mover->destroyOnArrive) << "the pickup decides when its gun goes";

    // Asking again for the key already shown keeps the very same object instead of loading a
    // second one.
    pickup.ApplyConfig(&rifle, 3, gunKey);
    EXPECT_EQ(pickup.DisplayInstance(), first.Get());

    pickup.ApplyConfig(&rifle, 3, otherGunKey);
    // The replaced gun is destroyed with a delay, so its Ref turns empty only after a frame.
    Frames(1);
    EXPECT_FALSE(first);
    ASSERT_NE(pickup.DisplayInstance(), nullptr);
    EXPECT_EQ(pickup.DisplayInstance()->name, "other-gun");

    const engine::Ref<engine::GameObject> second(pickup.DisplayInstance());
    // Leaving out the key means no display gun: the shown one is dropped and nothing takes its
    // place.
    pickup.ApplyConfig(&rifle, 3);
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(pickup.DisplayInstance(), nullptr);
    // Each load holds an asset handle; zero here shows that both the replaced and the dropped gun
    // gave theirs back.
    EXPECT_EQ(Assets().OutstandingHandles(), 0u);
}

TEST_F(WeaponPowerupTest, AShotDownPickupFliesItsGunToTheSquadAndTheGunGoesOnArrival)
{
    WeaponPowerup& pickup = MakeWeapon();
    pickup.ApplyConfig(&rifle, 1, gunKey);
    const engine::Ref<engine::GameObject> gun(pickup.DisplayInstance());
    pickup.TakeDamage(1);
    // The weapon change is announced on the hit itself, not when the gun arrives.
    EXPECT_EQ(notices->weaponChanges, std::vector<WeaponConfig*>{&rifle});
    EXPECT_EQ(gun->transform().Parent(), nullptr) << "it leaves the holder";
    Frames(1);
    EXPECT_TRUE(gun) << "a gun in flight outlives its pickup";
    // 10 units at 10 a second: 1 s of flight, through a point 2 above the middle.
    float highest = 0;
    // Starts at 1 because one frame has already run since the hit.
    int frames = 1;
    // Testing the Ref first keeps the height from being read off a gun that is gone, and the limit
    // of 40 ends the loop if the gun never lands.
    for (; gun && frames < 40; ++frames) {
        highest = std::max(highest, gun->transform().GetPosition().y);
        Frames(1);
    }
    // The height is sampled once a frame, so the peak may fall between two samples; hence the
    // tolerance.
    EXPECT_NEAR(highest, 2.0f, 0.1f);
    EXPECT_EQ(frames, 20) << "frames since the hit: the gun is gone at the end of the flight's last frame";
    EXPECT_EQ(Assets().OutstandingHandles(), 0u);
}

TEST_F(WeaponPowerupTest, TheFlightTimeFollowsTheDistanceWithinItsBounds)
{
    CurveToPlayerMover& mover = world->CreateObject("Mover").AddComponent<CurveToPlayerMover>();
    const struct {
        float distance;
        // At 10 units a second, 5 units take 0.5 s. A distance of 2 would take 0.2 s and is raised
        // to 0.25, as is 0, while 20 would take 2 s and is cut to 1.25.
        float seconds;
    } cases[] = {{2, 0.25f}, {5, 0.5f}, {20, 1.25f}, {0, 0.25f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(mover.FlightDuration({}, {0, 0, c.distance}), c.seconds) << c.distance;
    mover.scaleDurationByDistance = false;
    // With scaling off the fixed duration applies whatever the distance, and a zero is raised to
    // 0.1 s.
    mover.travelDuration = 0.0f;
    EXPECT_FLOAT_EQ(mover.FlightDuration({}, {0, 0, 5}), 0.1f);
}

TEST_F(WeaponPowerupTest, ShotDownBeforeItsGunLoadedItLaunchesNothingButStillChangesTheGun)
{
    // The delay has to be set before ApplyConfig starts the load, otherwise the gun would be there
    // at once.
    Assets().SetLoadDelayFrames(gunKey, 5);
    WeaponPowerup& pickup = MakeWeapon(false);
    pickup.ApplyConfig(&rifle, 1, gunKey);
    EXPECT_TRUE(pickup.IsDisplayLoading());
    pickup.TakeDamage(1);
    EXPECT_EQ(notices->weaponChanges.size(), 1u);
    EXPECT_FALSE(pickup.IsDisplayInFlight());
    EXPECT_FALSE(pickup.IsConsumed()) << "a reusable pickup with nothing in flight resets at once";
    // Once the delayed load finishes, its gun still appears in the pickup, which has reset and is
    // ready for another use.
    Frames(5);
    EXPECT_NE(pickup.DisplayInstance(), nullptr);
}

TEST_F(WeaponPowerupTest, AGunWithoutAMoverFinishesItsFlightAtOnce)
{
    WeaponPowerup& pickup = MakeWeapon(false);
    pickup.ApplyConfig(&rifle, 1, bareGunKey);
    const engine::Ref<engine::GameObject> gun(pickup.DisplayInstance());
    // With no mover to wait for, the flight starts and ends inside this call, so the reusable
    // pickup has already reset on return.
    pickup.TakeDamage(1);
    EXPECT_FALSE(pickup.IsDisplayInFlight());
    EXPECT_FALSE(pickup.IsConsumed());
    Frames(1);
    EXPECT_FALSE(gun);
    ASSERT_NE(pickup.DisplayInstance(), nullptr) << "a reusable pickup shows a new gun";
    EXPECT_NE(pickup.DisplayInstance(), gun.Get());
}

TEST_F(WeaponPowerupTest, AReusablePickupShowsANewGunOnlyOnceTheFlightHasEnded)
{
    WeaponPowerup& pickup = MakeWeapon(false);
    pickup.ApplyConfig(&rifle, 1, gunKey);
    pickup.TakeDamage(1);
    EXPECT_TRUE(pickup.IsConsumed());
    pickup.TakeDamage(1);
    EXPECT_EQ(notices->weaponChanges.size(), 1u) << "hits during the flight count for nothing";
    // Ten frames are 0.5 s, half of the 1 s flight; the fifteen that follow bring it to 1.25 s,
    // past the landing.
    Frames(10);
    EXPECT_TRUE(pickup.IsDisplayInFlight());
    Frames(15);
    EXPECT_FALSE(pickup.IsDisplayInFlight());
    EXPECT_FALSE(pickup.IsConsumed());
    ASSERT_NE(pickup.DisplayInstance(), nullptr);
    EXPECT_EQ(pickup.DisplayInstance()->transform().Parent(), &pickup.displayGunParent->transform());
    // The new gun and the refilled counter make a second use possible, so a second change is
    // announced.
    pickup.TakeDamage(1);
    EXPECT_EQ(notices->weaponChanges.size(), 2u);
}

// A flight that lands after the level ended must not bring the pickup back to life.
TEST_F(WeaponPowerupTest, AReusablePickupWhoseFlightLandsAfterTheLevelEndedStaysEnded)
{
    WeaponPowerup& pickup = MakeWeapon(false);
    pickup.ApplyConfig(&rifle, 1, gunKey);
    pickup.TakeDamage(1);
    // After 0.1 s the gun is still on its way, so the level ends in the middle of the flight.
    Frames(2);
    EventManager::TriggerLevelCompleted();
    // Long enough for the landing, whose usual reset must leave the ended state alone.
    Frames(25);
    EXPECT_FALSE(pickup.IsDisplayInFlight());
    EXPECT_TRUE(pickup.IsLevelEnded());
    pickup.TakeDamage(1);
    EXPECT_EQ(notices->weaponChanges.size(), 1u);
}

TEST_F(WeaponPowerupTest, AFailedLoadIsReportedAndThePickupStillWorks)
{
    WeaponPowerup& pickup = MakeWeapon();
    // No template is registered under this key, so the load fails. The weapon itself was still
    // taken, which is why the later hit can announce the change.
    pickup.ApplyConfig(&rifle, 1, engine::AssetKey("test/pickup/no-such-gun"));
    EXPECT_TRUE(Logged("Failed to instantiate weapon powerup display: ", engine::LogLevel::Error));
    EXPECT_EQ(pickup.DisplayInstance(), nullptr);
    EXPECT_EQ(Assets().OutstandingHandles(), 0u);
    pickup.TakeDamage(1);
    EXPECT_EQ(notices->weaponChanges.size(), 1u);
}

TEST_F(WeaponPowerupTest, WithoutAHolderThePickupWarnsAndShowsNoGun)
{
    WeaponPowerup& pickup = MakeWeapon();
    world->Destroy(*pickup.displayGunParent);
    // Lets the holder's destruction complete, so that ApplyConfig finds it gone.
    Frames(1);
    pickup.ApplyConfig(&rifle, 1, gunKey);
    EXPECT_TRUE(Logged("WeaponPowerup display parent is missing.", engine::LogLevel::Warning));
    EXPECT_EQ(pickup.DisplayInstance(), nullptr);
}

TEST_F(WeaponPowerupTest, AMoverWithoutASquadRootNeitherMovesNorCallsBack)
{
    world->Destroy(squad.root->gameObject());
    Frames(1);
    CurveToPlayerMover& mover = world->CreateObject("Mover").AddComponent<CurveToPlayerMover>();
    bool arrived = false;
    mover.MoveToPlayer([&] { arrived = true; });
    // 30 frames are 1.5 s, more than the longest scaled flight of 1.25 s, so a callback that was
    // going to come would have come.
    Frames(30);
    EXPECT_FALSE(arrived);
    EXPECT_EQ(mover.transform().GetPosition(), Vector3{});
}

} // namespace
} // namespace game
