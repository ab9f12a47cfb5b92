// The air strike: the pickup vanishes, a jet flies over the spot and a bomb drops on it.
#include <string>
#include <vector>

#include "PowerupsFixture.h"
#include "game/combat/EnemyHealth.h"
#include "game/powerups/FighterJetPowerup.h"

namespace game {
namespace {

using engine::Vector3;

class FighterJetPowerupTest : public testkit::PowerupsFixture {
protected:
    void SetUp() override
    {
        PowerupsFixture::SetUp();
        // A quarter second is exact in binary, so the flight's sums reach 0.5, 0.75 and 1.5 s
        // without rounding error and the checks can sit right on those moments.
        frameSeconds = 0.25;
        jetKey = Register("jet", [](engine::GameObject&) {});
        // The builders run when their effect is made, so these counters tell how many times it was
        // shown.
        dropKey = Register("drop", [this](engine::GameObject&) { ++drops; });
        blastKey = Register("blast", [this](engine::GameObject&) { ++blasts; });
        // A speed of zero keeps the enemies where a test puts them, inside the blast or away from
        // it.
        enemyKey = EnemyTemplate("still", {.moveSpeed = 0.0f});
        Frames(1); // hits land between frames, in a world whose frames last a quarter second
    }

    // The shared defaults are set first and the caller's changes last, so a test can override any
    // of them, as the one without a jet does with jetPrefab. One hit point makes a single
    // TakeDamage start the strike.
    FighterJetPowerup& MakeJet(std::function<void(FighterJetPowerup&)> extra = {}, Vector3 at = {0, 0, 10})
    {
        return MakePickup<FighterJetPowerup>(
            [&](FighterJetPowerup& j) {
                j.hitPoints = 1;
                j.jetPrefab = jetKey;
                j.bombDropEffect = dropKey;
                j.explosionEffect = blastKey;
                if (extra) extra(j);
            },
            at);
    }
    // The pool has to exist already, so call CreatePool first.
    EnemyHealth& EnemyAt(EnemyPoolManager& pool, Vector3 position)
    {
        return *Spawn(pool, enemyKey, position)->gameObject().GetComponent<EnemyHealth>();
    }
    // A pickup in flight is hidden by its renderer and collider alone. Its object has to stay,
    // because it still runs the strike.
    static bool Shown(const FighterJetPowerup& jet)
    {
        return jet.gameObject().GetComponent<engine::MeshRenderer>()->IsEnabled() &&
               jet.gameObject().GetComponent<engine::BoxCollider>()->IsEnabled();
    }

