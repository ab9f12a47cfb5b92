/*
 * Takes a pooled projectile through whole flights and checks how each one ends. A test launches it
 * with GetProjectile followed by Initialize, then either moves the world on with Step or hands
 * OnTriggerEnter a collider directly, which tests the contact rules without waiting for physics. A
 * flight ends by lifetime, by a contact that counts or by ReturnToPool, and the pool's active and
 * idle counts show that the object came back. Damage is read from the hit lists of DamageTarget
 * components placed on the obstacles.
 */
#include "game/combat/Projectile.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "WeaponTestFixture.h"
#include "engine/physics/PhysicsWorld.h"

namespace game::weapontest {
namespace {

// Twelve of these make exactly 3 s, so a check one frame before the lifetime ends and one on the
// last frame cannot swap results through rounding.
constexpr double Quarter = 0.25; // frames of exact binary length keep the clocks exact

class ProjectileTest : public WeaponFixture {
protected:
    void SetUp() override
    {
        WeaponFixture::SetUp();
        // The scenery test counts the impact effect straight after the contact, with no Step
        // between. A creation that arrived a frame later would leave that count at 0.
        assets().SetCompleteInsideCall(true);
    }

    // Needs a pool that is already filled for `bullet`. Taking the object only places and turns
    // it; Initialize then sets the flight direction and starts it moving.
    Projectile& Launch(ProjectilePoolManager& pool, engine::Vector3 from = {}, engine::Vector3 direction = {0, 0, 1})
    {
        // Turned along the flight, so the projectile's own forward and its direction agree. The
        // direction test bypasses this helper because it needs the two to differ.
        Projectile* p = pool.GetProjectile(&bullet, from, engine::Quaternion::LookRotation(direction));
        EXPECT_NE(p, nullptr);
        p->Initialize(&bullet, direction);
        return *p;
    }

    // A static box the projectile can touch, tagged `tag`, with an optional damage receiver.
    engine::GameObject& MakeObstacle(engine::Vector3 at, const char* tag = "Untagged", bool damageable = false)
    {
        engine::GameObject& o = world->CreateObject("Obstacle");
        o.tag = tag;
        o.transform().SetPosition(at);
        // The box keeps its default size of one unit, which the scenery test relies on: centred at
        // z = 3, its near face is at 2.5.
        o.AddComponent<engine::BoxCollider>();
        if (damageable) o.AddComponent<DamageTarget>();
        return o;
    }
};

TEST_F(ProjectileTest, UnhitProjectileReturnsAfterItsLifetimeAndIsReused)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet, 1);
    Projectile& p = Launch(pool);
    EXPECT_EQ(pool.ActiveCount(&bullet), 1);
    EXPECT_EQ(pool.IdleCount(&bullet), 0);

    // Four frames are 1 s, so a speed of 20 puts it at z = 20. The seven after that reach 2.75 s
    // and the last one reaches 3 s.
    Step(4, Quarter);
    EXPECT_NEAR(p.transform().GetPosition().z, 20.0f, 1e-4f); // speed 20 by its body's velocity
    Step(7, Quarter);
    EXPECT_TRUE(p.IsInFlight()); // 2.75 s of 3
    Step(1, Quarter);
    EXPECT_FALSE(p.IsInFlight());
    EXPECT_FALSE(p.gameObject().ActiveSelf());
    // A body that kept its velocity in the pool would carry the old flight into the next one.
    EXPECT_EQ(p.rigidbodyRef->velocity, engine::Vector3::Zero());
    EXPECT_EQ(pool.ActiveCount(&bullet), 0);
    EXPECT_EQ(pool.IdleCount(&bullet), 1);

    // The same address shows that the returned object was handed out again rather than a new one
    // made.
    EXPECT_EQ(pool.GetProjectile(&bullet, {}, {}), &p);
}

