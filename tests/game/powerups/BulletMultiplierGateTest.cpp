// The bullet gate's copies, and the contact weapon pickup.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/visual/WorldLabel.h"
#include "game/combat/PlayerWeaponHandler.h"
#include "game/combat/WeaponTestFixture.h"
#include "game/powerups/BulletMultiplierGate.h"
#include "game/powerups/WeaponPickup.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Builds gates and projectiles in flight for tests that call OnTriggerEnter themselves, so each
// contact happens exactly once and at a known moment instead of depending on the physics step.
class BulletMultiplierGateTest : public weapontest::WeaponFixture {
protected:
    BulletMultiplierGate& MakeGate(int32_t multiplier)
    {
        BulletMultiplierGate* gate = nullptr;
        world->CreateObject("Gate", nullptr, [&](engine::GameObject& o) {
            o.AddComponent<engine::BoxCollider>().isTrigger = true;
            gate = &o.AddComponent<BulletMultiplierGate>();
            gate->multiplier = multiplier;
            gate->multiplierLabel = &world->CreateObject("Label", &o.transform()).AddComponent<engine::WorldLabel>();
        });
        return *gate;
    }
    // A projectile of the pool in flight at the pose, along its forward.
    Projectile& Fly(ProjectilePoolManager& pool, Vector3 position, Quaternion rotation = {})
    {
        // The pool places the projectile, and Initialize then gives it its kind and direction.
        // Both come from the same rotation, so the projectile faces the way it flies.
        Projectile* p = pool.GetProjectile(&bullet, position, rotation);
        EXPECT_NE(p, nullptr);
        p->Initialize(&bullet, rotation * Vector3::Forward());
        return *p;
    }
    // Returns all projectiles in flight except the entering one, ordered by x so that they line up
    // with the expected sides from left to right. The order says nothing when the copies share one
    // x.
    std::vector<Projectile*> Copies(const Projectile& entering) const
    {
        std::vector<Projectile*> out = InFlight();
        std::erase(out, &entering);
        std::sort(out.begin(), out.end(), [](Projectile* a, Projectile* b) {
            return a->transform().GetPosition().x < b->transform().GetPosition().x;
        });
        return out;
    }
};

TEST_F(BulletMultiplierGateTest, CopiesStandSideBySideAheadOfTheEnteringProjectileAndFlyItsWay)
{
    const struct {
        int32_t multiplier;
        // For n copies, copy i stands at (i - (n - 1) / 2) * 0.25 to the side: with 4 copies the
        // first is at -1.5 * 0.25 = -0.375. A multiplier below 1 still gives one copy, straight
        // ahead.
        std::vector<float> sides;
    } cases[] = {
        {3, {-0.25f, 0.0f, 0.25f}},
        {2, {-0.125f, 0.125f}},
        {4, {-0.375f, -0.125f, 0.125f, 0.375f}},
        {1, {0.0f}},
        {0, {0.0f}},
        {-2, {0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.multiplier);
        // Eight projectiles cover the largest case, one entering and four copies.
        ProjectilePoolManager& pool = MakeReadyPool(bullet, 8);
        BulletMultiplierGate& gate = MakeGate(c.multiplier);
        Projectile& entering = Fly(pool, {1, 1, 5});
        gate.OnTriggerEnter(*entering.gameObject().GetComponent<engine::Collider>());
        const std::vector<Projectile*> copies = Copies(entering);
        ASSERT_EQ(copies.size(), c.sides.size());
        for (std::size_t i = 0; i < copies.size(); ++i) {
            const Vector3 p = copies[i]->transform().GetPosition();
            EXPECT_NEAR(p.x, 1.0f + c.sides[i], 1e-5f);
            // The copies start 0.2 ahead of the entering projectile along its flight: 5 + 0.2.
            EXPECT_NEAR(p.z, 5.2f, 1e-5f);
            EXPECT_EQ(copies[i]->Config(), &bullet);
            EXPECT_EQ(copies[i]->Direction(), (Vector3{0, 0, 1}));
        }
        // Copies() counts whatever is in flight, so projectiles left over from one case would be
        // counted in the next.
        DestroyEverything();
    }
}

TEST_F(BulletMultiplierGateTest, ATurnedProjectileSpreadsItsCopiesAcrossItsOwnPath)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet);
    BulletMultiplierGate& gate = MakeGate(3);
    Projectile& entering = Fly(pool, {0, 0, 0}, Quaternion::Euler(0, 90, 0)); // flying along +x
    gate.OnTriggerEnter(*entering.gameObject().GetComponent<engine::Collider>());
    std::vector<Projectile*> copies = Copies(entering);
    ASSERT_EQ(copies.size(), 3u);
    for (Projectile* p : copies) {
        // Turned by 90 degrees, the 0.2 lead falls on x and the sideways spread on z, so all three
        // copies share one x.
        EXPECT_NEAR(p->transform().GetPosition().x, 0.2f, 1e-5f);
        EXPECT_NEAR(p->Direction().x, 1.0f, 1e-5f);
    }
    // Copies() sorted by x, which is equal here, so the z values are put in order separately.
    // Which end of the spread comes first does not matter to this test.
    std::vector<float> zs;
    for (Projectile* p : copies) zs.push_back(p->transform().GetPosition().z);
    std::sort(zs.begin(), zs.end());
    EXPECT_NEAR(zs[0], -0.25f, 1e-5f);
    EXPECT_NEAR(zs[2], 0.25f, 1e-5f);
}