    engine::AssetKey jetKey, dropKey, blastKey, enemyKey;
    int drops = 0;
    int blasts = 0;
};

TEST_F(FighterJetPowerupTest, ThePickupVanishesAndAnnouncesItselfOnTheEmptyingHitBeforeAnyEnemyDies)
{
    EnemyPoolManager& pool = CreatePool();
    EnemyHealth& enemy = EnemyAt(pool, {0, 0, 10});
    // A drop share of 0 puts the drop into the step taken by the hit itself, so one TakeDamage
    // call produces both notices and their order can be compared.
    FighterJetPowerup& jet = MakeJet([](FighterJetPowerup& j) { j.bombDropNormalizedTime = 0.0f; });
    notices->order.clear();
    jet.TakeDamage(1);
    EXPECT_EQ(notices->order, (std::vector<std::string>{"Consumed", "EnemyDied"}));
    EXPECT_TRUE(enemy.IsDead());
    EXPECT_FALSE(Shown(jet));
    EXPECT_TRUE(jet.IsStriking());
}

TEST_F(FighterJetPowerupTest, WithTheDefaultsTheJetCrossesInOneAndAHalfSecondsAndDropsHalfWay)
{
    EnemyPoolManager& pool = CreatePool();
    FighterJetPowerup& jet = MakeJet();
    // Both Refs are taken while their objects live, since the end of the flight removes the pickup
    // as well as the jet.
    const engine::Ref<engine::GameObject> pickup(&jet.gameObject());
    jet.TakeDamage(1); // first step: 0.25 s of the activation frame
    ASSERT_NE(jet.Jet(), nullptr);
    const engine::Ref<engine::GameObject> aircraft(jet.Jet());
    // The path runs 16 units along x, from -8 to 8 around the pickup, at height 8. After 0.25 of
    // 1.5 s a sixth is flown: -8 + 2.67 = -5.33.
    EXPECT_EQ(aircraft->transform().GetPosition(), (Vector3{-8 + 16 * (0.25f / 1.5f), 8, 10}));
    EXPECT_NEAR(aircraft->transform().Forward().x, 1.0f, 1e-5f) << "it points along its flight";
    Frames(1); // 0.5 s
    EXPECT_FALSE(jet.HasDropped());
    // 0.75 / 1.5 is exactly the default share of 0.5, so the drop falls in this frame, with the
    // jet right above the pickup at x = 0.
    Frames(1); // 0.75 s: the drop
    EXPECT_TRUE(jet.HasDropped());
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(blasts, 1);
    EXPECT_EQ(aircraft->transform().GetPosition(), (Vector3{0, 8, 10}));
    // An enemy that walks in after the drop is not hit.
    EnemyHealth& late = EnemyAt(pool, {0, 0, 10});
    Frames(3); // 1.5 s: the jet reaches the end
    EXPECT_EQ(aircraft->transform().GetPosition(), (Vector3{8, 8, 10}));
    EXPECT_TRUE(aircraft);
    // The jet is still there in the frame that brings it to its end. It and the pickup go one
    // frame later.
    Frames(1);
    EXPECT_FALSE(aircraft);
    EXPECT_FALSE(pickup);
    EXPECT_FALSE(late.IsDead());
    EXPECT_EQ(drops, 1);
}

TEST_F(FighterJetPowerupTest, FlightTimeAndDropShareAreClamped)
{
    CreatePool();
    const struct {
        const char* name;
        float duration;
        float dropAt;
        int framesToDrop; // after the activation frame
        int framesToEnd;  // frames of the flight after the activation frame, until the jet is gone
    } cases[] = {
        {"zero duration flies 0.1 s", 0.0f, 0.5f, 0, 1},
        {"a share above 1 drops at the end", 1.0f, 1.5f, 3, 4},
        {"a negative share drops at once", 1.0f, -1.0f, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and would carry the drop of one case into the next.
        drops = 0;
        FighterJetPowerup& jet = MakeJet([&](FighterJetPowerup& j) {
            j.jetFlightDuration = c.duration;
            j.bombDropNormalizedTime = c.dropAt;
        });
        const engine::Ref<engine::GameObject> pickup(&jet.gameObject());
        jet.TakeDamage(1);
        const engine::Ref<engine::GameObject> aircraft(jet.Jet());
        if (c.framesToDrop > 0) Frames(c.framesToDrop);
        EXPECT_EQ(drops, 1);
        Frames(c.framesToEnd - c.framesToDrop);
        EXPECT_FALSE(aircraft);
        EXPECT_FALSE(pickup);
    }
}

TEST_F(FighterJetPowerupTest, WithoutAJetTheBombGoesOffAtOnceWithAWarning)
{
    EnemyPoolManager& pool = CreatePool();
    EnemyHealth& enemy = EnemyAt(pool, {1, 0, 10});
    // With no jet to carry it, the bomb skips the flight: the blast comes within TakeDamage, the
    // drop effect is not shown, and the pickup is marked for destruction in the same call.
    FighterJetPowerup& jet = MakeJet([](FighterJetPowerup& j) { j.jetPrefab = {}; });
    jet.TakeDamage(1);
    EXPECT_TRUE(enemy.IsDead());
    EXPECT_EQ(blasts, 1);
    EXPECT_EQ(drops, 0);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"FighterJetPowerup is missing jetPrefab. Falling back to immediate detonation."});
    EXPECT_TRUE(jet.gameObject().IsBeingDestroyed());
}

TEST_F(FighterJetPowerupTest, WithoutAnEnemyPoolTheEffectsStillPlayAndTheDetonationWarns)
{
    // No pool is created here. The missing pool costs only the damage to enemies, and the warning
    // comes once.
    FighterJetPowerup& jet = MakeJet([](FighterJetPowerup& j) { j.bombDropNormalizedTime = 0.0f; });
    jet.TakeDamage(1);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(blasts, 1);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"FighterJetPowerup detonation skipped because EnemyPoolManager.Instance is null."});
}