TEST_F(ProjectileTest, LifetimeRunsOnGameTime)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet, 1);
    Projectile& p = Launch(pool);
    world->time().timeScale = 0;
    // Ten seconds of frames, more than three lifetimes, pass with the game clock stopped. The
    // twelve frames after it give the full 3 s of game time that the flight needs.
    Step(40, Quarter);
    EXPECT_TRUE(p.IsInFlight());
    EXPECT_EQ(p.transform().GetPosition(), engine::Vector3::Zero());
    world->time().timeScale = 1;
    Step(12, Quarter);
    EXPECT_FALSE(p.IsInFlight());
}

TEST_F(ProjectileTest, SquadAndProjectileContactsAreIgnored)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet, 2);
    MakeEffects();
    for (const char* tag : {GlobalConstants::Player, GlobalConstants::Clone, GlobalConstants::Projectile}) {
        SCOPED_TRACE(tag);
        Projectile& p = Launch(pool);
        // The obstacle has a damage receiver, so an empty hit list can only come from its tag and
        // not from having nothing to hit.
        engine::GameObject& friendly = MakeObstacle({0, 0, 1}, tag, true);
        p.OnTriggerEnter(*friendly.GetComponent<engine::Collider>());
        EXPECT_TRUE(p.IsInFlight());
        EXPECT_TRUE(friendly.GetComponent<DamageTarget>()->hits.empty());
        // The ignored contact left the flight running, so it is ended by hand before the next tag
        // launches its own.
        p.ReturnToPool();
    }
}

TEST_F(ProjectileTest, ContactWithScenerySpendsTheFlightWithAnImpact)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet, 1);
    ProjectileVfxPoolManager& effects = MakeEffects();
    Projectile& p = Launch(pool, {0, 0, 0}, {0, 0, 1});
    engine::GameObject& wall = MakeObstacle({0, 0, 3});

    p.OnTriggerEnter(*wall.GetComponent<engine::Collider>());

    EXPECT_FALSE(p.IsInFlight());
    EXPECT_EQ(pool.IdleCount(&bullet), 1);
    // Stops here if no effect plays, since the search below would have no active child to find.
    ASSERT_EQ(effects.PlayingCount(), 1u);
    // The impact sits on the wall's face nearest the projectile, turned along the flight.
    engine::GameObject* impact = nullptr;
    // Effects played without a parent hang under the pool object, and idle ones may be there too,
    // so the active child is the one playing.
    for (engine::Transform* child : effects.transform().Children())
        if (child->gameObject().ActiveSelf()) impact = &child->gameObject();
    ASSERT_NE(impact, nullptr);
    EXPECT_NEAR(impact->transform().GetPosition().z, 2.5f, 1e-5f);
    // A dot product of 1 between two unit vectors means they point the same way.
    EXPECT_NEAR(Dot(impact->transform().Forward(), engine::Vector3::Forward()), 1.0f, 1e-5f);
}

TEST_F(ProjectileTest, ContactWithAnEnemyPartDamagesTheEnemy)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet, 1);
    engine::GameObject& enemy = world->CreateObject("Enemy");
    auto& health = enemy.AddComponent<DamageTarget>();
    // The arm has a collider but no receiver of its own, so the hit has to climb to the parent to
    // count.
    engine::GameObject& arm = world->CreateObject("Arm", &enemy.transform());
    auto& armCollider = arm.AddComponent<engine::SphereCollider>();
    Projectile& p = Launch(pool);

    p.OnTriggerEnter(armCollider);

    EXPECT_EQ(health.hits, std::vector<int>{10});
    EXPECT_FALSE(p.IsInFlight());
}

