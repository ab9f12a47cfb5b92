// The counter the shootable pickups share, and what each plain kind does at zero.
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "PowerupsFixture.h"
#include "game/combat/EnemyHealth.h"
#include "game/powerups/AddPlayerPowerup.h"
#include "game/powerups/BombPowerup.h"
#include "game/powerups/BulletChangePowerup.h"
#include "game/powerups/EmptyPowerup.h"
#include "game/powerups/WeaponPowerup.h"

namespace game {
namespace {

using engine::Vector3;

// Shoots the pickups with TakeDamage and checks the counter, its label, the notices and what
// becomes of the object. MakePickup runs a setup callback that fills in the template fields, and
// the counter starts from them. The fixture's notices and logLines record what the pickups
// announce and warn about, so loops that make several pickups clear or replace them between
// rounds. Destruction is deferred to the next frame, which is why tests hold a Ref rather than
// trust the pickup reference. A derived fixture adds an enemy pool and still-standing enemies for
// the bomb's blast.
class ShootablePickupTest : public testkit::PowerupsFixture {
protected:
    // The tests compare these two configs by address, so their contents stay at the defaults.
    ProjectileConfig heavy;
    WeaponConfig rifle;
};

TEST_F(ShootablePickupTest, EveryPositiveHitTakesExactlyOnePointAndTheLabelFollows)
{
    EmptyPowerup& pickup = MakePickup<EmptyPowerup>([](EmptyPowerup& p) { p.hitPoints = 5; });
    EXPECT_EQ(LabelOf(pickup), "5");
    const struct {
        int amount;
        // The rows run on one pickup and build on each other: 5 goes to 4, then INT_MAX still
        // takes a single point to 3, zero and the negatives leave 3, and the last hit gives 2.
        int pointsAfter;
    } hits[] = {{1, 4}, {INT_MAX, 3}, {0, 3}, {-7, 3}, {INT_MIN, 3}, {2, 2}};
    for (const auto& h : hits) {
        SCOPED_TRACE(h.amount);
        pickup.TakeDamage(h.amount);
        EXPECT_EQ(pickup.CurrentPoints(), h.pointsAfter);
        EXPECT_EQ(LabelOf(pickup), std::to_string(h.pointsAfter));
    }
    // The counter stopped at 2, so no use may have been announced.
    EXPECT_TRUE(notices->consumed.empty());
}

TEST_F(ShootablePickupTest, TemplateHitPointsBelowOneGiveAOneHitPickup)
{
    for (int templatePoints : {0, -3}) {
        SCOPED_TRACE(templatePoints);
        // Both rounds share one recorder; without this the second round would find two consumed
        // entries instead of one.
        notices->consumed.clear();
        EmptyPowerup& pickup = MakePickup<EmptyPowerup>([=](EmptyPowerup& p) { p.hitPoints = templatePoints; });
        EXPECT_EQ(pickup.CurrentPoints(), 1);
        pickup.TakeDamage(1);
        EXPECT_EQ(notices->consumed.size(), 1u);
    }
}

TEST_F(ShootablePickupTest, ApplyConfigKeepsTheTemplateValuesForZeroOrLess)
{
    BombPowerup& bomb = MakePickup<BombPowerup>([](BombPowerup& b) {
        b.hitPoints = 4;
        b.explosionRadius = 2.5f;
    });
    // This hit brings the counter from 4 to 3. Without it the later check for 4 points would pass
    // even if ApplyConfig reset nothing.
    bomb.TakeDamage(1);
    bomb.ApplyConfig(0, 0.0f);
    EXPECT_EQ(bomb.hitPoints, 4);
    EXPECT_EQ(bomb.explosionRadius, 2.5f);
    EXPECT_EQ(bomb.CurrentPoints(), 4) << "ApplyConfig resets the pickup";
    // Negative values are treated like zero: the hit points stay 4 and the radius stays 2.5.
    bomb.ApplyConfig(-2, -1.0f);
    EXPECT_EQ(bomb.hitPoints, 4);
    EXPECT_EQ(bomb.explosionRadius, 2.5f);
    // Positive values replace both fields, and the label shows the new count at once.
    bomb.ApplyConfig(7, 6.0f);
    EXPECT_EQ(bomb.hitPoints, 7);
    EXPECT_EQ(bomb.explosionRadius, 6.0f);
    EXPECT_EQ(LabelOf(bomb), "7");

    AddPlayerPowerup& add = MakePickup<AddPlayerPowerup>([](AddPlayerPowerup& a) {
        a.playerId = "old";
        a.hitPoints = 2;
    });
    // The three arguments follow different rules: the blank id overwrites "old", the zero keeps
    // the 2 hit points, and the flag is taken as given.
    add.ApplyConfig("", 0, true);
    EXPECT_EQ(add.playerId, "") << "the id is always taken, blank too";
    EXPECT_EQ(add.hitPoints, 2);
    EXPECT_TRUE(add.keepAddedPlayerOnWin);

    BulletChangePowerup& bullet = MakePickup<BulletChangePowerup>([this](BulletChangePowerup& b) { b.projectileConfig = &heavy; });
    bullet.ApplyConfig(nullptr, 3);
    EXPECT_EQ(bullet.projectileConfig, &heavy) << "no config given keeps the template's";
}

// Each kind acts once at zero: its own notice, then OnPowerupConsumed with its object, then it goes.
TEST_F(ShootablePickupTest, EachKindActsAtZeroAnnouncesItselfAndIsDestroyed)
{
    // Each row builds one kind and checks the notice special to it. The lambdas capture by
    // reference, so check reads the recorder that the current round has just installed. The bomb
    // and the empty pickup have no notice of their own, hence their empty checks.
    const struct {
        const char* name;
        std::function<ShootablePickup&()> make;
        std::function<void()> check;
    } cases[] = {
        {"add player",
         [&]() -> ShootablePickup& {
             return MakePickup<AddPlayerPowerup>([](AddPlayerPowerup& p) {
                 p.playerId = "sniper";
                 p.keepAddedPlayerOnWin = true;
             });
         },
         [&] { EXPECT_EQ(notices->addPlayer, (std::vector<std::pair<std::string, bool>>{{"sniper", true}})); }},
        {"bullet",
         [&]() -> ShootablePickup& { return MakePickup<BulletChangePowerup>([&](BulletChangePowerup& p) { p.projectileConfig = &heavy; }); },
         [&] { EXPECT_EQ(notices->bulletOverrides, std::vector<ProjectileConfig*>{&heavy}); }},
        {"weapon",
         [&]() -> ShootablePickup& { return MakePickup<WeaponPowerup>([&](WeaponPowerup& p) { p.weaponConfig = &rifle; }); },
         [&] { EXPECT_EQ(notices->weaponChanges, std::vector<WeaponConfig*>{&rifle}); }},
        {"bomb", [&]() -> ShootablePickup& { return MakePickup<BombPowerup>(); }, [] {}},
        {"empty", [&]() -> ShootablePickup& { return MakePickup<EmptyPowerup>(); }, [] {}},
    };
    // A bomb that finds no pool logs a warning, which would break the check for no warnings at the
    // end.
    CreatePool();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each kind keeps the consumed count at one per round, whatever the
        // earlier kinds announced.
        notices = std::make_unique<testkit::PickupNotices>();
        ShootablePickup& pickup = c.make();
        // Taken before the last hit, because the Ref turns false once the object is gone, while
        // the pickup reference can no longer be used then.
        const engine::Ref<engine::GameObject> object(&pickup.gameObject());
        // No row sets hitPoints, so this also pins the default: two hits announce nothing and the
        // third one uses the pickup up.
        pickup.TakeDamage(1);
        pickup.TakeDamage(1);
        EXPECT_TRUE(notices->consumed.empty());
        pickup.TakeDamage(1);
        ASSERT_EQ(notices->consumed.size(), 1u);
        EXPECT_EQ(notices->consumed[0], object.Get());
        c.check();
        // Hits that arrive in the same frame, after the use, count for nothing.
        pickup.TakeDamage(1);
        // With the hit above and the one below this makes three, as many as the first use took, so
        // a counter that had started again would produce a second notice.
        pickup.TakeDamage(1);
        pickup.TakeDamage(1);
        EXPECT_EQ(notices->consumed.size(), 1u);
        EXPECT_TRUE(object->IsBeingDestroyed());
        // The object is marked at the moment of use but still exists; it takes this frame for the
        // Ref to become empty.
        Step();
        EXPECT_FALSE(object);
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ShootablePickupTest, AfterTheLevelEndsNoHitCountsAndNothingActs)
{
    // Both ways of ending a level must silence a pickup. Each round makes its own pickup, and the
    // shared recorder needs no clearing because it has to stay empty throughout.
    for (auto end : {&EventManager::TriggerLevelCompleted, &EventManager::TriggerLevelFailed}) {
        BulletChangePowerup& pickup = MakePickup<BulletChangePowerup>([&](BulletChangePowerup& p) {
            p.projectileConfig = &heavy;
            // A single hit would be enough to use it up, so a count that is still 1 afterwards
            // shows the hit was ignored.
            p.hitPoints = 1;
        });
        end();
        pickup.TakeDamage(1);
        EXPECT_EQ(pickup.CurrentPoints(), 1);
        EXPECT_TRUE(pickup.IsLevelEnded());
        EXPECT_TRUE(notices->bulletOverrides.empty());
        EXPECT_TRUE(notices->consumed.empty());
        EXPECT_FALSE(pickup.gameObject().IsBeingDestroyed()) << "it stays until the level's cleanup";
    }
}

TEST_F(ShootablePickupTest, AReusablePickupActsShowsFullPointsAgainAndActsAgain)
{
    BulletChangePowerup& bullet = MakePickup<BulletChangePowerup>([&](BulletChangePowerup& p) {
        p.projectileConfig = &heavy;
        p.hitPoints = 2;
        p.destroyOnUse = false;
    });
    // Two hits make one use, so the overrides number 1 after the second hit and 2 after the
    // fourth. The count back at 2 after each use shows the refill happens within the last hit,
    // with no frame in between.
    for (int use = 1; use <= 2; ++use) {
        bullet.TakeDamage(1);
        bullet.TakeDamage(1);
        EXPECT_EQ(notices->bulletOverrides.size(), static_cast<std::size_t>(use));
        EXPECT_EQ(bullet.CurrentPoints(), 2);
        EXPECT_EQ(LabelOf(bullet), "2");
        EXPECT_FALSE(bullet.IsConsumed());
    }
    EXPECT_TRUE(notices->consumed.empty()) << "a reusable pickup other than the obstacle stays silent";
    EXPECT_FALSE(bullet.gameObject().IsBeingDestroyed());

    EmptyPowerup& obstacle = MakePickup<EmptyPowerup>([](EmptyPowerup& p) {
        p.hitPoints = 1;
        p.destroyOnUse = false;
    });
    // With one hit point each of these hits is a complete use, so the same object is expected
    // twice in the notices.
    obstacle.TakeDamage(1);
    obstacle.TakeDamage(1);
    EXPECT_EQ(notices->consumed, (std::vector<engine::GameObject*>{&obstacle.gameObject(), &obstacle.gameObject()}))
        << "the obstacle announces every use";
    EXPECT_FALSE(obstacle.gameObject().IsBeingDestroyed());
}

TEST_F(ShootablePickupTest, AMissingValueWarnsAndStillUsesThePickupUp)
{
    // The first row uses an id of blanks and a tab, which counts as missing just as an empty one
    // would. The other two leave the config pointer unset.
    const struct {
        const char* warning;
        std::function<ShootablePickup&()> make;
    } cases[] = {
        {"AddPlayerPowerup is missing a player id.",
         [&]() -> ShootablePickup& { return MakePickup<AddPlayerPowerup>([](AddPlayerPowerup& p) { p.playerId = " \t "; }); }},
        {"BulletChangePowerup cannot change projectile because projectileConfig is missing.",
         [&]() -> ShootablePickup& { return MakePickup<BulletChangePowerup>(); }},
        {"WeaponPowerup cannot change gun because weaponConfig is missing.",
         [&]() -> ShootablePickup& { return MakePickup<WeaponPowerup>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // Warnings() is compared with a list of exactly one entry, so the lines of the previous
        // round have to go first.
        logLines.clear();
        notices->consumed.clear();
        ShootablePickup& pickup = c.make();
        // MakePickup has already filled the counter from the default, so the new value takes
        // effect only through ResetState. Without that call one hit would not use the pickup up.
        pickup.hitPoints = 1;
        pickup.ResetState();
        pickup.TakeDamage(1);
        EXPECT_EQ(Warnings(), std::vector<std::string>{c.warning});
        EXPECT_EQ(notices->consumed.size(), 1u);
        EXPECT_TRUE(pickup.gameObject().IsBeingDestroyed());
    }
    // Checked after the loop because the missing value must suppress the kind's own notice in each
    // round, even though the pickup is consumed.
    EXPECT_TRUE(notices->addPlayer.empty());
    EXPECT_TRUE(notices->bulletOverrides.empty());
    EXPECT_TRUE(notices->weaponChanges.empty());
}

TEST_F(ShootablePickupTest, TheDestroyEffectIsReleasedWhereThePickupStoodAndGoesAfterItsLifetime)
{
    engine::GameObject* effect = nullptr;
    BombPowerup& bomb = MakePickup<BombPowerup>(
        [&](BombPowerup& b) {
            b.hitPoints = 1;
            b.destroyEffectLifetime = 1.0f;
            // The effect is a child of the pickup, one unit above it. With the pickup at (3, 0, 4)
            // it stands at (3, 1, 4) in the world, and it stays inactive until the bomb is used.
            effect = &world->CreateObject("Burst", &b.gameObject().transform());
            effect->transform().localPosition = {0, 1, 0};
            effect->SetActive(false);
            b.destroyEffect = effect;
        },
        {3, 0, 4});
    CreatePool();
    const engine::Ref<engine::GameObject> burst(effect);
    bomb.TakeDamage(1);
    // Leaving its parent lets the effect outlive the pickup's object, while its world position
    // must stay what it was under the parent.
    EXPECT_EQ(burst->transform().Parent(), nullptr);
    EXPECT_TRUE(burst->ActiveSelf());
    EXPECT_EQ(burst->transform().GetPosition(), (Vector3{3, 1, 4}));
    Frames(3); // 0.75 s
    EXPECT_TRUE(burst);
    // Five frames of 0.25 s make 1.25 s, past the lifetime of 1 s, whereas the three before were
    // still short of it.
    Frames(2);
    EXPECT_FALSE(burst);
}

// ---- the bomb's blast ----

class BombPowerupTest : public ShootablePickupTest {
protected:
    void SetUp() override
    {
        ShootablePickupTest::SetUp();
        // A move speed of zero keeps the enemies where they are spawned, so the distances in the
        // blast tests hold.
        enemyKey = EnemyTemplate("still", {.moveSpeed = 0.0f});
        pool = &CreatePool();
    }
    // Spawns one enemy from the pool and hands back its health component, which the tests query
    // for IsDead after the blast.
    EnemyHealth& EnemyAt(Vector3 position)
    {
        Enemy* enemy = Spawn(*pool, enemyKey, position);
        EXPECT_NE(enemy, nullptr);
        return *enemy->gameObject().GetComponent<EnemyHealth>();
    }
    // One hit point makes a single TakeDamage(1) set off the explosion, so a test can build and
    // fire the bomb in one statement.
    BombPowerup& BombAt(Vector3 position, float radius)
    {
        return MakePickup<BombPowerup>(
            [=](BombPowerup& b) {
                b.hitPoints = 1;
                b.explosionRadius = radius;
            },
            position);
    }

    engine::AssetKey enemyKey;
    EnemyPoolManager* pool = nullptr;
};

TEST_F(BombPowerupTest, TheBlastKillsWithinTheRadiusInFull3DBoundIncluded)
{
    const struct {
        const char* name;
        // Offsets are from the bomb's centre, with a radius of 3. The diagonal gives 1.8² + 2.4² =
        // 9, exactly 3². The raised one is 2.5 away on the ground but 2.5² + 2² = 10.25 exceeds 9,
        // so height has to count.
        Vector3 offset;
        bool dies;
    } cases[] = {
        {"at the centre", {0, 0, 0}, true},
        {"exactly at the radius", {3, 0, 0}, true},
        {"at the radius along a diagonal", {1.8f, 0, 2.4f}, true},
        {"just beyond", {3.01f, 0, 0}, false},
        {"above, beyond by its height", {2.5f, 2, 0}, false},
    };
    std::vector<EnemyHealth*> enemies;
    // The whole row is placed before the one blast, in table order, so the index pairs each enemy
    // with its case. Centring on (10, 0, 10) would expose a distance measured from the world's
    // origin.
    for (const auto& c : cases) enemies.push_back(&EnemyAt(Vector3{10, 0, 10} + c.offset));
    BombAt({10, 0, 10}, 3.0f).TakeDamage(1);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(enemies[i]->IsDead(), cases[i].dies) << cases[i].name;
}

TEST_F(BombPowerupTest, ANegativeRadiusKillsOnlyAtTheCentre)
{
    // A negative radius acts as zero, so distance 0 still counts as inside. If -2 were simply
    // squared, the reach would be 2 and the enemy 0.01 away would die too.
    EnemyHealth& centre = EnemyAt({0, 0, 0});
    EnemyHealth& near = EnemyAt({0.01f, 0, 0});
    BombAt({0, 0, 0}, -2.0f).TakeDamage(1);
    EXPECT_TRUE(centre.IsDead());
    EXPECT_FALSE(near.IsDead());
}

TEST_F(BombPowerupTest, DeadAndInactiveEnemiesAreNotListedAndTakeNothing)
{
    EnemyHealth& dead = EnemyAt({0, 0, 0});
    dead.TakeDamage(INT_MAX);
    EnemyHealth& asleep = EnemyAt({0, 0, 1});
    asleep.gameObject().SetActive(false);
    const int healthBefore = asleep.CurrentHealth();
    // Killing the first enemy above has already left entries here; clearing them lets the check
    // show that the blast adds the pickup's own notice and no more.
    notices->order.clear();
    BombAt({0, 0, 0}, 3.0f).TakeDamage(1);
    EXPECT_EQ(notices->order, std::vector<std::string>{"Consumed"}) << "no second death of the dead one";
    EXPECT_EQ(asleep.CurrentHealth(), healthBefore);
}

TEST_F(BombPowerupTest, ABlastReachesEveryEnemyBeyondTheFirst64)
{
    std::vector<EnemyHealth*> enemies;
    // A ten by ten grid, 0.2 apart, covers 0 to 1.8 on both axes. The farthest corner is about
    // 1.41 from the bomb at (1, 0, 1), well inside its radius of 5.
    for (int i = 0; i < 100; ++i) enemies.push_back(&EnemyAt({static_cast<float>(i % 10) * 0.2f, 0, static_cast<float>(i / 10) * 0.2f}));
    BombAt({1, 0, 1}, 5.0f).TakeDamage(1);
    for (EnemyHealth* e : enemies) EXPECT_TRUE(e->IsDead());
    // A second bomb reuses its list: still every enemy, none twice.
    for (EnemyHealth*& e : enemies) e = &EnemyAt({0, 0, 0});
    // The loop above has overwritten the pointers, so the last check looks at the second hundred,
    // who stand at the very centre of this blast.
    BombAt({0, 0, 0}, 1.0f).TakeDamage(1);
    for (EnemyHealth* e : enemies) EXPECT_TRUE(e->IsDead());
}

// Uses the base fixture on purpose, since the bomb fixture's SetUp creates a pool.
TEST_F(ShootablePickupTest, ABombWithoutAnEnemyPoolWarnsAndIsStillUsedUp)
{
    BombPowerup& bomb = MakePickup<BombPowerup>([](BombPowerup& b) { b.hitPoints = 1; });
    bomb.TakeDamage(1);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"BombPowerup explosion skipped because EnemyPoolManager.Instance is null."});
    EXPECT_EQ(notices->consumed.size(), 1u);
}

} // namespace
} // namespace game
