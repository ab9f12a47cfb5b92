/*
 * Checks how an enemy's health takes hits: counting down, saturating at the int32 limits,
 * flashing, drawing the bar, and dying once. Tests spawn an enemy from a template through the
 * pool, call TakeDamage directly and read the component, the renderer's _Flicker value and the
 * hub's counters. Death sends the enemy back to the pool after 1.5 s, which is six of the 0.25 s
 * frames, and a new spawn must undo all that the last life left behind. One test does without a
 * pool to show that the body then stays.
 */
#include "game/combat/EnemyHealth.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "EnemyTestFixture.h"
#include "engine/ui/Graphic.h"
#include "game/core/SaturatingMath.h"

namespace game {
namespace {

using engine::Vector3;
using State = Enemy::EnemyState;
// The two ends of the int32 range, used both as amounts and as starting health.
constexpr int32_t Bomb = std::numeric_limits<int32_t>::max();
constexpr int32_t Lowest = std::numeric_limits<int32_t>::min();

// An enemy with a health bar: a "Bar" child whose "Fill" child holds the image.
void AddHealthBar(engine::GameObject& root, bool show)
{
    // The root must already carry its EnemyHealth, since the references to the bar are stored in
    // that component.
    engine::World& w = root.world();
    engine::GameObject& bar = w.CreateObject("Bar", &root.transform());
    engine::GameObject& fill = w.CreateObject("Fill", &bar.transform());
    EnemyHealth& health = *root.GetComponent<EnemyHealth>();
    health.showHealthBar = show;
    health.healthBarRoot = &bar;
    health.healthFill = &fill.AddComponent<engine::Image>();
}

class EnemyHealthTest : public testkit::EnemyFixture {
protected:
    Enemy& SpawnOne(testkit::EnemySpec spec = {}, const std::string& name = "Walker")
    {
        key = EnemyTemplate(name, spec);
        // A pool is created once and then shared, so a test can spawn a second template beside the
        // first, as the one with the bare enemy does.
        EnemyPoolManager& pool = EnemyPoolManager::Instance() != nullptr ? *EnemyPoolManager::Instance() : CreatePool(key);
        Enemy* enemy = Spawn(pool, key, {0, 0, 5});
        EXPECT_NE(enemy, nullptr);
        return *enemy;
    }
    static EnemyHealth& HealthOf(Enemy& e) { return *e.gameObject().GetComponent<EnemyHealth>(); }
    static float Flicker(Enemy& e) { return e.gameObject().GetComponent<engine::MeshRenderer>()->GetFloat("_Flicker"); }
    static engine::Collider& ColliderOf(Enemy& e) { return *e.gameObject().GetComponent<engine::Collider>(); }
    static engine::GameObject& Bar(Enemy& e) { return *HealthOf(e).healthBarRoot.Get(); }
    static float Fill(Enemy& e) { return HealthOf(e).healthFill->FillAmount(); }