// A crowd is hit again and again: each hit must still reach the receiver the object has now, after
// its components, its parent or the object itself changed between two hits.
TEST_F(ProjectileTest, EachHitFindsTheReceiverTheObjectHasNow)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet, 1);
    struct Hit {
        engine::Collider* collider;
        DamageTarget* expected; // nullptr: nothing takes damage
    };
    // Runs one hit, a change and a second hit on the same scene. `first` must have a receiver, and
    // it must hold exactly one hit of 10 after the first contact. `change` alters the object and
    // returns the collider to touch next with the receiver that should now take the damage. A
    // receiver remembered from the first hit would fail the second comparison.
    const auto hitTwice = [&](const Hit& first, const std::function<Hit()>& change) {
        Launch(pool).OnTriggerEnter(*first.collider);
        ASSERT_NE(first.expected, nullptr);
        EXPECT_EQ(first.expected->hits, std::vector<int>{10});
        const Hit second = change();
        Step(); // what was destroyed goes
        // Copied before the second contact, so the check asks for exactly one more hit whether the
        // receiver is new or was hit before: {} becomes {10}, and {10} would become {10, 10}.
        std::vector<int> before = second.expected != nullptr ? second.expected->hits : std::vector<int>{};
        Launch(pool).OnTriggerEnter(*second.collider);
        if (second.expected != nullptr) {
            before.push_back(10);
            EXPECT_EQ(second.expected->hits, before);
        }
    };
    {
        SCOPED_TRACE("its receiver replaced by another");
        engine::GameObject& o = MakeObstacle({0, 0, 1}, "Untagged", true);
        hitTwice({o.GetComponent<engine::Collider>(), o.GetComponent<DamageTarget>()}, [&] {
            world->Destroy(*o.GetComponent<DamageTarget>());
            // The old receiver has to be gone before the new one is added, otherwise the object
            // would carry two for a moment and the lookup below could return the old one.
            Step();
            return Hit{o.GetComponent<engine::Collider>(), &o.AddComponent<DamageTarget>()};
        });
    }
    {
        SCOPED_TRACE("its receiver removed: the parent's takes the hit");
        engine::GameObject& parent = world->CreateObject("Parent");
        auto& parentTarget = parent.AddComponent<DamageTarget>();
        engine::GameObject& o = MakeObstacle({0, 0, 1}, "Untagged", true);
        o.transform().SetParent(&parent.transform());
        hitTwice({o.GetComponent<engine::Collider>(), o.GetComponent<DamageTarget>()}, [&] {
            // No Step is needed here: hitTwice runs one after the change and before the second
            // contact.
            world->Destroy(*o.GetComponent<DamageTarget>());
            return Hit{o.GetComponent<engine::Collider>(), &parentTarget};
        });
    }
    {
        SCOPED_TRACE("moved under another parent");
        engine::GameObject& first = world->CreateObject("First");
        auto& firstTarget = first.AddComponent<DamageTarget>();
        engine::GameObject& second = world->CreateObject("Second");
        auto& secondTarget = second.AddComponent<DamageTarget>();
        engine::GameObject& o = MakeObstacle({0, 0, 1}, "Untagged", false);
        o.transform().SetParent(&first.transform());
        hitTwice({o.GetComponent<engine::Collider>(), &firstTarget}, [&] {
            o.transform().SetParent(&second.transform());
            return Hit{o.GetComponent<engine::Collider>(), &secondTarget};
        });
        // hitTwice looks only at the expected receiver, so the former parent is checked here for a
        // stray second hit.
        EXPECT_EQ(firstTarget.hits.size(), 1u);
    }
    {
        SCOPED_TRACE("destroyed, and objects made in its place");
        engine::GameObject& o = MakeObstacle({0, 0, 1}, "Untagged", true);
        hitTwice({o.GetComponent<engine::Collider>(), o.GetComponent<DamageTarget>()}, [&] {
            world->Destroy(o);
            Step();
            // Enough new objects that one takes the old one's handle.
            engine::GameObject* last = nullptr;
            // Odd rounds get a receiver and even ones do not, so a reused handle may belong to
            // either kind. The last round is i = 7, which is odd, so the object returned below
            // does have one.
            for (int i = 0; i < 8; ++i) last = &MakeObstacle({0, 0, 1}, "Untagged", i % 2 == 1);
            return Hit{last->GetComponent<engine::Collider>(), last->GetComponent<DamageTarget>()};
        });
    }
    {
        SCOPED_TRACE("its receiver removed and none left");
        engine::GameObject& o = MakeObstacle({0, 0, 1}, "Untagged", true);
        DamageTarget& target = *o.GetComponent<DamageTarget>();
        hitTwice({o.GetComponent<engine::Collider>(), &target}, [&] {
            world->Destroy(target);
            // With no receiver expected there is no list to compare. The second contact only has
            // to run to its end without using the destroyed target.
            return Hit{o.GetComponent<engine::Collider>(), nullptr};
        });
    }
}