// The pool may hand the entering projectile itself back as a copy once its own contact has
// returned it: every copy must come from where the projectile entered, not where a copy went.
TEST_F(BulletMultiplierGateTest, TheGateReadsTheEnteringProjectileBeforeItTakesAnyCopy)
{
    // A pool of one forces the reuse: once the entering projectile is returned, it is the only
    // idle one and is handed out first.
    ProjectilePoolManager& pool = MakeReadyPool(bullet, 1);
    BulletMultiplierGate& gate = MakeGate(3);
    Projectile& entering = Fly(pool, {0, 0, 5});
    ASSERT_EQ(pool.IdleCount(&bullet), 0);
    entering.ReturnToPool(); // its own contact with the gate came first
    gate.OnTriggerEnter(*entering.gameObject().GetComponent<engine::Collider>());
    // The pool had the one projectile: it became the first copy, at the most negative side.
    ASSERT_TRUE(entering.IsInFlight());
    // Uses InFlight() and not Copies(), because the entering projectile is itself one of the three
    // copies and must not be filtered out.
    std::vector<Projectile*> copies = InFlight();
    std::sort(copies.begin(), copies.end(), [](Projectile* a, Projectile* b) {
        return a->transform().GetPosition().x < b->transform().GetPosition().x;
    });
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0], &entering);
    for (std::size_t i = 0; i < 3; ++i) {
        // Taking the first copy moves the entering projectile to x -0.25 and z 5.2. If its pose
        // were read again for the second copy, that one would stand at z 5.4 and too far to the
        // side.
        EXPECT_NEAR(copies[i]->transform().GetPosition().x, -0.25f + 0.25f * static_cast<float>(i), 1e-5f);
        EXPECT_NEAR(copies[i]->transform().GetPosition().z, 5.2f, 1e-5f);
    }
}

TEST_F(BulletMultiplierGateTest, OtherCollidersAndProjectilesWithoutAKindPassThrough)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet);
    BulletMultiplierGate& gate = MakeGate(3);
    engine::GameObject& rock = world->CreateObject("Rock");
    gate.OnTriggerEnter(rock.AddComponent<engine::SphereCollider>());
    Projectile* idle = pool.GetProjectile(&bullet, {}, {});
    ASSERT_NE(idle, nullptr);
    // In flight but without a config, so the gate cannot tell what kind to ask the pool for.
    idle->Initialize(nullptr, {0, 0, 1});
    gate.OnTriggerEnter(*idle->gameObject().GetComponent<engine::Collider>());
    // The one active projectile is the entering one itself.
    EXPECT_EQ(pool.ActiveCount(&bullet), 1) << "no copy was taken";
}

TEST_F(BulletMultiplierGateTest, AKindThePoolHasNotLoadedYetGivesNoCopies)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet);
    BulletMultiplierGate& gate = MakeGate(3);
    Projectile& entering = Fly(pool, {0, 0, 5});
    // Changes the kind of a projectile already in flight to one the pool was not made ready for.
    // Its requests for copies yield nothing, and the gate has to cope with that.
    entering.Initialize(&heavyBullet, {0, 0, 1});
    gate.OnTriggerEnter(*entering.gameObject().GetComponent<engine::Collider>());
    EXPECT_TRUE(Copies(entering).empty());
    EXPECT_EQ(pool.ActiveCount(&heavyBullet), 0);
}

