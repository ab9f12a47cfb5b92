/*
 * Fires volleys through the static SpawnShot and checks what leaves the pool: how many
 * projectiles, where they are, where they head and how many muzzle effects play. The projectile
 * and effect counts are shared by all shooters of a frame, so a test either stays within one frame
 * or steps the World to open a new one. The usual order is a ready pool, an effect player if
 * flashes matter, a fire point, then the shots; Launched afterwards collects the projectiles in
 * flight.
 */
#include "game/combat/WeaponFireUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "WeaponTestFixture.h"

namespace game::weapontest {
namespace {

// Degrees of a direction's heading about y: 0 along +z, positive towards +x.
float Heading(engine::Vector3 d) { return std::atan2(d.x, d.z) * 180.0f / 3.14159265f; }

class WeaponFireUtilityTest : public WeaponFixture {
protected:
    void SetUp() override
    {
        WeaponFixture::SetUp();
        // Loads finish inside the call that asks for them, so no Step is needed between set-up and
        // shot; the test that wants a pool without its template turns this off again.
        assets().SetCompleteInsideCall(true);
    }

    // The projectiles in flight, in the order they were handed out by a pool that never got one back.
    std::vector<Projectile*> Launched() const { return InFlight(); }
};

TEST_F(WeaponFireUtilityTest, ThirtyShootersInOneFrameShareTheSquadLimits)
{
    // 32 projectiles are more than the 24 a frame allows, so the frame limit and not the pool's
    // initial size decides how many fly.
    MakeReadyPool(bullet, 32);
    ProjectileVfxPoolManager& effects = MakeEffects();
    std::vector<engine::GameObject*> shooters;
    // Each shooter's x is its index, which lets a projectile's position tell who fired it.
    for (int i = 0; i < 30; ++i) shooters.push_back(&MakeFirePoint({static_cast<float>(i), 0, 0}));

    for (engine::GameObject* shooter : shooters) WeaponFireUtility::SpawnShot(&pistol, shooter);

    EXPECT_EQ(WeaponFireUtility::ProjectileSpawnsThisFrame(), 24);
    EXPECT_EQ(WeaponFireUtility::MuzzleVfxPlaysThisFrame(), 8);
    EXPECT_EQ(effects.PlayingCount(), 8u);
    const std::vector<Projectile*> flying = Launched();
    ASSERT_EQ(flying.size(), 24u);
    // The first 24 shooters spawned; the last 6 got nothing.
    for (std::size_t i = 0; i < flying.size(); ++i)
        EXPECT_EQ(flying[i]->transform().GetPosition().x, static_cast<float>(i));
}

TEST_F(WeaponFireUtilityTest, VolleyGeometryFollowsTheFirePoint)
{
    struct Case {
        const char* name;
        int32_t projectilesPerShot;
        float spreadAngle;
        int32_t leftInFrame; // the frame's projectile limit still open
        std::vector<float> yaws; // relative to the fire point, in hand-out order
    };
    // The fan runs from minus half to plus half of the spread in equal steps: 30 degrees over
    // three projectiles gives -15, 0 and 15. In the last case the frame has room for 2 of the 5,
    // and the whole 40 degrees is spread over those two, giving -20 and 20 instead of the first
    // two headings of a fan of five, -20 and -10.
    const Case cases[] = {
        {"fan of three", 3, 30, 24, {-15, 0, 15}},
        {"no spread", 3, 0, 24, {0, 0, 0}},
        {"negative spread", 3, -10, 24, {0, 0, 0}},
        {"one projectile ignores the spread", 1, 30, 24, {0}},
        {"none asked fires one", 0, 30, 24, {0}},
        {"negative count fires one", -2, 30, 24, {0}},
        {"fan spread over what the limit leaves", 5, 40, 2, {-20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectilePoolManager& pool = MakeReadyPool(bullet, 8);
        // Facing +x, so a wrong order of the turns shows.
        engine::GameObject& point = MakeFirePoint({3, 1, -2}, engine::Quaternion::Euler(0, 90, 0));
        WeaponConfig weapon = pistol;
        weapon.projectilesPerShot = c.projectilesPerShot;
        weapon.spreadAngle = c.spreadAngle;
        // Counts start from zero here, so the limit configured next is exactly what this volley
        // finds open.
        WeaponFireUtility::ResetFrameBudgets();
        WeaponFireUtility::ConfigureFrameBudgets(c.leftInFrame, 8);

        WeaponFireUtility::SpawnShot(&weapon, &point);

        const std::vector<Projectile*> flying = Launched();
        ASSERT_EQ(flying.size(), c.yaws.size());
        for (std::size_t i = 0; i < flying.size(); ++i) {
            // The fire point's own heading is 90, so taking that off leaves the yaw relative to
            // it.
            EXPECT_NEAR(Heading(flying[i]->Direction()) - 90.0f, c.yaws[i], 1e-3f) << "projectile " << i;
            EXPECT_NEAR(flying[i]->Direction().y, 0.0f, 1e-6f);
            // Placed at the fire point, turned to where it flies.
            EXPECT_EQ(flying[i]->transform().GetPosition(), engine::Vector3(3, 1, -2));
            const engine::Vector3 facing = flying[i]->transform().Forward();
            EXPECT_NEAR(Dot(facing, flying[i]->Direction()), 1.0f, 1e-5f);
        }
        EXPECT_EQ(pool.ActiveCount(&bullet), static_cast<int32_t>(c.yaws.size()));
        // Launched searches the whole World, so projectiles left over from this case would be
        // counted in the next one.
        DestroyEverything();
    }
}

TEST_F(WeaponFireUtilityTest, FirstProjectileOfAFanFliesToTheLeft)
{
    MakeReadyPool(bullet);
    engine::GameObject& point = MakeFirePoint();
    pistol.projectilesPerShot = 2;
    pistol.spreadAngle = 60;
    WeaponFireUtility::SpawnShot(&pistol, &point);
    const std::vector<Projectile*> flying = Launched();
    ASSERT_EQ(flying.size(), 2u);
    // y up, +z forward, x right: left of forward is -x.
    EXPECT_LT(flying[0]->Direction().x, 0.0f);
    EXPECT_GT(flying[1]->Direction().x, 0.0f);
    // Two projectiles over 60 degrees fly at -30 and 30, so the forward part is cos 30, about
    // 0.866.
    EXPECT_NEAR(flying[0]->Direction().z, std::cos(30.0f * 3.14159265f / 180.0f), 1e-5f);
}

TEST_F(WeaponFireUtilityTest, UsedUpLimitStopsTheMuzzleEffectToo)
{
    MakeReadyPool(bullet);
    ProjectileVfxPoolManager& effects = MakeEffects();
    engine::GameObject& point = MakeFirePoint();
    // Room for one projectile but eight effects: the second shot is refused by the projectile
    // limit, and its flash is held back although seven plays are still open.
    WeaponFireUtility::ConfigureFrameBudgets(1, 8);
    WeaponFireUtility::SpawnShot(&pistol, &point);
    WeaponFireUtility::SpawnShot(&pistol, &point);
    EXPECT_EQ(Launched().size(), 1u);
    EXPECT_EQ(WeaponFireUtility::MuzzleVfxPlaysThisFrame(), 1);
    EXPECT_EQ(effects.PlayingCount(), 1u);
}

TEST_F(WeaponFireUtilityTest, ConfiguredLimitsAreClamped)
{
    MakeReadyPool(bullet);
    ProjectileVfxPoolManager& effects = MakeEffects();
    engine::GameObject& point = MakeFirePoint();
    // The two limits have different floors: 0 projectiles becomes 1, while -3 effects becomes 0.
    // Effects can thus be switched off through the limit, but shooting cannot.
    WeaponFireUtility::ConfigureFrameBudgets(0, -3);
    EXPECT_EQ(WeaponFireUtility::MaxProjectileSpawnsPerFrame(), 1);
    EXPECT_EQ(WeaponFireUtility::MaxMuzzleVfxPlaysPerFrame(), 0);
    for (int i = 0; i < 3; ++i) WeaponFireUtility::SpawnShot(&pistol, &point);
    EXPECT_EQ(Launched().size(), 1u);
    EXPECT_EQ(effects.PlayingCount(), 0u);
}

TEST_F(WeaponFireUtilityTest, NewFrameStartsFromZeroCounts)
{
    MakeReadyPool(bullet, 32);
    engine::GameObject& point = MakeFirePoint();
    // The frame is the shooter's World's, also when another World was made later.
    for (bool otherWorld : {false, true}) {
        SCOPED_TRACE(otherWorld ? "another World is current" : "one World");
        // Made after the shooter's World and kept alive for the whole round. Only the shooter's
        // World is stepped below, so counts tied to the newest World would not start again.
        std::unique_ptr<engine::World> other = otherWorld ? std::make_unique<engine::World>() : nullptr;
        // Projectiles of the first round may still be flying in the second, so the checks compare
        // with this number instead of with zero.
        const std::size_t before = Launched().size();
        // One shot more than the limit: the 25th adds nothing until the Step, after which a single
        // shot brings the total to before + 25.
        for (int i = 0; i < 25; ++i) WeaponFireUtility::SpawnShot(&pistol, &point);
        EXPECT_EQ(Launched().size(), before + 24);
        Step();
        WeaponFireUtility::SpawnShot(&pistol, &point);
        EXPECT_EQ(WeaponFireUtility::ProjectileSpawnsThisFrame(), 1);
        EXPECT_EQ(WeaponFireUtility::MuzzleVfxPlaysThisFrame(), 0); // no effect player here
        EXPECT_EQ(Launched().size(), before + 25);
        Step();
    }
}

TEST_F(WeaponFireUtilityTest, MuzzleFlashFollowsTheFirePoint)
{
    MakeReadyPool(bullet);
    ProjectileVfxPoolManager& effects = MakeEffects();
    engine::GameObject& point = MakeFirePoint({0, 2, 0});
    WeaponFireUtility::SpawnShot(&pistol, &point);
    // The flash is a child of the fire point, so moving the point below carries it along without
    // another Step.
    ASSERT_EQ(point.transform().ChildCount(), 1u);
    engine::GameObject& flash = point.transform().GetChild(0)->gameObject();
    EXPECT_TRUE(flash.ActiveInHierarchy());
    point.transform().SetPosition({5, 2, 0});
    EXPECT_EQ(flash.transform().GetPosition(), engine::Vector3(5, 2, 0));
    EXPECT_EQ(effects.PlayingCount(), 1u);
}

TEST_F(WeaponFireUtilityTest, MissingPiecesSpawnNothing)
{
    MakeReadyPool(bullet);
    engine::GameObject& point = MakeFirePoint();
    // A copy, so that the call with the null fire point still uses a pistol that has its bullet.
    WeaponConfig noBullet = pistol;
    noBullet.projectileConfig = nullptr;
    WeaponFireUtility::SpawnShot(nullptr, &point);
    WeaponFireUtility::SpawnShot(&pistol, nullptr);
    WeaponFireUtility::SpawnShot(&noBullet, &point);
    EXPECT_TRUE(Launched().empty());
    EXPECT_EQ(WeaponFireUtility::ProjectileSpawnsThisFrame(), 0);
    EXPECT_FALSE(Logged("", engine::LogLevel::Warning));
}

TEST_F(WeaponFireUtilityTest, NoPoolWarnsAndCountsNothing)
{
    engine::GameObject& point = MakeFirePoint();
    WeaponFireUtility::SpawnShot(&pistol, &point);
    EXPECT_TRUE(Logged("WeaponFireUtility: ProjectilePoolManager.Instance is null.", engine::LogLevel::Warning));
    EXPECT_EQ(WeaponFireUtility::ProjectileSpawnsThisFrame(), 0);
}

TEST_F(WeaponFireUtilityTest, ProjectilesThePoolCannotGiveStillCount)
{
    // Without a Step the load cannot finish, so the pool exists but has nothing to hand out. The
    // volley still takes 3 from the frame's limit and each of its requests logs a warning, whereas
    // a shot with no pool at all counts nothing.
    assets().SetCompleteInsideCall(false);
    MakePool();
    engine::GameObject& point = MakeFirePoint();
    pistol.projectilesPerShot = 3;
    WeaponFireUtility::SpawnShot(&pistol, &point);
    EXPECT_TRUE(Launched().empty());
    EXPECT_EQ(WeaponFireUtility::ProjectileSpawnsThisFrame(), 3);
    EXPECT_EQ(CountLogged("requested before preload completed.", engine::LogLevel::Warning), 3);
}

TEST_F(WeaponFireUtilityTest, BulletIsReadFromTheRecordAtEachVolley)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet);
    // Both kinds have to be ready beforehand, or the second volley would get no projectile.
    pool.RequestConfigPreload(&heavyBullet);
    ASSERT_TRUE(pool.IsReady(&heavyBullet));
    engine::GameObject& point = MakeFirePoint();
    WeaponFireUtility::SpawnShot(&pistol, &point);
    // The same weapon record changes between two shots of one frame; one active projectile of each
    // kind shows that the second shot did not reuse the first one's bullet.
    pistol.projectileConfig = &heavyBullet;
    WeaponFireUtility::SpawnShot(&pistol, &point);
    EXPECT_EQ(pool.ActiveCount(&bullet), 1);
    EXPECT_EQ(pool.ActiveCount(&heavyBullet), 1);
}

} // namespace
} // namespace game::weapontest
