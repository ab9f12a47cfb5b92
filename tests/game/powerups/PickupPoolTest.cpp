// The spawner's pool: a pickup used up or cleaned up is hidden and kept, and the next Spawn of its
// template shows it again as its template made it.
#include <functional>
#include <string>
#include <vector>

#include "PowerupsFixture.h"
#include "engine/anim/Tweens.h"
#include "game/combat/EnemyHealth.h"
#include "game/core/GlobalConstants.h"
#include "game/powerups/AddPlayerPowerup.h"
#include "game/powerups/BombPowerup.h"
#include "game/powerups/BulletChangePowerup.h"
#include "game/powerups/BulletMultiplierGate.h"
#include "game/powerups/ClonePowerup.h"
#include "game/powerups/ClonePowerupStatic.h"
#include "game/powerups/EmptyPowerup.h"
#include "game/powerups/FighterJetPowerup.h"
#include "game/powerups/PowerupLane.h"
#include "game/powerups/PowerupMovement.h"
#include "game/powerups/PowerupSpawner.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// An offset other than zero, so a burst that comes home to the wrong local position is noticed. It
// also shows in world positions: a bomb at (0, 0, 5) bursts at (0, 0.5, 5).
constexpr Vector3 BurstAt{0, 0.5f, 0};

// The label is added inside the child's setup callback, and the pointer carries it out to the
// caller.
engine::WorldLabel& AddLabel(GameObject& o, const char* name)
{
    engine::WorldLabel* label = nullptr;
    o.world().CreateObject(name, &o.transform(), [&](GameObject& l) { label = &l.AddComponent<engine::WorldLabel>(); });
    return *label;
}

// The name matters: the fixture's Burst helper looks the child up by it. It starts switched off,
// so an active burst means the pickup has shown it.
GameObject& AddBurst(GameObject& o)
{
    GameObject& burst = o.world().CreateObject("Burst", &o.transform());
    burst.transform().localPosition = BurstAt;
    burst.SetActive(false);
    return burst;
}

// The parts shared by the pickups that are shot down: a trigger box, a points label and the drift.
// The type must have a pointsLabel member. Templates set their own values on the returned
// component.
template <class T>
T& AddShootable(GameObject& o)
{
    o.AddComponent<engine::BoxCollider>().isTrigger = true;
    T& pickup = o.AddComponent<T>();
    pickup.pointsLabel = &AddLabel(o, "Points");
    // Drifts along its own forward, so its pose at placement decides the direction.
    o.AddComponent<PowerupMovement>();
    return pickup;
}

// Registers one template for each kind of pickup and a spawner to place them. The template values
// differ from those the tests apply later, so a value left over from an earlier use can be told
// from a restored one.
class PickupPoolTest : public testkit::PowerupsFixture {
protected:
    void SetUp() override
    {
        PowerupsFixture::SetUp();
        // The waits below are counted in these tenths of a second: six frames outlast the bomb's
        // 0.5 s burst, and eleven outlast the 1 s strike flight.
        frameSeconds = 0.1;
        bombKey = Register("bomb", [](GameObject& o) {
            auto& bomb = AddShootable<BombPowerup>(o);
            bomb.hitPoints = 3;
            bomb.explosionRadius = 1.0f;
            bomb.destroyEffect = &AddBurst(o);
            bomb.destroyEffectLifetime = 0.5f;
        });
        emptyKey = Register("empty", [](GameObject& o) { AddShootable<EmptyPowerup>(o).hitPoints = 4; });
        addKey = Register("add", [](GameObject& o) {
            auto& add = AddShootable<AddPlayerPowerup>(o);
            add.playerId = "medic";
            add.hitPoints = 1;
        });
        // The template stores the address of a config owned by the fixture, and the test compares
        // addresses to see which bullet is set.
        bulletKey = Register("bullet", [this](GameObject& o) {
            auto& bullet = AddShootable<BulletChangePowerup>(o);
            bullet.projectileConfig = &heavy;
            bullet.hitPoints = 1;
        });
        // Leaves multiplier and spacing at the component's own defaults, which the pool test reads
        // back as 3 and 0.25.
        gateKey = Register("gate", [](GameObject& o) {
            auto& gate = o.AddComponent<BulletMultiplierGate>();
            gate.multiplierLabel = &AddLabel(o, "Label");
        });
        cloneKey = Register("clone", [](GameObject& o) {
            auto& gate = o.AddComponent<ClonePowerupStatic>();
            gate.operation = FormationOperation::Multiply;
            gate.operationValue = 2.0f;
            gate.startPoints = 2;
            gate.pointsLabel = &AddLabel(o, "Points");
            gate.operationLabel = &AddLabel(o, "Operation");
        });
        jetKey = Register("jet", [](GameObject&) {});
        strikeKey = Register("strike", [this](GameObject& o) {
            auto& strike = AddShootable<FighterJetPowerup>(o);
            strike.hitPoints = 2;
            strike.explosionRadius = 2.0f;
            strike.jetPrefab = jetKey;
            strike.jetFlightDuration = 1.0f;
        });
        gatePlusKey = Register("gate-plus", [](GameObject& o) {
            auto& gate = o.AddComponent<ClonePowerup>();
            gate.startPoints = 3;
            gate.pointsLabel = &AddLabel(o, "Points");
            gate.destroyEffect = &AddBurst(o);
            gate.destroyEffectDuration = 0.3f;
        });
        // A lane entry names only its event type. The prefab for an obstacle comes from this
        // config.
        level.emptyPowerupPrefab = emptyKey;
        spawner = &world->CreateObject("Spawner").AddComponent<PowerupSpawner>();
        spawner->powerupLanePrefab = Register("lane", [](GameObject& o) {
            auto& lane = o.AddComponent<PowerupLane>();
            // Slot 0 is the front and slot 1 lies 2 behind it, so using up the front item gives
            // the other one a distance to slide.
            for (int i = 0; i < 2; ++i) {
                GameObject& slot = o.world().CreateObject("Slot", &o.transform());
                slot.transform().localPosition = {0, 0, 2.0f * static_cast<float>(i)};
                lane.slots.emplace_back(&slot);
            }
        });
    }