TEST_F(ProjectileTest, OnlyTheFirstOfTwoContactsInOneStepCounts)
{
    ProjectilePoolManager& pool = MakeReadyPool(bullet, 1);
    // One step of 0.25 s carries the projectile 5 units, into both boxes at once.
    engine::GameObject& a = MakeObstacle({0, 0, 5}, "Untagged", true);
    // The first box spans z 4.5 to 5.5 and this one 4.7 to 5.7, so a projectile at z = 5 is inside
    // both.
    engine::GameObject& b = MakeObstacle({0, 0, 5.2f}, "Untagged", true);
    Step(); // the boxes take part from the next physics step
    Projectile& p = Launch(pool);

    Step(1, Quarter);

    const auto hitsA = a.GetComponent<DamageTarget>()->hits.size();
    const auto hitsB = b.GetComponent<DamageTarget>()->hits.size();
    // The sum is checked because the order in which physics reports the two contacts does not
    // matter; only one of them may deal damage.
    EXPECT_EQ(hitsA + hitsB, 1u);
    EXPECT_FALSE(p.IsInFlight());

    // A contact reported after the flight has ended finds nothing to do.
    p.OnTriggerEnter(*b.GetComponent<engine::Collider>());
    EXPECT_EQ(a.GetComponent<DamageTarget>()->hits.size() + b.GetComponent<DamageTarget>()->hits.size(), 1u);
}

TEST_F(ProjectileTest, DirectionIsNormalisedOrFallsBack)
{
    struct Case {
        const char* name;
        engine::Vector3 given;
        engine::Vector3 expected;
    };
    // {3, 0, 4} has length 5 and becomes {0.6, 0, 0.8}. The last vector is not exactly zero, so
    // the fallback to the projectile's own forward does not apply, yet it is too short to
    // normalise and gives a zero direction.
    const Case cases[] = {
        {"unit length", {3, 0, 4}, {0.6f, 0, 0.8f}},
        {"zero: its own forward", {0, 0, 0}, {1, 0, 0}},
        {"too short to aim: stays put", {0, 0.000001f, 0}, {0, 0, 0}},
    };
    ProjectilePoolManager& pool = MakeReadyPool(bullet, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A quarter turn about the y axis points its forward along +x, so the fallback case can be
        // told apart from the world's forward, +z.
        Projectile* p = pool.GetProjectile(&bullet, {}, engine::Quaternion::Euler(0, 90, 0));
        ASSERT_NE(p, nullptr);
        p->Initialize(&bullet, c.given);
        EXPECT_NEAR(Distance(p->Direction(), c.expected), 0.0f, 1e-5f);
        // The velocity follows the resolved direction, so the too-short case has zero velocity as
        // well. The tolerance is wider than for the direction because the error is scaled by the
        // speed.
        EXPECT_NEAR(Distance(p->rigidbodyRef->velocity, c.expected * bullet.speed), 0.0f, 1e-4f);
        EXPECT_FALSE(p->rigidbodyRef->useGravity);
        p->ReturnToPool();
    }
}

TEST_F(ProjectileTest, TemplateWithoutItsBodySwitchesTheProjectileOff)
{
    const engine::AssetKey key = Key("bodiless");
    // The template has the Projectile component but no body, so its rigidbodyRef has nothing to
    // point to.
    Register(key, [](engine::GameObject& root) { root.AddComponent<Projectile>(); });
    ProjectileConfig bodiless;
    bodiless.projectileReference = key;
    ProjectilePoolManager& pool = MakeReadyPool(bodiless, 1);
    // Checked before any projectile is taken: the error is logged while the pool fills, not at the
    // first shot.
    EXPECT_TRUE(Logged("requires its rigidbodyRef", engine::LogLevel::Error));
    Projectile* p = pool.GetProjectile(&bodiless, {}, {});
    ASSERT_NE(p, nullptr);
    // The pool still hands the object out, so callers get a non-null pointer to a projectile that
    // is disabled.
    EXPECT_FALSE(p->IsEnabled());
}

} // namespace
} // namespace game::weapontest
