/*
 * Follows effects around their pool: a request reuses an idle effect or creates one from its
 * template, the effect plays for its lifetime, and then it goes back to idle. The pool's counts
 * tell where each effect is, and the outstanding asset handles show that every created object is
 * accounted for until it is destroyed. By default a creation arrives on a later Step; tests that
 * call SetCompleteInsideCall get it within PlayVfx. Further tests cover trimming, effects hung
 * under a gun, and what happens when the gun or the pool goes away first.
 */
#include "game/combat/ProjectileVfxPoolManager.h"

#include <gtest/gtest.h>

#include "WeaponTestFixture.h"
#include "game/combat/CombatEffects.h"
#include "game/combat/ProjectileVfx.h"

namespace game::weapontest {
namespace {

class ProjectileVfxPoolManagerTest : public WeaponFixture {
protected:
    // The effect objects shown now under `parent`.
    static int Shown(const engine::GameObject& parent)
    {
        int n = 0;
        for (engine::Transform* child : parent.transform().Children())
            if (child->gameObject().ActiveSelf()) ++n;
        return n;
    }

    // Plays `count` effects of `key` and lets them all finish and come back.
    void PlayAndReturn(ProjectileVfxPoolManager& pool, const engine::AssetKey& key, int count)
    {
        // All requests are made before any effect can finish, so none is served by an earlier one:
        // a count of 8 on an empty pool leaves 8 idle. The three frames give 0.3 s, past the 0.2 s
        // lifetime. Callers switch on completion inside the call first.
        for (int i = 0; i < count; ++i) pool.PlayVfx(key, {}, {}, 0.2f, nullptr);
        Step(3, 0.1);
    }
};

TEST_F(ProjectileVfxPoolManagerTest, FirstEffectShowsLateThenReturnedOnesAreReusedAtOnce)
{
    ProjectileVfxPoolManager& pool = MakeEffects();
    CombatEffects::Play(muzzleKey, {1, 2, 3}, {}, 0.35f, nullptr);
    EXPECT_EQ(pool.PlayingCount(), 0u) << "made from its template on a later frame";
    EXPECT_EQ(pool.PendingCreations(), 1u);
    Step();
    ASSERT_EQ(pool.PlayingCount(), 1u);
    // An effect played without a parent hangs under the pool's own object.
    engine::GameObject& first = pool.transform().GetChild(0)->gameObject();
    EXPECT_EQ(first.transform().GetPosition(), engine::Vector3(1, 2, 3));

    // The first 0.2 s is inside the 0.35 s lifetime; the second brings it to 0.4 s and ends it.
    Step(1, 0.2);
    EXPECT_EQ(pool.PlayingCount(), 1u) << "still inside its lifetime";
    Step(1, 0.2);
    EXPECT_EQ(pool.PlayingCount(), 0u);
    EXPECT_FALSE(first.ActiveSelf());
    EXPECT_EQ(pool.IdleCount(muzzleKey), 1u);

    CombatEffects::Play(muzzleKey, {4, 5, 6}, {}, 0.35f, nullptr);
    EXPECT_TRUE(first.ActiveSelf()) << "the returned effect shows in the same frame";
    EXPECT_EQ(first.transform().GetPosition(), engine::Vector3(4, 5, 6));
    // Still one tracked effect, so the second play created nothing.
    EXPECT_EQ(pool.TrackedCount(), 1u);
}

TEST_F(ProjectileVfxPoolManagerTest, EightMissesInOneFrameMakeEightEffectsThatAllComeBack)
{
    ProjectileVfxPoolManager& pool = MakeEffects();
    for (int i = 0; i < 8; ++i) pool.PlayVfx(muzzleKey, {static_cast<float>(i), 0, 0}, {}, 0.35f, nullptr);
    // No effect is idle yet and none arrives within the frame, so each request starts its own
    // creation.
    EXPECT_EQ(pool.PendingCreations(), 8u);
    Step();
    EXPECT_EQ(pool.PlayingCount(), 8u);
    Step(4, 0.1);
    EXPECT_EQ(pool.PlayingCount(), 0u);
    EXPECT_EQ(pool.IdleCount(muzzleKey), 8u);
    // An idle effect keeps its creation handle; returning to the pool releases nothing.
    EXPECT_EQ(assets().OutstandingHandles(muzzleKey), 8u);
}

TEST_F(ProjectileVfxPoolManagerTest, MainMenuKeepsThreeIdlePerKeyAndDestroysTheRestTwoAFrame)
{
    assets().SetCompleteInsideCall(true);
    ProjectileVfxPoolManager& pool = MakeEffects();
    // A lifetime of 0 never runs out, so this effect stays out for the whole test and accounts for
    // the leading 1 in the handle counts below.
    pool.PlayVfx(muzzleKey, {}, {}, 0, nullptr); // playing: left alone
    PlayAndReturn(pool, muzzleKey, 8);
    PlayAndReturn(pool, impactKey, 2);
    ASSERT_EQ(pool.IdleCount(muzzleKey), 8u);

    EventManager::TriggerMainMenuSceneShown();
    // The idle count drops at once, while the five surplus effects are staged and destroyed over
    // the following frames.
    EXPECT_EQ(pool.IdleCount(muzzleKey), 3u);
    EXPECT_EQ(pool.IdleCount(impactKey), 2u);
    // Five to go, over three frames: the first inside the notice, then two a frame.
    const std::size_t handles[] = {1 + 3 + 4, 1 + 3 + 2, 1 + 3};
    for (std::size_t left : handles) {
        // Read before the Step, so the first round sees the state the notice itself left behind.
        EXPECT_EQ(assets().OutstandingHandles(muzzleKey), left);
        Step();
    }
    EXPECT_EQ(assets().OutstandingHandles(muzzleKey), 1u + 3u);
    EXPECT_EQ(pool.StagedCount(), 0u);
    EXPECT_EQ(pool.PlayingCount(), 1u);
    // Four muzzle effects, one playing and three idle, and the two impact effects that were under
    // the limit.
    EXPECT_EQ(pool.TrackedCount(), 4u + 2u);
}

TEST_F(ProjectileVfxPoolManagerTest, TrimOnRequest)
{
    struct Case {
        const char* name;
        int32_t retain;
        std::size_t left;
    };
    const Case cases[] = {{"negative uses retainPerKey", -1, 3}, {"zero", 0, 0}, {"more than there are", 9, 5}};
    assets().SetCompleteInsideCall(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectileVfxPoolManager& pool = MakeEffects();
        PlayAndReturn(pool, impactKey, 5);
        pool.RequestTrimVfxPool(c.retain);
        // Five surplus effects need at most three frames, so four is enough for every case.
        Step(4);
        EXPECT_EQ(pool.IdleCount(impactKey), c.left);
        EXPECT_EQ(assets().OutstandingHandles(impactKey), c.left);
        // Only one pool may exist at a time, and a second one destroys itself. The Step lets this
        // one go before the next case makes its own.
        world->Destroy(pool.gameObject());
        Step();
    }
}

TEST_F(ProjectileVfxPoolManagerTest, EffectOnAGunPutAwayComesBackAtOnceAndStaysOff)
{
    assets().SetCompleteInsideCall(true);
    ProjectileVfxPoolManager& pool = MakeEffects();
    engine::GameObject& gun = MakeFirePoint({0, 2, 0});
    pool.PlayVfx(muzzleKey, {0, 2, 0}, {}, 5, &gun);
    ASSERT_EQ(Shown(gun), 1);
    gun.transform().SetPosition({3, 2, 0});
    // The position passed to PlayVfx is a world position. It equals the gun's, so the offset is
    // zero; taken as a local offset it would put the effect at y = 4.
    EXPECT_EQ(gun.transform().GetChild(0)->GetPosition(), engine::Vector3(3, 2, 0)) << "it follows the gun";

    gun.SetActive(false);
    // No Step lies between: the effect leaves the gun inside the SetActive call.
    EXPECT_EQ(gun.transform().ChildCount(), 0u);
    EXPECT_EQ(pool.IdleCount(muzzleKey), 1u);
    gun.SetActive(true);
    EXPECT_EQ(Shown(gun), 0) << "not seen on the gun when it is taken out again";
    EXPECT_EQ(pool.PlayingCount(), 0u);
}

TEST_F(ProjectileVfxPoolManagerTest, InactiveParentShowsNothing)
{
    assets().SetCompleteInsideCall(true);
    ProjectileVfxPoolManager& pool = MakeEffects();
    engine::GameObject& gun = MakeFirePoint();
    gun.SetActive(false);
    pool.PlayVfx(muzzleKey, {}, {}, 1, &gun); // a miss: made, then straight to the pool
    pool.PlayVfx(muzzleKey, {}, {}, 1, &gun); // a hit: the same
    EXPECT_EQ(pool.PlayingCount(), 0u);
    // One idle effect after two requests shows that the second took the first one's object and
    // gave it back too.
    EXPECT_EQ(pool.IdleCount(muzzleKey), 1u);
    EXPECT_EQ(gun.transform().ChildCount(), 0u);
}

TEST_F(ProjectileVfxPoolManagerTest, ParentGoneBeforeTheEffectArrivesMeansNoParent)
{
    ProjectileVfxPoolManager& pool = MakeEffects();
    engine::GameObject& gun = MakeFirePoint({0, 1, 0});
    pool.PlayVfx(muzzleKey, {0, 1, 0}, {}, 0.3f, &gun);
    // The creation is still pending, so the effect arrives after its parent was marked for
    // destruction. It must then play under the pool rather than be lost with the gun.
    world->Destroy(gun);
    Step();
    EXPECT_EQ(pool.PlayingCount(), 1u);
    EXPECT_EQ(pool.transform().ChildCount(), 1u);
}

TEST_F(ProjectileVfxPoolManagerTest, ZeroLifetimeShowsUntilTakenAway)
{
    assets().SetCompleteInsideCall(true);
    ProjectileVfxPoolManager& pool = MakeEffects();
    pool.PlayVfx(impactKey, {}, {}, 0, nullptr);
    // Five seconds, to show that no timer is running for it.
    Step(20, 0.25);
    EXPECT_EQ(pool.PlayingCount(), 1u);
    EXPECT_EQ(pool.IdleCount(impactKey), 0u);
}

TEST_F(ProjectileVfxPoolManagerTest, BadRequestsShowNothingAndSayWhy)
{
    const engine::AssetKey bare = Key("bare-effect");
    // The template loads, but its root has no ProjectileVfx, so the failure comes after creation
    // and not from the load.
    Register(bare, [](engine::GameObject&) {});
    assets().SetCompleteInsideCall(true);
    ProjectileVfxPoolManager& pool = MakeEffects();

    pool.PlayVfx(engine::AssetKey(), {}, {}, 1, nullptr);
    EXPECT_EQ(pool.PendingCreations(), 0u);
    EXPECT_TRUE(logLines.empty()) << "an empty key is silently nothing";

    pool.PlayVfx(Key("unknown"), {}, {}, 1, nullptr);
    EXPECT_EQ(CountLogged("Failed to instantiate VFX for key " + Key("unknown").key + ": ", engine::LogLevel::Error), 1);

    // A template without the timer is destroyed; each later miss says so again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        pool.PlayVfx(bare, {}, {}, 1, nullptr);
        Step(2);
        // The log is never cleared, so the total has to grow by one with each attempt.
        EXPECT_EQ(CountLogged("is missing ProjectileVfx.", engine::LogLevel::Error), attempt);
    }
    EXPECT_EQ(pool.TrackedCount(), 0u);
    // Failed requests must not keep a handle either, including those whose object was made and
    // then destroyed.
    EXPECT_EQ(assets().OutstandingHandles(), 0u);
    EXPECT_EQ(pool.PlayingCount(), 0u);
}

// An effect destroyed with the gun it hangs under must not leave its creation handle behind.
TEST_F(ProjectileVfxPoolManagerTest, EffectDestroyedWithItsGunGivesItsHandleBack)
{
    assets().SetCompleteInsideCall(true);
    ProjectileVfxPoolManager& pool = MakeEffects();
    // One effect has a running timer and the other has none, so giving the handle back cannot
    // depend on the timer ending.
    for (float lifetime : {5.0f, 0.0f}) {
        SCOPED_TRACE(lifetime);
        engine::GameObject& gun = MakeFirePoint();
        pool.PlayVfx(muzzleKey, {}, {}, lifetime, &gun);
        world->Destroy(gun);
        Step();
        EXPECT_EQ(pool.TrackedCount(), 0u);
        EXPECT_EQ(assets().OutstandingHandles(muzzleKey), 0u);
    }
}

// Covers the states an effect can be in when its pool goes: playing under another object, playing
// under the pool, and not yet created.
TEST_F(ProjectileVfxPoolManagerTest, DestroyedPoolTakesEveryEffectWithIt)
{
    assets().SetCompleteInsideCall(true);
    ProjectileVfxPoolManager& pool = MakeEffects();
    engine::GameObject& gun = MakeFirePoint();
    pool.PlayVfx(muzzleKey, {}, {}, 5, &gun);
    PlayAndReturn(pool, impactKey, 2);
    assets().SetCompleteInsideCall(false);
    // Two effects are idle, so this request and the next reuse them. The third finds none left and
    // starts a creation.
    pool.PlayVfx(impactKey, {}, {}, 1, nullptr);
    pool.PlayVfx(impactKey, {}, {}, 1, nullptr);
    pool.PlayVfx(impactKey, {}, {}, 1, nullptr); // still on its way
    world->Destroy(pool.gameObject());
    Step(2);
    // The gun itself survives, so its effect has to be removed by the pool and not by the loss of
    // its parent.
    EXPECT_EQ(gun.transform().ChildCount(), 0u);
    EXPECT_EQ(assets().OutstandingHandles(), 0u);
    EXPECT_FALSE(CombatEffects::IsAvailable());
}

TEST_F(ProjectileVfxPoolManagerTest, SecondPoolDestroysItselfAndTheFirstStays)
{
    ProjectileVfxPoolManager& first = MakeEffects();
    ProjectileVfxPoolManager& second = MakeEffects();
    // A Ref turns false once its object is destroyed, which the plain reference `second` could not
    // show.
    engine::Ref<engine::GameObject> secondObject = &second.gameObject();
    Step();
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(ProjectileVfxPoolManager::Instance(), &first);
}

} // namespace
} // namespace game::weapontest