    // Goes through the spawner, as play does, so the pickup may be new or taken from the pool.
    // Tests tell which by comparing addresses.
    template <class T>
    T& Place(const engine::AssetKey& key, Vector3 position = {}, Quaternion rotation = Quaternion::Identity())
    {
        T* made = spawner->Spawn<T>(key, position, rotation);
        EXPECT_NE(made, nullptr);
        return *made;
    }
    GameObject& PlaceObject(const engine::AssetKey& key, Vector3 position, Quaternion rotation = Quaternion::Identity())
    {
        GameObject* made = spawner->Spawn(key, position, rotation);
        EXPECT_NE(made, nullptr);
        return *made;
    }
    static LanePowerupEntry Obstacle()
    {
        LanePowerupEntry e;
        e.eventType = LevelEventType::EmptyPowerup;
        return e;
    }

    // Hits until the pickup is consumed or its object is switched off, since a pickup put into the
    // pool is hidden at once. Pass only one that still takes hits, because nothing else ends the
    // loop.
    static void UseUp(ShootablePickup& pickup)
    {
        while (!pickup.IsConsumed() && pickup.gameObject().ActiveSelf()) pickup.TakeDamage(1);
    }

    // A squad member runs into the gate.
    static void PassThrough(ClonePowerup& gate)
    {
        // The tag is what makes the gate react. The collider is passed in directly, so the
        // member's position does not matter.
        GameObject& member = gate.gameObject().world().CreateObject("Member");
        member.tag = GlobalConstants::Player;
        gate.OnTriggerEnter(member.AddComponent<engine::BoxCollider>());
    }

    // Finds the burst only while it is a child of the pickup. Once it is released this gives null,
    // so tests that follow a burst take a Ref to it before the pickup is used.
    static GameObject* Burst(const GameObject& pickup)
    {
        const engine::Transform* burst = pickup.transform().Find("Burst");
        return burst != nullptr ? &burst->gameObject() : nullptr;
    }

    engine::AssetKey bombKey, emptyKey, addKey, bulletKey, gateKey, cloneKey, jetKey, strikeKey, gatePlusKey;
    ProjectileConfig heavy, light;
    LevelConfig level;
    PowerupSpawner* spawner = nullptr;
};

