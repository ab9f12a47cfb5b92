/*
 * Checks how the projectile pool loads the template of a bullet kind, fills its idle queue a few
 * per frame, hands projectiles out and lets go of kinds no longer needed. A kind is identified by
 * the address of its ProjectileConfig, not by its template. The tests ask for preloads directly or
 * through level, weapon and bullet events, then Step the World for the work that is spread over
 * frames. How fast a load completes must be set before the request that starts it.
 * OutstandingHandles() shows whether loads are shared and released as they should be.
 */
#include "game/combat/ProjectilePoolManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "WeaponTestFixture.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/core/LevelProgressionManager.h"

namespace game::weapontest {
namespace {

class ProjectilePoolManagerTest : public WeaponFixture {
protected:
    int ChildCount(const ProjectilePoolManager& pool) const
    {
        // Idle and handed-out projectiles both hang under the pool's object, so this counts the
        // two together. Destroyed ones drop out after the next Step.
        return static_cast<int>(pool.transform().ChildCount());
    }
};

// The idle count right after the request, then after each of four frames.
TEST_F(ProjectilePoolManagerTest, PreloadCreatesAFewPerFrameOnceTheTemplateIsLoaded)
{
    struct Case {
        const char* name;
        bool completesInsideCall;
        std::vector<int> idle;
    };
    // Sixteen are wanted at four per frame. When the load completes inside the call, the first
    // four are there at once, and the fifth reading stays at 16 because the preload is finished. A
    // frame of loading shifts the same row by one, starting from 0.
    const Case cases[] = {
        {"load completes inside the call", true, {4, 8, 12, 16, 16}},
        {"load completes a frame later", false, {0, 4, 8, 12, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases need a pool of their own: a kind loaded by the case before would already be
        // ready, and a second pool beside the first destroys itself.
        DestroyEverything();
        assets().SetCompleteInsideCall(c.completesInsideCall);
        ProjectilePoolManager& pool = MakePool();
        pool.RequestConfigPreload(&bullet);
        std::vector<int> idle{pool.IdleCount(&bullet)};
        for (int f = 0; f < 4; ++f) {
            Step();
            idle.push_back(pool.IdleCount(&bullet));
        }
        EXPECT_EQ(idle, c.idle);
        EXPECT_EQ(assets().OutstandingHandles(bulletKey), 1u) << "one load for the kind";
        for (engine::Transform* child : pool.transform().Children()) EXPECT_FALSE(child->gameObject().ActiveSelf());
    }
}

TEST_F(ProjectilePoolManagerTest, MissWhileLoadingLosesTheShotAndStartsNoSecondLoad)
{
    ProjectilePoolManager& pool = MakePool();
    EXPECT_EQ(pool.GetProjectile(&bullet, {}, {}), nullptr);
    EXPECT_EQ(pool.GetProjectile(&bullet, {}, {}), nullptr);
    // Each miss is reported, but the first one starts the load and the second finds it under way,
    // hence two warnings and a single handle.
    EXPECT_EQ(CountLogged("ProjectileConfig " + bulletKey.key + " requested before preload completed.", engine::LogLevel::Warning), 2);
    EXPECT_EQ(assets().OutstandingHandles(bulletKey), 1u);

    Step(); // the load completes; the preload makes its first 4
    EXPECT_TRUE(pool.IsReady(&bullet));
    EXPECT_NE(pool.GetProjectile(&bullet, {}, {}), nullptr);
    EXPECT_EQ(assets().OutstandingHandles(bulletKey), 1u);
}

TEST_F(ProjectilePoolManagerTest, EmptyQueueOfAReadyKindGrowsAtOnce)
{
    assets().SetCompleteInsideCall(true);
    ProjectilePoolManager& pool = MakeReadyPool(bullet, 16);
    Step();
    for (int i = 0; i < 16; ++i) pool.GetProjectile(&bullet, {}, {})->Initialize(&bullet, {0, 0, 1});
    EXPECT_EQ(pool.IdleCount(&bullet), 0);
    // The sixteen launches have emptied the queue, so this projectile is made on the spot. Growing
    // is possible because the template is loaded; the same request for a kind still loading
    // returns null.
    Projectile* seventeenth = pool.GetProjectile(&bullet, {1, 2, 3}, {});
    ASSERT_NE(seventeenth, nullptr);
    EXPECT_EQ(seventeenth->transform().GetPosition(), engine::Vector3(1, 2, 3));
    EXPECT_FALSE(seventeenth->gameObject().ActiveSelf()); // handed out inactive until launched
    // A projectile counts as active from the moment it is handed out: sixteen launched and one not
    // launched yet.
    EXPECT_EQ(pool.ActiveCount(&bullet), 17);
    EXPECT_EQ(ChildCount(pool), 17);
}

TEST_F(ProjectilePoolManagerTest, NullConfigIsRefused)
{
    ProjectilePoolManager& pool = MakePool();
    EXPECT_EQ(pool.GetProjectile(nullptr, {}, {}), nullptr);
    EXPECT_TRUE(Logged("GetProjectile called with null config.", engine::LogLevel::Warning));
}

TEST_F(ProjectilePoolManagerTest, ProjectileOfAKindWithoutQueueIsDestroyedOnReturn)
{
    assets().SetCompleteInsideCall(true);
    ProjectilePoolManager& pool = MakeReadyPool(bullet, 1);
    Projectile* p = pool.GetProjectile(&bullet, {}, {});
    ASSERT_NE(p, nullptr);
    // Initialize decides which kind the projectile goes back to. Launched as heavyBullet it no
    // longer belongs to the bullet queue it came from.
    p->Initialize(&heavyBullet, {0, 0, 1}); // a kind this pool never filled
    const engine::Ref<Projectile> ref(p);
    p->ReturnToPool();
    EXPECT_TRUE(Logged("No pool found for ProjectileConfig " + heavyBulletKey.key + ". Destroying projectile.",
                       engine::LogLevel::Warning));
    // The destruction takes effect during the step, and only then does the Ref turn empty.
    Step();
    EXPECT_FALSE(ref);
}

TEST_F(ProjectilePoolManagerTest, TemplateWithoutProjectileComponentIsRejected)
{
    assets().SetCompleteInsideCall(true);
    const engine::AssetKey key = Key("rock");
    Register(key, [](engine::GameObject&) {});
    ProjectileConfig rock;
    rock.projectileReference = key;
    ProjectilePoolManager& pool = MakePool(2);
    pool.RequestConfigPreload(&rock);
    // The pool wants two of the kind, and both attempts make a copy, find no Projectile on it and
    // report that.
    EXPECT_EQ(CountLogged("Projectile prefab " + key.key + " is missing the Projectile component.", engine::LogLevel::Error), 2);
    // Ready means that the template is loaded, not that a projectile can be had: the next request
    // still returns null and must not raise the active count.
    EXPECT_TRUE(pool.IsReady(&rock));
    EXPECT_EQ(pool.GetProjectile(&rock, {}, {}), nullptr);
    EXPECT_EQ(pool.ActiveCount(&rock), 0);
    // The rejected copies are gone after this step and must not be left hanging under the pool.
    Step();
    EXPECT_EQ(ChildCount(pool), 0);
}

TEST_F(ProjectilePoolManagerTest, KindWithoutTemplateReferenceWarns)
{
    ProjectileConfig blank;
    ProjectilePoolManager& pool = MakePool();
    pool.RequestConfigPreload(&blank);
    EXPECT_TRUE(Logged("has no projectile template reference", engine::LogLevel::Warning));
    EXPECT_FALSE(pool.IsReady(&blank));
    // With no reference to load from, the request ends before a load is started, so there is
    // nothing to release.
    EXPECT_EQ(assets().OutstandingHandles(), 0u);
}

// A failed template load is settled by one routine only, however many wait for it: one error and
// one release per load, and the next miss tries a fresh load. Completed inside the call, each of
// the three requests below makes and fails a load of its own; completed later, they share one.
TEST_F(ProjectilePoolManagerTest, FailedLoadIsReleasedOnceWhateverWaitsForIt)
{
    struct Case {
        const char* name;
        bool completesInsideCall;
        int loads;
    };
    ProjectileConfig missing;
    missing.projectileReference = Key("never-registered");
    // Counts over the whole captured log, which is why the log is cleared at the start of a case.
    const auto failures = [&] {
        return CountLogged("Failed to load projectile prefab for " + missing.projectileReference.key + ":",
                           engine::LogLevel::Error);
    };
    for (const Case& c : {Case{"load completes inside the call", true, 3}, Case{"load completes a frame later", false, 1}}) {
        SCOPED_TRACE(c.name);
        DestroyEverything();
        logLines.clear();
        assets().SetCompleteInsideCall(c.completesInsideCall);
        ProjectilePoolManager& pool = MakePool();

        pool.RequestLevelPreload(std::vector<ProjectileConfig*>{&missing}); // waiter 1, soon stopped
        pool.RequestLevelPreload(std::vector<ProjectileConfig*>{&missing}); // waiter 2
        EXPECT_EQ(pool.GetProjectile(&missing, {}, {}), nullptr);           // waiter 3 (single-kind)
        Step();

        EXPECT_EQ(failures(), c.loads);
        // A second release of the same handle would be logged with these words, so this catches
        // two waiters both settling one load.
        EXPECT_FALSE(Logged("already released", engine::LogLevel::Warning));
        EXPECT_FALSE(pool.HasLoadHandle(&missing));
        EXPECT_EQ(assets().OutstandingHandles(), 0u);
        EXPECT_FALSE(pool.IsLevelPreloadRunning());

        // Retried at the next miss, which is reported again, as is its failure.
        EXPECT_EQ(pool.GetProjectile(&missing, {}, {}), nullptr);
        Step();
        // The retry adds one failure in either mode: 3 becomes 4 when loads complete inside the
        // call, 1 becomes 2 when they were shared.
        EXPECT_EQ(failures(), c.loads + 1);
        // Only the two GetProjectile calls are misses; the level preloads fail without this
        // warning.
        EXPECT_EQ(CountLogged("requested before preload completed.", engine::LogLevel::Warning), 2);
        EXPECT_EQ(assets().OutstandingHandles(), 0u);
    }
}

TEST_F(ProjectilePoolManagerTest, LevelStartWhilePreloadRunsRestartsWithTheNewSet)
{
    // The delay set for this key holds even though loads otherwise complete inside the call. The
    // bullet is therefore still loading when the second request comes, while heavyBullet is ready
    // at once.
    assets().SetLoadDelayFrames(bulletKey, 5);
    assets().SetCompleteInsideCall(true);
    ProjectilePoolManager& pool = MakePool();
    pool.RequestLevelPreload(std::vector<ProjectileConfig*>{&bullet});
    EXPECT_TRUE(pool.IsLevelPreloadRunning());

    pool.RequestLevelPreload(std::vector<ProjectileConfig*>{&heavyBullet});
    // The new level's set replaces the old one; the two are not merged.
    EXPECT_EQ(pool.RequiredConfigs(), std::vector<ProjectileConfig*>{&heavyBullet});
    EXPECT_TRUE(pool.IsReady(&heavyBullet));
    EXPECT_FALSE(pool.IsReady(&bullet));
    // The stopped preload leaves its load recorded; the next preload of the kind takes it.
    EXPECT_TRUE(pool.HasLoadHandle(&bullet));
    // Six frames go past the five of the delay. The load is complete by now, but the preload that
    // waited for it was stopped, so the kind is not ready yet.
    Step(6);
    EXPECT_FALSE(pool.IsReady(&bullet));
    pool.RequestConfigPreload(&bullet);
    EXPECT_TRUE(pool.IsReady(&bullet));
    // Ready within the call and still one handle: the finished load was taken over, not started
    // again.
    EXPECT_EQ(assets().OutstandingHandles(bulletKey), 1u);
}

TEST_F(ProjectilePoolManagerTest, EmptyLevelSetFallsBackToPreloadConfigs)
{
    assets().SetCompleteInsideCall(true);
    ProjectilePoolManager& pool = MakePool(1);
    // The null entry is skipped and does not appear among the required configs.
    pool.preloadConfigs = {&heavyBullet, nullptr};
    EventManager::TriggerLevelStarted(); // no weapon manager, no level: nothing names a bullet
    EXPECT_EQ(pool.RequiredConfigs(), std::vector<ProjectileConfig*>{&heavyBullet});
    EXPECT_TRUE(pool.IsReady(&heavyBullet));

    // A set that holds nothing but nulls counts as empty, so it falls back to preloadConfigs as
    // well.
    pool.RequestLevelPreload(std::vector<ProjectileConfig*>{nullptr});
    EXPECT_EQ(pool.RequiredConfigs(), std::vector<ProjectileConfig*>{&heavyBullet});
}

TEST_F(ProjectilePoolManagerTest, LevelStartPreloadsEveryBulletTheLevelCanFire)
{
    assets().SetCompleteInsideCall(true);
    ProjectileConfig eventBullet, laneBullet, laneWeaponBullet;
    // The three kinds share one template and differ only in their address, so they must be listed
    // and filled separately.
    for (ProjectileConfig* c : {&eventBullet, &laneBullet, &laneWeaponBullet}) c->projectileReference = bulletKey;
    WeaponConfig laneWeapon = pistol;
    laneWeapon.projectileConfig = &laneWeaponBullet;

    LevelConfig level;
    LevelConfig::LevelEvent weaponEvent;
    weaponEvent.weaponConfig = &rifle;
    LevelConfig::LevelEvent bulletEvent;
    bulletEvent.eventType = LevelEventType::BulletPowerup;
    bulletEvent.bulletProjectileConfig = &eventBullet;
    LevelConfig::LevelEvent lane;
    lane.eventType = LevelEventType::PowerupLane;
    LanePowerupEntry laneWeaponEntry;
    laneWeaponEntry.weaponConfig = &laneWeapon;
    LanePowerupEntry laneBulletEntry;
    laneBulletEntry.bulletProjectileConfig = &laneBullet;
    lane.lanePowerups = {laneWeaponEntry, laneBulletEntry};
    level.events = {weaponEvent, bulletEvent, lane};

    // The level list is filled in inside the callback, so that it is in place before the manager
    // starts.
    world->CreateObject("Progression", nullptr, [&](engine::GameObject& o) {
        o.AddComponent<LevelProgressionManager>().levelConfigs = {&level};
    });
    world->CreateObject("Weapons").AddComponent<SquadWeaponManager>().startingWeapon = &pistol;
    ProjectilePoolManager& pool = MakePool(1);
    pool.preloadConfigs = {&heavyBullet};
    Step(); // the weapon manager sets its starting weapon

    EventManager::TriggerLevelStarted();

    // The starting weapon's bullet comes first, then those of the events in level order, with the
    // lane's two entries last. heavyBullet is named twice, by the rifle and by preloadConfigs, but
    // is listed once.
    const std::vector<ProjectileConfig*> expected{&bullet, &heavyBullet, &eventBullet, &laneWeaponBullet, &laneBullet};
    EXPECT_EQ(pool.RequiredConfigs(), expected);
    for (ProjectileConfig* kind : expected) EXPECT_TRUE(pool.IsReady(kind));
}

TEST_F(ProjectilePoolManagerTest, WeaponAndBulletChangesPreloadTheNewBullet)
{
    assets().SetCompleteInsideCall(true);
    ProjectilePoolManager& pool = MakePool(1);
    EventManager::TriggerWeaponChanged(&rifle);
    EXPECT_TRUE(pool.IsReady(&heavyBullet));
    EventManager::TriggerProjectileOverrideRequested(&bullet);
    EXPECT_TRUE(pool.IsReady(&bullet));

    ProjectileConfig other;
    // Same template as heavyBullet, which is ready by now, but a different config. Its own
    // readiness is still false, so it can show whether the inactive pool starts something.
    other.projectileReference = heavyBulletKey;
    pool.gameObject().SetActive(false);
    EventManager::TriggerProjectileOverrideRequested(&other);
    pool.RequestConfigPreload(&other);
    EXPECT_FALSE(pool.IsReady(&other)); // an inactive pool starts nothing
}

TEST_F(ProjectilePoolManagerTest, ReleaseUnusedCachedConfigsKeepsRequiredAndFlyingKinds)
{
    assets().SetCompleteInsideCall(true);
    ProjectileConfig spare;
    spare.projectileReference = Key("spare");
    RegisterBullet(spare.projectileReference);
    ProjectilePoolManager& pool = MakePool(2);
    // Three kinds of two make six, which fits in a budget of eight, so the queues are filled
    // before the release without a Step.
    pool.preloadCreateBudgetPerFrame = 8;
    pool.RequestLevelPreload(std::vector<ProjectileConfig*>{&bullet});
    pool.RequestConfigPreload(&heavyBullet);
    pool.RequestConfigPreload(&spare);
    pool.GetProjectile(&heavyBullet, {}, {})->Initialize(&heavyBullet, {0, 0, 1});

    // The result counts kinds, not projectiles: only the spare is neither required by the level
    // nor in flight.
    EXPECT_EQ(pool.ReleaseUnusedCachedConfigs(), 1);

    EXPECT_TRUE(pool.IsReady(&bullet));      // required by the level
    EXPECT_TRUE(pool.IsReady(&heavyBullet)); // one in flight
    EXPECT_FALSE(pool.IsReady(&spare));
    EXPECT_EQ(assets().OutstandingHandles(spare.projectileReference), 0u);
    Step();
    EXPECT_EQ(ChildCount(pool), 4); // two of each kept kind
}

TEST_F(ProjectilePoolManagerTest, AKindReleasedWhileItsPreloadIsCreatingStopsThePreloadQuietly)
{
    assets().SetCompleteInsideCall(true);
    ProjectilePoolManager& pool = MakePool();
    pool.RequestConfigPreload(&bullet); // 4 of 16 now, the rest over the next frames
    ASSERT_EQ(pool.IdleCount(&bullet), 4);
    // No level set names the bullet and none is in flight, so it is released although its preload
    // still has twelve to make.
    EXPECT_EQ(pool.ReleaseUnusedCachedConfigs(), 1);
    // The missing twelve would have taken three more frames, so four steps are enough to show that
    // the preload really stopped.
    Step(4);
    EXPECT_FALSE(Logged("No prefab cached", engine::LogLevel::Error));
    EXPECT_FALSE(pool.IsReady(&bullet));
    EXPECT_EQ(pool.IdleCount(&bullet), 0);
    EXPECT_EQ(ChildCount(pool), 0);
    EXPECT_EQ(assets().OutstandingHandles(), 0u);

    // The stopped preload no longer counts as under way: the kind can be preloaded again.
    pool.RequestConfigPreload(&bullet);
    EXPECT_TRUE(pool.IsReady(&bullet));
    EXPECT_EQ(pool.IdleCount(&bullet), 4);
}

TEST_F(ProjectilePoolManagerTest, DestroyingThePoolReleasesEveryLoad)
{
    // After two of the ten frames this load is still pending. The pool thus holds one finished and
    // one unfinished load when it is destroyed, and both must be released.
    assets().SetLoadDelayFrames(heavyBulletKey, 10);
    ProjectilePoolManager& pool = MakePool();
    pool.RequestConfigPreload(&bullet);
    pool.RequestConfigPreload(&heavyBullet);
    Step(2);
    EXPECT_TRUE(pool.IsReady(&bullet));
    EXPECT_EQ(assets().OutstandingHandles(), 2u);
    Projectile* flying = pool.GetProjectile(&bullet, {}, {});
    flying->Initialize(&bullet, {0, 0, 1});
    const engine::Ref<Projectile> ref(flying);

    world->Destroy(pool.gameObject());
    Step();

    EXPECT_EQ(assets().OutstandingHandles(), 0u);
    EXPECT_EQ(ProjectilePoolManager::Instance(), nullptr);
    EXPECT_FALSE(ref); // in flight, it went with the pool's object
}

TEST_F(ProjectilePoolManagerTest, SecondPoolDestroysItself)
{
    ProjectilePoolManager& first = MakePool();
    engine::GameObject& second = world->CreateObject("Second");
    second.AddComponent<ProjectilePoolManager>();
    // The second pool takes its whole object with it, so the Ref watches the object and not the
    // component. The first pool must remain the instance.
    const engine::Ref<engine::GameObject> ref(&second);
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(ProjectilePoolManager::Instance(), &first);
}

} // namespace
} // namespace game::weapontest