    engine::AssetKey key;
};

TEST_F(EnemyHealthTest, HitsCountDownAndTheLastKillsTheEnemyOnceAndItReturnsToThePool)
{
    Enemy& enemy = SpawnOne();
    EnemyHealth& health = HealthOf(enemy);
    engine::GameObject& child = world->CreateObject("Limb", &enemy.transform());
    EXPECT_EQ(child.GetComponentInParent<IDamageable>(), &health) << "projectiles find it from any part";

    // The default enemy has 3 health, so two hits leave 1 and the third is the fatal one.
    health.TakeDamage(1);
    health.TakeDamage(1);
    EXPECT_EQ(health.CurrentHealth(), 1);
    EXPECT_FALSE(health.IsDead());
    EXPECT_EQ(hub->died, 0);

    health.TakeDamage(1);
    EXPECT_TRUE(health.IsDead());
    EXPECT_EQ(enemy.CurrentState(), State::Dead);
    EXPECT_FALSE(ColliderOf(enemy).IsEnabled());
    EXPECT_EQ(hub->died, 1);
    EXPECT_TRUE(enemy.gameObject().GetComponent<engine::Animator>()->IsTriggerSet("Die"));

    // Five frames are 1.25 s, just short of the 1.5 s delay; the sixth reaches it.
    Frames(5);
    EXPECT_TRUE(enemy.gameObject().ActiveSelf()) << "the body stays for the return delay";
    Frames(1); // 1.5 s
    EXPECT_FALSE(enemy.gameObject().ActiveSelf());
    EXPECT_EQ(EnemyPoolManager::Instance()->InactiveCount(key), 1u);
    EXPECT_EQ(Flicker(enemy), 0.0f);
    EXPECT_EQ(hub->died, 1);
}

TEST_F(EnemyHealthTest, AHitOfAnyAmountOnADeadEnemyChangesNothing)
{
    // Zero and negative amounts are included because a negative one heals a living enemy; on a
    // dead one it must not bring the count back above zero.
    for (const int32_t amount : {1, 0, -5, Bomb, Lowest}) {
        SCOPED_TRACE(amount);
        FreshWorld();
        Enemy& enemy = SpawnOne({.maxHealth = 1}, "Dying" + std::to_string(amount));
        EnemyHealth& health = HealthOf(enemy);
        health.TakeDamage(1);
        Frames(1); // the hit's flash is over
        ASSERT_EQ(Flicker(enemy), 0.0f);
        health.TakeDamage(amount);
        EXPECT_EQ(health.CurrentHealth(), 0);
        EXPECT_EQ(hub->died, 1);
        EXPECT_EQ(Flicker(enemy), 0.0f);
        EXPECT_FALSE(health.IsFlickering());
    }
}

// Bombs deal 2147483647 whatever the health: the count saturates instead of wrapping.
TEST_F(EnemyHealthTest, HealthArithmeticSaturatesForAnyHealthAndAnyAmount)
{
    // The expected count is maxHealth - amount, clamped to int32. For -5 and Bomb the true result,
    // -2147483652, is below the range and stops at Lowest; for 5 and Lowest it is 2147483653 and
    // stops at Bomb. The fill is the share left, held between 0 and 1. The rows with negative
    // health also show that death comes with a hit: an enemy spawned at -5 still takes one, though
    // its count is already below zero.
    struct Case {
        int32_t maxHealth;
        int32_t amount;
        int32_t left;
        bool dead;
        float fill;
    };
    const Case cases[] = {
        {3, Bomb, 3 - Bomb, true, 0.0f},
        {1, Bomb, 1 - Bomb, true, 0.0f},
        {Bomb, Bomb, 0, true, 0.0f},
        {-5, Bomb, Lowest, true, 0.0f},
        {Lowest, Bomb, Lowest, true, 0.0f},
        {5, Lowest, Bomb, false, 1.0f}, // a negative amount heals, here past the top
        {Bomb, -1, Bomb, false, 1.0f},
        {10, 4, 6, false, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("max " + std::to_string(c.maxHealth) + ", amount " + std::to_string(c.amount));
        FreshWorld();
        // The loop variable refers into the array, so the subtraction gives the case's index and
        // each case its own template name.
        const std::string name = "Bar" + std::to_string(&c - cases);
        Enemy& enemy = SpawnOne({.maxHealth = c.maxHealth, .extra = [](engine::GameObject& o) { AddHealthBar(o, true); }}, name);
        EnemyHealth& health = HealthOf(enemy);
        health.TakeDamage(c.amount);
        EXPECT_EQ(health.CurrentHealth(), c.left);
        EXPECT_EQ(health.IsDead(), c.dead);
        EXPECT_EQ(hub->died, c.dead ? 1 : 0);
        EXPECT_NEAR(Fill(enemy), c.fill, 1e-6f);
    }
}

TEST_F(EnemyHealthTest, HitsDuringAFlashNeitherRestartNorLengthenIt)
{
    Enemy& enemy = SpawnOne({.maxHealth = 100});
    EnemyHealth& health = HealthOf(enemy);
    health.flickerDuration = 0.5f; // two frames
    health.TakeDamage(1);
    EXPECT_EQ(Flicker(enemy), 1.0f);
    // The second hit lands at 0.25 s. A flash that restarted would last until 0.75 s and still be
    // on at the last of these frames.
    Frames(1);
    health.TakeDamage(1);
    EXPECT_EQ(Flicker(enemy), 1.0f);
    Frames(1);
    EXPECT_EQ(Flicker(enemy), 0.0f) << "over 0.5 s after the first hit, not the second";
    EXPECT_FALSE(health.IsFlickering());
    health.TakeDamage(1);
    EXPECT_EQ(Flicker(enemy), 1.0f) << "a hit after the flash flashes again";
}

TEST_F(EnemyHealthTest, TheHealthBarShowsTheShareLeftAndHidesAtDeath)
{
    Enemy& enemy = SpawnOne({.maxHealth = 4, .extra = [](engine::GameObject& o) { AddHealthBar(o, true); }});
    EnemyHealth& health = HealthOf(enemy);
    EXPECT_TRUE(Bar(enemy).ActiveSelf());
    EXPECT_EQ(Fill(enemy), 1.0f);
    health.TakeDamage(1);
    EXPECT_FLOAT_EQ(Fill(enemy), 0.75f);
    health.TakeDamage(3);
    EXPECT_FALSE(Bar(enemy).ActiveSelf());
    EXPECT_EQ(Fill(enemy), 0.0f);

    Frames(6); // back in the pool
    // The pool hands back the same object, so the hidden bar and the empty fill from its death
    // have to be reset by the spawn.
    Enemy* again = Spawn(*EnemyPoolManager::Instance(), key);
    ASSERT_EQ(again, &enemy);
    EXPECT_TRUE(Bar(enemy).ActiveSelf());
    EXPECT_EQ(Fill(enemy), 1.0f);
}

TEST_F(EnemyHealthTest, WithTheBarSwitchedOffOrAbsentHealthChangesTouchNoBar)
{
    Enemy& enemy = SpawnOne({.maxHealth = 4, .extra = [](engine::GameObject& o) { AddHealthBar(o, false); }});
    EnemyHealth& health = HealthOf(enemy);
    // A value that no update would produce: the hits below would set 0.75 and then 0, so a fill
    // still at 0.42 proves that nothing wrote to it.
    health.healthFill->SetFillAmount(0.42f);
    Bar(enemy).SetActive(false);
    health.TakeDamage(1);
    health.TakeDamage(3);
    EXPECT_FLOAT_EQ(Fill(enemy), 0.42f);
    EXPECT_FALSE(Bar(enemy).ActiveSelf());

    Enemy& bare = SpawnOne({.maxHealth = 2}, "Bare");
    HealthOf(bare).showHealthBar = true; // on, but nothing to draw it with
    HealthOf(bare).TakeDamage(1);
    HealthOf(bare).TakeDamage(1);
    EXPECT_TRUE(HealthOf(bare).IsDead());
}

TEST_F(EnemyHealthTest, ASpawnRestoresHealthColliderAndNoFlash)
{
    Enemy& enemy = SpawnOne({.maxHealth = 2});
    EnemyHealth& health = HealthOf(enemy);
    // The 100 s flash cannot run out by itself in the 1.5 s before the return, so it is the spawn
    // that has to end it. As hits during a flash do not start a new one, a flash left running
    // would also swallow the first flash of the next life.
    health.flickerDuration = 100.0f; // still flashing when it goes back to the pool
    health.TakeDamage(5);
    Frames(6);
    ASSERT_FALSE(enemy.gameObject().ActiveSelf());
    EXPECT_EQ(Spawn(*EnemyPoolManager::Instance(), key), &enemy);
    EXPECT_EQ(health.CurrentHealth(), 2);
    EXPECT_FALSE(health.IsDead());
    EXPECT_TRUE(ColliderOf(enemy).IsEnabled());
    EXPECT_EQ(Flicker(enemy), 0.0f);
    EXPECT_FALSE(health.IsFlickering());
    health.TakeDamage(1);
    EXPECT_EQ(Flicker(enemy), 1.0f) << "the flash of the last spawn does not block this one's";
}

TEST_F(EnemyHealthTest, WithoutAPoolTheDeadEnemyStaysWhereItFell)
{
    const engine::AssetKey walker = EnemyTemplate("Walker");
    // Built straight from the template, so there is no pool to take the enemy back when the return
    // delay ends.
    engine::GameObject* made = Assets().Instantiate(engine::TemplateLibrary::Find(walker), {3, 0, 3}, {});
    ASSERT_NE(made, nullptr);
    Enemy& enemy = *made->GetComponent<Enemy>();
    Kill(enemy);
    // Three seconds, twice the return delay.
    Frames(12);
    EXPECT_TRUE(made->ActiveSelf());
    EXPECT_EQ(enemy.CurrentState(), State::Dead);
    EXPECT_EQ(made->transform().GetPosition(), Vector3(3, 0, 3));
    EXPECT_EQ(hub->died, 1);
}

} // namespace
} // namespace game