TEST_F(FighterJetPowerupTest, AReusableStrikeWithoutAVisualRootShowsThePickupAgainAfterItsFlight)
{
    CreatePool();
    FighterJetPowerup& jet = MakeJet([](FighterJetPowerup& j) {
        j.destroyOnUse = false;
        j.hitPoints = 2;
    });
    jet.TakeDamage(1);
    jet.TakeDamage(1);
    EXPECT_FALSE(Shown(jet));
    // A hit during the flight is ignored. If it counted, the pickup would not be back at its full
    // 2 points afterwards.
    jet.TakeDamage(1);
    // The hit gave 0.25 s, five frames complete the 1.5 s, and the sixth ends the strike and shows
    // the pickup.
    Frames(6);
    EXPECT_FALSE(jet.IsStriking());
    EXPECT_TRUE(Shown(jet));
    EXPECT_EQ(jet.CurrentPoints(), 2);
    EXPECT_FALSE(jet.gameObject().IsBeingDestroyed());
    jet.TakeDamage(1);
    jet.TakeDamage(1);
    EXPECT_TRUE(jet.IsStriking()) << "it can be shot down again";
    // A reusable strike announces itself each time it is shot down, so two strikes give two
    // notices.
    EXPECT_EQ(notices->consumed.size(), 2u);
}

TEST_F(FighterJetPowerupTest, TheLevelEndingMidFlightRemovesTheJetAtOnceAndNoBombDrops)
{
    CreatePool();
    // A share of 0.9 would drop the bomb at 1.35 s. The level ends at 0.5 s, and the eight frames
    // after it run well past that moment.
    FighterJetPowerup& jet = MakeJet([](FighterJetPowerup& j) { j.bombDropNormalizedTime = 0.9f; });
    jet.TakeDamage(1);
    const engine::Ref<engine::GameObject> aircraft(jet.Jet());
    Frames(1);
    EventManager::TriggerLevelCompleted();
    // Checked before another frame runs: the level's end must mark the jet within the event
    // itself.
    EXPECT_TRUE(aircraft->IsBeingDestroyed());
    EXPECT_FALSE(jet.IsStriking());
    Frames(8);
    EXPECT_EQ(drops, 0);
    EXPECT_FALSE(jet.gameObject().IsBeingDestroyed()) << "it waits, hidden, for the level's cleanup";
    EXPECT_FALSE(Shown(jet));
}

TEST_F(FighterJetPowerupTest, ABombThatEndsTheLevelStopsTheStrikeInItsOwnStep)
{
    EnemyPoolManager& pool = CreatePool();
    EnemyHealth& last = EnemyAt(pool, {0, 0, 10});
    EnemyHealth& other = EnemyAt(pool, {0, 0, 11});
    // The level ends at the first death; the rest of the blast still runs.
    struct Ender {
        void Died() { EventManager::TriggerLevelCompleted(); }
    } ender;
    EventManager::OnEnemyDied.Add<&Ender::Died>(&ender);
    // The drop is due at 0.3 x 1.5 = 0.45 s. The hit covers 0.25 s, so the bomb falls in the next
    // frame, at 0.5 s.
    FighterJetPowerup& jet = MakeJet([](FighterJetPowerup& j) { j.bombDropNormalizedTime = 0.3f; });
    jet.TakeDamage(1);
    const engine::Ref<engine::GameObject> aircraft(jet.Jet());
    Frames(1);
    // Removed before the local handler object goes out of scope, since the static event would
    // otherwise keep its address.
    EventManager::OnEnemyDied.Remove<&Ender::Died>(&ender);
    EXPECT_TRUE(last.IsDead());
    EXPECT_TRUE(other.IsDead());
    // The flight would have lasted until 1.5 s, so a strike that is over at 0.5 s was stopped by
    // the level's end.
    EXPECT_FALSE(jet.IsStriking());
    Frames(1);
    EXPECT_FALSE(aircraft);
    EXPECT_EQ(drops, 1);
}

} // namespace
} // namespace game