TEST_F(BulletMultiplierGateTest, WithoutAPoolTheGateWarnsAndMakesNothing)
{
    // Without a pool the projectile is put together by hand, including the rigidbody reference.
    engine::GameObject& shot = world->CreateObject("Shot");
    auto& body = shot.AddComponent<engine::Rigidbody>();
    engine::Collider& collider = shot.AddComponent<engine::SphereCollider>();
    auto& projectile = shot.AddComponent<Projectile>();
    projectile.rigidbodyRef = &body;
    projectile.Initialize(&bullet, {0, 0, 1});
    MakeGate(3).OnTriggerEnter(collider);
    EXPECT_EQ(CountLogged("BulletMultiplierGate: ProjectilePoolManager.Instance is null.", engine::LogLevel::Warning), 1);
    // The shot itself is still flying; nothing was added to it.
    EXPECT_EQ(InFlight().size(), 1u);
}

TEST_F(BulletMultiplierGateTest, TheLabelShowsTheStoredMultiplier)
{
    BulletMultiplierGate& gate = MakeGate(0);
    gate.UpdateLabel();
    EXPECT_EQ(gate.multiplierLabel->text, "x0") << "as stored, although one copy is made";
    // ApplyConfig refreshes the label on its own, with no call to UpdateLabel.
    gate.ApplyConfig(5, 0.0f);
    EXPECT_EQ(gate.multiplierLabel->text, "x5");
    EXPECT_EQ(gate.sideSpacing, 0.25f) << "a spacing of 0 keeps the gate's own";
    // The two arguments are judged separately: the negative multiplier is ignored and 5 stays,
    // while the spacing of 0.5 is taken.
    gate.ApplyConfig(-1, 0.5f);
    EXPECT_EQ(gate.multiplier, 5);
    EXPECT_EQ(gate.sideSpacing, 0.5f);
}

// ---- the contact weapon pickup ----

class WeaponPickupTest : public weapontest::WeaponFixture {};

TEST_F(WeaponPickupTest, OnlyACollidersOwnOrParentGunHandlerTakesTheGun)
{
    engine::GameObject& member = world->CreateObject("Member");
    member.AddComponent<PlayerWeaponHandler>();
    // The collider sits on a child and the gun handler on its parent, so the pickup has to search
    // upwards from the collider it touched.
    engine::GameObject& foot = world->CreateObject("Foot", &member.transform());
    engine::Collider& footCollider = foot.AddComponent<engine::SphereCollider>();
    engine::GameObject& stranger = world->CreateObject("Stranger");
    // Carries the player's tag but has no gun handler, neither on itself nor on a parent.
    stranger.tag = GlobalConstants::Player;
    engine::Collider& strangerCollider = stranger.AddComponent<engine::SphereCollider>();

    WeaponPickup& pickup = world->CreateObject("Pickup").AddComponent<WeaponPickup>();
    pickup.weaponConfig = &rifle;
    // Keeps the pickup in place so that several contacts can be tried on it.
    pickup.destroyOnPickup = false;
    pickup.OnTriggerEnter(strangerCollider);
    EXPECT_TRUE(notices->changeRequested.empty()) << "tags play no part";
    pickup.OnTriggerEnter(footCollider);
    pickup.OnTriggerEnter(footCollider);
    EXPECT_EQ(notices->changeRequested, (std::vector<WeaponConfig*>{&rifle, &rifle})) << "each contact hands it over again";
    EXPECT_FALSE(pickup.gameObject().IsBeingDestroyed());

    pickup.destroyOnPickup = true;
    pickup.OnTriggerEnter(footCollider);
    EXPECT_TRUE(pickup.gameObject().IsBeingDestroyed());
}

TEST_F(WeaponPickupTest, WithoutAGunThePickupDoesNothingAndStays)
{
    engine::GameObject& member = world->CreateObject("Member");
    member.AddComponent<PlayerWeaponHandler>();
    engine::Collider& collider = member.AddComponent<engine::SphereCollider>();
    WeaponPickup& pickup = world->CreateObject("Pickup").AddComponent<WeaponPickup>();
    // The collider has a gun handler and would qualify, so the unset weaponConfig alone must
    // prevent both the hand-over and the destruction.
    pickup.OnTriggerEnter(collider);
    EXPECT_TRUE(notices->changeRequested.empty());
    EXPECT_FALSE(pickup.gameObject().IsBeingDestroyed());
}

} // namespace
} // namespace game