// Each case spoils the first instance as play would (the placer's values, a use, the level's end,
// a lane's hold on its drift), puts it back, and reads the same object placed again.
TEST_F(PickupPoolTest, APickupTakenFromThePoolPlaysLikeANewOne)
{
    // A quarter turn about y points forward along +x instead of +z. The drift check can then tell
    // the new pose from the first one.
    const Quaternion turned = Quaternion::Euler(0, 90, 0);
    // Every spoil step must leave the object hidden in the pool. The check step gets the same
    // object after it was placed again, at another position and turned.
    const struct {
        const char* name;
        const engine::AssetKey* key;
        std::function<void(GameObject&)> spoil;
        std::function<void(GameObject&)> check;
    } cases[] = {
        {"a bomb given one hit and a wide blast keeps the template's for zero",
         &bombKey,
         [](GameObject& o) {
             auto& bomb = *o.GetComponent<BombPowerup>();
             // One hit and a radius of 8 replace the template's 3 and 1, so either would show if
             // it survived the pool.
             bomb.ApplyConfig(1, 8.0f);
             UseUp(bomb);
         },
         [](GameObject& o) {
             auto& bomb = *o.GetComponent<BombPowerup>();
             // Zero means keep what the pickup has. The values read next are therefore the ones
             // restored by the pool, not ones set by this call.
             bomb.ApplyConfig(0, 0.0f);
             EXPECT_EQ(bomb.hitPoints, 3);
             EXPECT_EQ(bomb.explosionRadius, 1.0f);
             EXPECT_EQ(bomb.CurrentPoints(), 3);
             EXPECT_EQ(LabelOf(bomb), "3");
         }},
        {"an obstacle given one hit",
         &emptyKey,
         [](GameObject& o) {
             o.GetComponent<EmptyPowerup>()->ApplyConfig(1);
             UseUp(*o.GetComponent<EmptyPowerup>());
         },
         [](GameObject& o) {
             o.GetComponent<EmptyPowerup>()->ApplyConfig(0);
             EXPECT_EQ(o.GetComponent<EmptyPowerup>()->CurrentPoints(), 4);
         }},
        {"a recruit given a blank id kept on a win",
         &addKey,
         [](GameObject& o) {
             o.GetComponent<AddPlayerPowerup>()->ApplyConfig("", 1, true);
             UseUp(*o.GetComponent<AddPlayerPowerup>());
         },
         [](GameObject& o) {
             // Read without another ApplyConfig, so the id and the flag must have been put back by
             // the pool itself.
             EXPECT_EQ(o.GetComponent<AddPlayerPowerup>()->playerId, "medic");
             EXPECT_FALSE(o.GetComponent<AddPlayerPowerup>()->keepAddedPlayerOnWin);
         }},
        {"a bullet pickup given another bullet",
         &bulletKey,
         [this](GameObject& o) {
             o.GetComponent<BulletChangePowerup>()->ApplyConfig(&light, 0);
             UseUp(*o.GetComponent<BulletChangePowerup>());
         },
         [this](GameObject& o) {
             // A null bullet and zero points leave the pickup's own values, so the config must be
             // the template's again and not the light one.
             o.GetComponent<BulletChangePowerup>()->ApplyConfig(nullptr, 0);
             EXPECT_EQ(o.GetComponent<BulletChangePowerup>()->projectileConfig, &heavy);
         }},
        {"a bullet gate given x5, cleaned up",
         &gateKey,
         [](GameObject& o) {
             o.GetComponent<BulletMultiplierGate>()->ApplyConfig(5, 0.5f);
             // The gate was not used. The cleanup alone sends a standing pickup back to the pool.
             EventManager::TriggerLevelCleanupRequested();
         },
         [](GameObject& o) {
             auto& gate = *o.GetComponent<BulletMultiplierGate>();
             gate.ApplyConfig(0, 0.0f);
             EXPECT_EQ(gate.multiplier, 3);
             EXPECT_EQ(gate.sideSpacing, 0.25f);
             EXPECT_EQ(gate.multiplierLabel->text, "x3");
         }},
        {"a clone gate given +7, left standing by a lost level",
         &cloneKey,
         [](GameObject& o) {
             o.GetComponent<ClonePowerupStatic>()->ApplyConfig(FormationOperation::Add, 7.0f, 1);
             // The lost level puts the gate to sleep before the cleanup pools it. ApplyConfig does
             // not wake a gate, so being placed again has to.
             EventManager::TriggerLevelFailed();
             EventManager::TriggerLevelCleanupRequested();
         },
         [](GameObject& o) {
             auto& gate = *o.GetComponent<ClonePowerupStatic>();
             EXPECT_EQ(gate.operation, FormationOperation::Multiply);
             EXPECT_EQ(gate.operationLabel->text, "x2");
             EXPECT_FALSE(gate.IsLevelEnded()) << "live in the next level";
             // The template's 2 points leave 1 after this hit. With the single point it was given
             // before, the gate would have been used up.
             gate.TakeDamage(1);
             EXPECT_EQ(gate.CurrentPoints(), 1);
         }},
        {"a bomb left standing by a won level, its drift held by a lane",
         &bombKey,
         [](GameObject& o) {
             // Stands in for a lane that has switched the drift off. Placing the bomb again must
             // switch it on and read the direction anew.
             o.GetComponent<PowerupMovement>()->enableMovement = false;
             EventManager::TriggerLevelCompleted();
             EventManager::TriggerLevelCleanupRequested();
         },
         [](GameObject& o) {
             auto& bomb = *o.GetComponent<BombPowerup>();
             EXPECT_FALSE(bomb.IsLevelEnded());
             bomb.TakeDamage(1);
             EXPECT_EQ(bomb.CurrentPoints(), 2);
             const PowerupMovement& drift = *o.GetComponent<PowerupMovement>();
             EXPECT_TRUE(drift.enableMovement);
             EXPECT_NEAR(drift.MoveDirection().x, 1.0f, 1e-5f) << "its forward at the new pose";
         }},
        {"an air strike given one hit and a wide blast, its strike flown",
         &strikeKey,
         [this](GameObject& o) {
             auto& strike = *o.GetComponent<FighterJetPowerup>();
             // One hit instead of the template's 2 starts the strike straight away.
             strike.ApplyConfig(1, 9.0f);
             strike.TakeDamage(1);
             // The strike hides its parts but keeps its object active until the flight is over, so
             // it is not in the pool yet.
             EXPECT_TRUE(o.ActiveSelf()) << "hidden while its jet flies";
             Frames(11);
         },
         [](GameObject& o) {
             auto& strike = *o.GetComponent<FighterJetPowerup>();
             strike.ApplyConfig(0, 0.0f);
             EXPECT_EQ(strike.CurrentPoints(), 2);
             EXPECT_EQ(strike.explosionRadius, 2.0f);
             EXPECT_TRUE(o.GetComponent<engine::BoxCollider>()->IsEnabled()) << "shown and hittable again";
             EXPECT_FALSE(strike.HasDropped());
         }},
        {"a clone gate shot up to +5, passed by the squad",
         &gatePlusKey,
         [](GameObject& o) {
             auto& gate = *o.GetComponent<ClonePowerup>();
             // Set to 4 and raised by one hit, the gate is passed at +5. Neither number may be
             // left when it shows the template's +3.
             gate.ApplyConfig(4);
             gate.TakeDamage(1);
             PassThrough(gate);
         },
         [](GameObject& o) {
             auto& gate = *o.GetComponent<ClonePowerup>();
             EXPECT_FALSE(gate.IsApplied());
             EXPECT_EQ(gate.CurrentPoints(), 3);
             EXPECT_EQ(gate.pointsLabel->text, "+3");
             // The lookup succeeds only for a child, so this shows that the released effect was
             // attached to the gate again. The next line checks that the gate points to that same
             // object.
             ASSERT_NE(Burst(o), nullptr) << "its effect came home";
             EXPECT_EQ(gate.destroyEffect.Get(), Burst(o));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& first = PlaceObject(*c.key, {0, 0, 5});
        c.spoil(first);
        // Checked before any frame runs: a used or cleaned up pickup must be hidden at once, not
        // at the end of the frame.
        ASSERT_FALSE(first.ActiveSelf()) << "hidden in the pool";
        // 0.6 s, longer than the 0.5 s and 0.3 s effects. Until its effect is back, a pickup is
        // not handed out again and the next placement would make a new one.
        Frames(6); // its effect, if it has one, is home again
        GameObject& again = PlaceObject(*c.key, {3, 0, 8}, turned);
        ASSERT_EQ(&again, &first) << "the same instance, taken from the pool";
        EXPECT_TRUE(again.ActiveSelf());
        EXPECT_EQ(again.transform().GetPosition(), (Vector3{3, 0, 8}));
        c.check(again);
        // Puts this case's pickup away, so nothing is left standing for the next case in the same
        // world.
        EventManager::TriggerLevelCleanupRequested();
        Frames(1);
    }
}

TEST_F(PickupPoolTest, ABombsBurstShowsWhereItWentOffAndComesHomeBeforeTheBombIsPlacedAgain)
{
    engine::AssetKey enemyKey = EnemyTemplate("still", {.moveSpeed = 0.0f});
    EnemyPoolManager& enemies = CreatePool();
    BombPowerup& bomb = Place<BombPowerup>(bombKey, {0, 0, 5});
    // Taken before the bomb is used, because afterwards the burst has no parent and cannot be
    // found through it.
    const engine::Ref<GameObject> burst(Burst(bomb.gameObject()));
    ASSERT_TRUE(burst);
    UseUp(bomb);
    EXPECT_EQ(burst->transform().Parent(), nullptr);
    EXPECT_TRUE(burst->ActiveSelf());
    EXPECT_EQ(burst->transform().GetPosition(), (Vector3{0, 0.5f, 5}));

    // The first bomb is in the pool but its burst is still showing, so the spawner has to make
    // another instance.
    BombPowerup& meanwhile = Place<BombPowerup>(bombKey, {0, 0, 9});
    EXPECT_NE(&meanwhile, &bomb) << "a bomb waits for its burst before it is placed again";

    // 0.6 s covers the burst's 0.5 s. It must then be hidden, under its bomb and at its template
    // offset, ready for the next use.
    Frames(6);
    ASSERT_TRUE(burst);
    EXPECT_FALSE(burst->ActiveSelf());
    EXPECT_EQ(burst->transform().Parent(), &bomb.transform());
    EXPECT_EQ(burst->transform().localPosition, BurstAt);

    // Placed again far away, it blasts there and shows its burst there.
    EnemyHealth& nearOld = *Spawn(enemies, enemyKey, {0, 0, 5})->gameObject().GetComponent<EnemyHealth>();
    // One enemy stands at the old spot and one at the new, 20 units apart with a blast radius of
    // 1. Only the one at the new spot may die, or the bomb kept its earlier position.
    EnemyHealth& nearNew = *Spawn(enemies, enemyKey, {20, 0, 5})->gameObject().GetComponent<EnemyHealth>();
    BombPowerup& again = Place<BombPowerup>(bombKey, {20, 0, 5});
    // The other bomb was never used and still stands at z = 9, so the pool has only the first one
    // to give.
    ASSERT_EQ(&again, &bomb);
    UseUp(again);
    EXPECT_FALSE(nearOld.IsDead());
    EXPECT_TRUE(nearNew.IsDead());
    EXPECT_TRUE(burst->ActiveSelf());
    EXPECT_EQ(burst->transform().GetPosition(), (Vector3{20, 0.5f, 5}));
}

TEST_F(PickupPoolTest, ABombWhoseBurstStaysIsDestroyedAndItsBurstLeftStanding)
{
    BombPowerup& bomb = Place<BombPowerup>(bombKey);
    // A lifetime of 0 means the burst is left standing for good. Without its burst the bomb could
    // not be shown complete again, so it is destroyed instead of pooled.
    bomb.destroyEffectLifetime = 0.0f;
    // Both are followed by Refs, since the bomb is expected to be gone and the burst to outlive
    // it.
    const engine::Ref<GameObject> object(&bomb.gameObject());
    const engine::Ref<GameObject> burst(Burst(bomb.gameObject()));
    UseUp(bomb);
    Frames(10);
    EXPECT_FALSE(object);
    ASSERT_TRUE(burst);
    EXPECT_TRUE(burst->ActiveSelf());
    EXPECT_EQ(spawner->PooledCount(), 0u);
}

TEST_F(PickupPoolTest, ACleanupInTheMiddleOfALanesSlideStopsItAndTheItemStaysWhereItIsPlacedNext)
{
    // With the lane at z = 10 its slots lie at 10 and 12, one obstacle in each.
    GameObject* laneObject = spawner->SpawnLane(level, {Obstacle(), Obstacle()}, {0, 0, 10}, {});
    ASSERT_NE(laneObject, nullptr);
    PowerupLane& lane = *laneObject->GetComponent<PowerupLane>();
    for (auto& entry : lane.ActivePowerups()) ASSERT_TRUE(entry);
    // A copy of the lane's Ref, so the item can still be followed after the lane is cleaned up.
    const engine::Ref<GameObject> sliding = lane.ActivePowerups()[1];
    UseUp(*lane.ActivePowerups()[0]->GetComponent<EmptyPowerup>());
    // One frame starts the slide. The check after it makes sure the cleanup really falls in the
    // middle of one.
    Frames(1);
    ASSERT_TRUE(world->System<engine::Tweens>().IsTweening(*sliding)) << "the back item slides to the front";

    EventManager::TriggerLevelCleanupRequested();
    // The slide has to stop within the cleanup event. One still running would go on moving the
    // item after it was placed somewhere else.
    EXPECT_FALSE(world->System<engine::Tweens>().IsTweening(*sliding));
    GameObject* reused = nullptr;
    // Both obstacles are in the pool and either may come out first, so at most two placements are
    // needed to get the one that was sliding.
    for (int i = 0; i < 2 && reused != sliding.Get(); ++i) reused = spawner->Spawn(emptyKey, {7, 0, 0}, {});
    ASSERT_EQ(reused, sliding.Get());
    // Half a second in which a leftover slide would pull the item away from x = 7.
    Frames(5);
    EXPECT_EQ(sliding->transform().GetPosition(), (Vector3{7, 0, 0}));
}

TEST_F(PickupPoolTest, AnAirStrikePutAwayMidFlightTakesItsJetAlong)
{
    FighterJetPowerup& strike = Place<FighterJetPowerup>(strikeKey);
    // One hit starts the strike, and the radius of 0 keeps the template's.
    strike.ApplyConfig(1, 0.0f);
    strike.TakeDamage(1);
    // At most 0.3 s of the 1 s flight, so the jet is in the air when the cleanup comes.
    Frames(2);
    const engine::Ref<GameObject> jet(strike.Jet());
    ASSERT_TRUE(jet);
    EventManager::TriggerLevelCleanupRequested(); // home from the pause: the level did not end
    Frames(1);
    EXPECT_FALSE(jet) << "no jet left frozen in the sky";
    EXPECT_FALSE(strike.IsStriking());
    // The strike itself is pooled although its flight was cut short: the next placement returns
    // the same instance.
    EXPECT_EQ(&Place<FighterJetPowerup>(strikeKey), &strike);
    EXPECT_FALSE(strike.HasDropped());
}

TEST_F(PickupPoolTest, AReusableClonePassedOnceLeavesItsEffectBehindAndIsNotPooled)
{
    ClonePowerup& gate = Place<ClonePowerup>(gatePlusKey);
    // A reusable gate stays in place after a pass, but its effect is gone with the first one.
    // Compare the gate that is destroyed on use, whose effect comes back to it in the pool.
    gate.destroyOnUse = false;
    const engine::Ref<GameObject> object(&gate.gameObject());
    PassThrough(gate);
    EXPECT_EQ(gate.destroyEffect.Get(), nullptr) << "released for good";
    // The gate is still standing, so the cleanup decides about it. Having lost its effect, it is
    // destroyed, and the pool stays empty.
    EventManager::TriggerLevelCleanupRequested();
    Frames(1);
    EXPECT_FALSE(object) << "without its effect it could not play like a new gate";
    EXPECT_EQ(spawner->PooledCount(), 0u);
}

TEST_F(PickupPoolTest, TheSpawnersEndTakesEveryPooledPickupAndShowingBurstWithIt)
{
    BombPowerup& bomb = Place<BombPowerup>(bombKey);
    const engine::Ref<GameObject> usedBomb(&bomb.gameObject());
    const engine::Ref<GameObject> burst(Burst(bomb.gameObject()));
    // The bomb goes to the pool while its burst is still out. No frame runs before the spawner is
    // destroyed, so the burst is showing at that moment and belongs to no parent.
    UseUp(bomb);
    const engine::Ref<GameObject> gate(spawner->Spawn(gateKey, {}, {}));
    EventManager::TriggerLevelCleanupRequested();
    // The used bomb and the gate that was cleaned up. The bomb counts although its burst is not
    // home yet.
    ASSERT_EQ(spawner->PooledCount(), 2u);
    ASSERT_TRUE(burst && burst->ActiveSelf());
    // Placed after the cleanup, so it is out in the world and not in the pool when the spawner
    // goes.
    const engine::Ref<GameObject> standing(spawner->Spawn(emptyKey, {}, {}));
    standing->GetComponent<EmptyPowerup>()->ApplyConfig(1);

    // The released burst is no longer a child of its bomb, so destroying the bomb would not take
    // it along. It has to be removed as well.
    world->Destroy(spawner->gameObject());
    Frames(1);
    EXPECT_FALSE(usedBomb);
    EXPECT_FALSE(gate);
    EXPECT_FALSE(burst);

    // One still standing when its spawner went is destroyed after its use, as without a pool.
    EXPECT_TRUE(standing);
    // Set to one point above, it is used up by this hit. With no spawner to return to, it has to
    // destroy itself.
    standing->GetComponent<EmptyPowerup>()->TakeDamage(1);
    Frames(1);
    EXPECT_FALSE(standing);
}

} // namespace
} // namespace game
