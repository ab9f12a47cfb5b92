/*
 * Checks the pool that creates, hands out, takes back and destroys enemies across levels. An enemy
 * goes from pending creation to active, then to inactive when released; leaving a level stages the
 * active ones and the surplus of the inactive ones, and a few staged ones are destroyed each
 * frame. Tests trigger the level events themselves, step frames and compare the pool's counts with
 * the living objects, the asset handles and the hub's spawn and death counters. Creations finish
 * inside the call unless a test delays them, so GetEnemy normally returns the enemy at once.
 * Frames last 0.25 s.
 */
#include "game/combat/EnemyPoolManager.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "EnemyTestFixture.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::Ref;
using engine::Vector3;
using Objects = std::vector<Ref<engine::GameObject>>;

class EnemyPoolManagerTest : public testkit::EnemyFixture {
protected:
    // `count` enemies of `key` handed out at once, one metre apart along x.
    Objects SpawnMany(EnemyPoolManager& pool, const engine::AssetKey& key, int count)
    {
        // The references turn false once their object is destroyed, so a test can keep the list
        // and go on counting survivors. It needs creations that finish inside the call, because
        // GetEnemy returns null for one that is still pending.
        Objects out;
        for (int i = 0; i < count; ++i) {
            engine::GameObject* enemy = pool.GetEnemy(key, {static_cast<float>(i), 0, 10}, {});
            EXPECT_NE(enemy, nullptr);
            out.emplace_back(enemy);
        }
        return out;
    }

    static int Alive(const Objects& objects)
    {
        return static_cast<int>(std::count_if(objects.begin(), objects.end(), [](const auto& o) { return bool(o); }));
    }

    // Finds an enemy whose creation finished after GetEnemy had already returned null. Dead and
    // staged enemies are not listed, so it can return null while the pool still tracks some.
    static engine::GameObject* FirstActive(EnemyPoolManager& pool)
    {
        std::vector<EnemyHealth*> living;
        return pool.GetActiveEnemyHealth(&living) > 0 ? &living.front()->gameObject() : nullptr;
    }
};

// ---- the singleton ----

TEST_F(EnemyPoolManagerTest, TheFirstPoolIsTheInstanceKeptAcrossScenesAndASecondDestroysItsOwnObject)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& first = CreatePool(key);
    EXPECT_EQ(EnemyPoolManager::Instance(), &first);
    EXPECT_EQ(first.poolParent.Get(), &first.gameObject()) << "the pool's own object parents the enemies";
    EXPECT_TRUE(world->IsKeptOnLoad(first.gameObject()));

    EnemyPoolManager& second = CreatePool(key);
    // Watched through a reference because the object is gone after the next frame, and the plain
    // reference to the pool component goes with it.
    const Ref<engine::GameObject> secondObject(&second.gameObject());
    Frames(1);
    EXPECT_FALSE(secondObject) << "a second pool destroys its own object";
    EXPECT_EQ(EnemyPoolManager::Instance(), &first);

    // Pooled enemies go with the pool across a scene load.
    const Objects enemies = SpawnMany(first, key, 2);
    // One enemy is inactive and one active during the scene load, so both kinds are shown to
    // survive it.
    first.ReleaseEnemy(enemies[0].Get());
    world->Scenes().Register("Gameplay", [](engine::World& w) { w.CreateObject("Scenery"); });
    world->Scenes().LoadSceneAsync("Gameplay");
    Frames(2);
    EXPECT_EQ(EnemyPoolManager::Instance(), &first);
    EXPECT_EQ(Alive(enemies), 2);
    EXPECT_EQ(first.InactiveCount(key), 1u);

    world->Destroy(first.gameObject());
    Frames(1);
    EXPECT_EQ(EnemyPoolManager::Instance(), nullptr);
}

// ---- handing out ----

TEST_F(EnemyPoolManagerTest, AnEnemyComesActivePlacedUnderThePoolAndCounted)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    const Quaternion facing = Quaternion::Euler(0, 180, 0);
    engine::GameObject* enemy = pool.GetEnemy(key, {1, 0, 5}, facing);
    // Stops the test here, since all that follows reads through the pointer.
    ASSERT_NE(enemy, nullptr);
    EXPECT_TRUE(enemy->ActiveInHierarchy());
    EXPECT_EQ(enemy->transform().Parent(), &pool.transform());
    EXPECT_NEAR(engine::Distance(enemy->transform().GetPosition(), {1, 0, 5}), 0.0f, 1e-5f);
    EXPECT_LT(engine::Angle(enemy->transform().GetRotation(), facing), 0.01f);
    EXPECT_EQ(hub->spawned, 1);
    EXPECT_EQ(pool.ActiveCount(), 1u);
    EXPECT_EQ(pool.TrackedCount(), 1u);
}

TEST_F(EnemyPoolManagerTest, TenReturnedEnemiesAreReusedByTheNextTenRequestsWithoutCreatingAny)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    const Objects first = SpawnMany(pool, key, 10);
    // The enemies return by dying rather than by a direct release, so the reuse below also covers
    // the way back out of the Dead state.
    for (const auto& enemy : first) Kill(*enemy->GetComponent<Enemy>());
    Frames(6); // the 1.5 s return delay
    EXPECT_EQ(pool.InactiveCount(key), 10u);
    EXPECT_EQ(pool.ActiveCount(), 0u);
    for (const auto& enemy : first) EXPECT_FALSE(enemy->ActiveSelf());

    // Reset so that the ten reuses are counted apart from the ten first spawns. The build counter
    // is left running: if it still reads 10 afterwards, nothing was built for the second batch.
    hub->spawned = 0;
    const Objects second = SpawnMany(pool, key, 10);
    EXPECT_EQ(builds["Walker"], 10) << "nothing new was created";
    EXPECT_EQ(hub->spawned, 10) << "each reuse counts as a spawn";
    // Compared as sets, because the order in which the pool hands the objects back does not matter
    // here.
    std::set<engine::GameObject*> a, b;
    for (const auto& e : first) a.insert(e.Get());
    for (const auto& e : second) b.insert(e.Get());
    EXPECT_EQ(a, b);
    EXPECT_EQ(pool.InactiveCount(key), 0u);
    for (const auto& e : second) EXPECT_EQ(e->GetComponent<Enemy>()->CurrentState(), Enemy::EnemyState::Idle);
}

TEST_F(EnemyPoolManagerTest, AMissReturnsNoneAndTheEnemyBecomesActiveAndCountedWhenItsCreationCompletes)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    // From here a creation finishes on a later frame, so the request can return only null. The
    // position asked for has to be kept until then, which is checked once the enemy arrives.
    Assets().SetCompleteInsideCall(false);
    EXPECT_EQ(pool.GetEnemy(key, {2, 0, 3}, {}), nullptr);
    EXPECT_EQ(hub->spawned, 0);
    EXPECT_EQ(pool.PendingCreations(), 1u);

    Frames(1);
    EXPECT_EQ(hub->spawned, 1);
    EXPECT_EQ(pool.PendingCreations(), 0u);
    engine::GameObject* enemy = FirstActive(pool);
    ASSERT_NE(enemy, nullptr);
    EXPECT_TRUE(enemy->ActiveInHierarchy());
    EXPECT_NEAR(engine::Distance(enemy->transform().GetPosition(), {2, 0, 3}), 0.0f, 1e-5f);
}

TEST_F(EnemyPoolManagerTest, AnEmptyReferenceMeansTheDefaultEnemyAndWithoutOneNothingSpawns)
{
    const engine::AssetKey walker = EnemyTemplate("Walker");
    const engine::AssetKey brute = EnemyTemplate("Brute");
    // The default differs from the other template used, so the build counts tell which one an
    // empty key chose: Brute for the two empty requests, Walker for the explicit one.
    EnemyPoolManager& pool = CreatePool(brute);
    ASSERT_NE(pool.GetEnemy(engine::AssetKey(), {}, {}), nullptr);
    ASSERT_NE(pool.GetEnemy({}, {}), nullptr);
    ASSERT_NE(pool.GetEnemy(walker, {}, {}), nullptr);
    EXPECT_EQ(builds["Brute"], 2);
    EXPECT_EQ(builds["Walker"], 1);

    // With the default cleared, both overloads warn and spawn nothing, which leaves the spawn
    // count at 3.
    pool.enemyReference = engine::AssetKey();
    EXPECT_EQ(pool.GetEnemy(engine::AssetKey(), {}, {}), nullptr);
    EXPECT_EQ(pool.GetEnemy({}, {}), nullptr);
    EXPECT_EQ(Warnings(), (std::vector<std::string>(2, "EnemyPoolManager attempted to spawn with an invalid reference.")));
    EXPECT_EQ(hub->spawned, 3);
}

TEST_F(EnemyPoolManagerTest, AFailedCreationLogsItsErrorAndLeavesNoHandle)
{
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "completed inside the call" : "completed on a later frame");
        FreshWorld();
        Assets().SetCompleteInsideCall(inside);
        EnemyPoolManager& pool = CreatePool();
        // Cleared so that the errors read below come from this request and not from the setup of
        // the world.
        logLines.clear();
        EXPECT_EQ(pool.GetEnemy(engine::AssetKey("test/enemy/never-registered"), {}, {}), nullptr);
        Frames(1);
        const std::vector<std::string> errors = Errors();
        // The message must begin with the fixed text and name the key that failed. It is searched
        // for among all errors, so other lines logged by the asset system do not matter.
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
            return e.rfind("Failed to instantiate enemy: ", 0) == 0 && e.find("never-registered") != std::string::npos;
        }));
        EXPECT_EQ(hub->spawned, 0);
        EXPECT_EQ(pool.TrackedCount(), 0u);
        // A failed creation has to give its handle back too, whether it fails inside the call or a
        // frame later.
        EXPECT_EQ(Assets().OutstandingHandles(), 0u);
    }
}

TEST_F(EnemyPoolManagerTest, AReleasedEnemyWaitsInactiveUnderThePoolAtItsOriginAndIsQueuedOnce)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    engine::GameObject& other = world->CreateObject("Elsewhere");
    engine::GameObject* enemy = pool.GetEnemy(key, {4, 0, 4}, Quaternion::Euler(0, 90, 0));
    ASSERT_NE(enemy, nullptr);
    // Moved under another parent with its world position kept, so the release has to bring it back
    // under the pool as well as clear its local position and rotation.
    enemy->transform().SetParent(&other.transform(), true);

    pool.ReleaseEnemy(enemy);
    // The repeated call and the null must both do nothing. Were the enemy queued twice, the two
    // requests at the end would hand the same object to two callers.
    pool.ReleaseEnemy(enemy);
    pool.ReleaseEnemy(nullptr);
    EXPECT_FALSE(enemy->ActiveSelf());
    EXPECT_EQ(enemy->transform().Parent(), &pool.transform());
    EXPECT_EQ(enemy->transform().localPosition, Vector3::Zero());
    EXPECT_EQ(enemy->transform().localRotation, Quaternion::Identity());
    EXPECT_EQ(pool.InactiveCount(key), 1u) << "a second release must not queue it twice";
    EXPECT_EQ(pool.ActiveCount(), 0u);

    EXPECT_EQ(pool.GetEnemy(key, {}, {}), enemy);
    EXPECT_NE(pool.GetEnemy(key, {}, {}), enemy) << "the second request creates a new enemy";
    EXPECT_EQ(builds["Walker"], 2);
}

// ---- living enemies ----

TEST_F(EnemyPoolManagerTest, TheLivingListLeavesOutDeadAndStagedEnemies)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    // Destroying one at a time keeps the third left-over enemy in the scene for the checks further
    // down.
    pool.stagedReleaseBudgetPerFrame = 1;
    const Objects leftBehind = SpawnMany(pool, key, 3);
    EventManager::TriggerLevelCleanupRequested(); // all three staged, at most one destroyed at a time
    // The staged enemies are not available for reuse, so these two are newly created.
    const Objects current = SpawnMany(pool, key, 2);
    Kill(*current[1]->GetComponent<Enemy>()); // dead, awaiting its return

    // Three stale entries in a list whose result has one element: a pool that merely appended
    // would leave four.
    std::vector<EnemyHealth*> living{nullptr, nullptr, nullptr}; // emptied first
    EXPECT_EQ(pool.GetActiveEnemyHealth(&living), 1);
    ASSERT_EQ(living.size(), 1u);
    EXPECT_EQ(&living[0]->gameObject(), current[0].Get());

    // A staged enemy is still in the scene and can be hit, but it is not listed.
    ASSERT_TRUE(leftBehind[2]);
    EXPECT_TRUE(leftBehind[2]->ActiveInHierarchy());
    Kill(*leftBehind[2]->GetComponent<Enemy>());
    EXPECT_TRUE(leftBehind[2]->GetComponent<EnemyHealth>()->IsDead());
    // Unchanged by the kill above: the staged enemy was not listed while it lived either.
    EXPECT_EQ(pool.GetActiveEnemyHealth(&living), 1);

    logLines.clear();
    EXPECT_EQ(pool.GetActiveEnemyHealth(nullptr), 0);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"EnemyPoolManager.GetActiveEnemyHealth called with a null results list."}));
}

// ---- leaving a level ----

TEST_F(EnemyPoolManagerTest, LeavingALevelDestroysTheActiveAndTheSurplusPooledTwoPerFrame)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    const Objects all = SpawnMany(pool, key, 19);
    // Seven pooled and twelve active. The cleanup keeps four of the pooled ones and stages the
    // other three along with the twelve, 15 in all, which takes eight frames at two a frame.
    for (int i = 0; i < 7; ++i) pool.ReleaseEnemy(all[static_cast<std::size_t>(i)].Get());
    ASSERT_EQ(pool.InactiveCount(key), 7u);
    ASSERT_EQ(pool.ActiveCount(), 12u);

    int alive = Alive(all);
    std::vector<int> destroyedPerFrame;
    // Triggered within a frame, so destructions made in the cleanup's own frame are measured too
    // and have to respect the same limit.
    DuringNextFrame([] { EventManager::TriggerLevelCleanupRequested(); });
    destroyedPerFrame.push_back(alive - Alive(all));
    alive = Alive(all);
    EXPECT_EQ(pool.ActiveCount(), 0u) << "staged enemies are no longer handed out";
    // The bound of 20 ends the loop even if the staged set never empties; the counts below would
    // then fail instead of the test hanging.
    for (int frame = 0; frame < 20 && pool.StagedCount() > 0; ++frame) {
        Frames(1);
        destroyedPerFrame.push_back(alive - Alive(all));
        alive = Alive(all);
    }
    Frames(1);
    EXPECT_EQ(Alive(all), 4);
    EXPECT_EQ(pool.InactiveCount(key), 4u);
    EXPECT_EQ(pool.TrackedCount(), 4u);
    EXPECT_EQ(Assets().OutstandingHandles(), 4u) << "only the kept enemies hold a handle";
    EXPECT_LE(*std::max_element(destroyedPerFrame.begin(), destroyedPerFrame.end()), 2);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(all[static_cast<std::size_t>(i)]) << "the first four pooled ones stay";
}

TEST_F(EnemyPoolManagerTest, ADeadEnemyWhoseLevelIsLeftBeforeItsReturnIsDestroyedAndItsReleaseDoesNothing)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key);
    pool.stagedReleaseBudgetPerFrame = 1;
    const Objects enemies = SpawnMany(pool, key, 3);
    // Dead and waiting for its 1.5 s return when the level is left, so the pool and the enemy's
    // own delayed release both have a claim on it.
    Kill(*enemies[2]->GetComponent<Enemy>());
    DuringNextFrame([] { EventManager::TriggerLevelCleanupRequested(); });
    ASSERT_TRUE(enemies[2]) << "its turn to be destroyed has not come";

    // Calls the release by hand while the enemy is staged. Taking it back would put an object into
    // the pool that is about to be destroyed.
    pool.ReleaseEnemy(enemies[2].Get());
    EXPECT_TRUE(enemies[2]->ActiveSelf()) << "a staged enemy is not taken back";
    EXPECT_EQ(pool.InactiveCount(key), 0u);

    // Covers three destructions at one a frame and the delayed release, which by then has nothing
    // left to give back.
    Frames(10); // well past the return delay
    EXPECT_EQ(Alive(enemies), 0);
    EXPECT_EQ(pool.InactiveCount(key), 0u);
    EXPECT_EQ(pool.TrackedCount(), 0u);
    EXPECT_EQ(Assets().OutstandingHandles(), 0u);
}

TEST_F(EnemyPoolManagerTest, TheMainMenuClearsLikeACleanupButKeepsTheRunningPrewarm)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    // Three is the number of default enemies the prewarm aims for. Four pooled enemies outlast the
    // main menu, so there is nothing to build in this first part.
    EnemyPoolManager& pool = CreatePool(key, 3);
    const Objects enemies = SpawnMany(pool, key, 6);
    for (int i = 0; i < 5; ++i) pool.ReleaseEnemy(enemies[static_cast<std::size_t>(i)].Get());
    EventManager::TriggerLevelStarted(); // a prewarm is under way
    EventManager::TriggerMainMenuSceneShown();
    Frames(10);
    EXPECT_EQ(pool.ActiveCount(), 0u);
    EXPECT_EQ(Alive(enemies), 4) << "the active one and the fifth pooled one are gone";
    EXPECT_EQ(builds["Walker"], 6) << "4 tracked of 3 wanted: the prewarm had nothing to add";

    // A cleanup stops the prewarm; the main menu does not.
    FreshWorld();
    EnemyPoolManager& again = CreatePool(key, 3);
    // The build counts outlast a fresh world, so they are cleared before each part that counts
    // from zero.
    builds.clear();
    EventManager::TriggerLevelStarted();
    // The order matters: the prewarm is already waiting when the menu is shown, and it still has
    // to build all three.
    EventManager::TriggerMainMenuSceneShown();
    Frames(10);
    EXPECT_EQ(builds["Walker"], 3);
    EXPECT_EQ(again.InactiveCount(key), 3u);

    FreshWorld();
    CreatePool(key, 3);
    builds.clear();
    EventManager::TriggerLevelStarted();
    // The same sequence with a cleanup in place of the menu; ten frames are well past the start
    // delay, so a prewarm that was still alive would have built its three.
    EventManager::TriggerLevelCleanupRequested();
    Frames(10);
    EXPECT_EQ(builds["Walker"], 0);
}

TEST_F(EnemyPoolManagerTest, ATrimKeepsTheRequestedNumberPerTemplate)
{
    const engine::AssetKey walker = EnemyTemplate("Walker");
    const engine::AssetKey brute = EnemyTemplate("Brute");
    // A negative request falls back on inactiveRetainPerType, and a negative retain value counts
    // as zero. A request of zero or more overrides the field: 0 empties the pool although the
    // field says 4, and 9 keeps all 6 because there are no more.
    struct Case {
        int32_t request;
        int32_t inactiveRetainPerType;
        std::size_t kept;
    };
    for (const Case& c : {Case{-1, 4, 4}, Case{-1, -3, 0}, Case{0, 4, 0}, Case{2, 4, 2}, Case{9, 4, 6}}) {
        SCOPED_TRACE("request " + std::to_string(c.request) + ", retain " + std::to_string(c.inactiveRetainPerType));
        FreshWorld();
        EnemyPoolManager& pool = CreatePool(walker);
        pool.inactiveRetainPerType = c.inactiveRetainPerType;
        Objects pooled = SpawnMany(pool, walker, 6);
        // A second template with as many enemies shows that the limit applies to each template and
        // not to the pool as a whole, hence the factor of two in the totals.
        const Objects brutes = SpawnMany(pool, brute, 6);
        pooled.insert(pooled.end(), brutes.begin(), brutes.end());
        for (const auto& e : pooled) pool.ReleaseEnemy(e.Get());
        pool.RequestTrimInactivePool(c.request);
        // The largest trim here stages all twelve, which takes six frames at two a frame.
        Frames(10);
        EXPECT_EQ(pool.InactiveCount(walker), c.kept);
        EXPECT_EQ(pool.InactiveCount(brute), c.kept);
        EXPECT_EQ(static_cast<std::size_t>(Alive(pooled)), 2 * c.kept);
        EXPECT_EQ(Assets().OutstandingHandles(), 2 * c.kept);
    }
}

// ---- prewarm ----

// Builds per frame from the frame after the level start. A load that completes a frame later, as
// the game's do, has already waited its frame: it must not wait another for the budget.
TEST_F(EnemyPoolManagerTest, APrewarmTopsUpTheTrackedDefaultEnemiesWithinItsBudgetPerFrameAfterItsDelay)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    // Each row adds up to 4 builds, the gap between the 6 tracked enemies and the 10 wanted. When
    // creations finish a frame later, the first build moves from the third frame to the fourth,
    // and a budget of 2 brings no more than one a frame.
    struct Case {
        const char* name;
        bool completesInsideCall;
        int32_t budget;
        std::vector<int> buildsPerFrame;
    };
    const Case cases[] = {
        {"inside the call, 1 per frame", true, 1, {0, 0, 1, 1, 1, 1, 0, 0}},
        {"a frame later, 1 per frame", false, 1, {0, 0, 0, 1, 1, 1, 1, 0}},
        {"inside the call, 2 per frame", true, 2, {0, 0, 2, 2, 0, 0, 0, 0}},
        {"a frame later, 2 per frame: one awaited at a time", false, 2, {0, 0, 0, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        EnemyPoolManager& pool = CreatePool(key, 10);
        pool.inactiveRetainPerType = 6;
        pool.prewarmBudgetPerFrame = c.budget;
        const Objects enemies = SpawnMany(pool, key, 8);
        for (const auto& e : enemies) pool.ReleaseEnemy(e.Get());
        EventManager::TriggerLevelCleanupRequested(); // 6 stay tracked, 2 are staged
        // Lets the two staged enemies go first, so the prewarm starts from exactly six tracked
        // ones.
        Frames(3);
        ASSERT_EQ(pool.TrackedCount(), 6u);
        builds.clear();
        hub->spawned = 0;
        Assets().SetCompleteInsideCall(c.completesInsideCall);

        // The gameplay scene start announces the scene and the level in one frame: one prewarm.
        EventManager::TriggerGameplaySceneShown();
        EventManager::TriggerLevelStarted();
        std::vector<int> perFrame;
        for (std::size_t frame = 0; frame < c.buildsPerFrame.size(); ++frame) {
            const int before = builds["Walker"];
            Frames(1);
            perFrame.push_back(builds["Walker"] - before);
        }
        // A frame, then 0.35 s of game time from that frame: the first frame at or past it is the third.
        EXPECT_EQ(perFrame, c.buildsPerFrame);
        EXPECT_EQ(pool.InactiveCount(key), 10u);
        EXPECT_EQ(pool.ActiveCount(), 0u);
        EXPECT_EQ(hub->spawned, 0) << "prewarmed enemies join the pool uncounted";
    }
}

TEST_F(EnemyPoolManagerTest, APrewarmWithoutADefaultEnemyWarns)
{
    CreatePool(engine::AssetKey(), 10);
    EventManager::TriggerLevelStarted();
    // One second, past the prewarm's start delay.
    Frames(4);
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"EnemyPoolManager missing enemy reference; base enemies will not spawn."}));
}

TEST_F(EnemyPoolManagerTest, ACreationOfAStoppedPrewarmStillJoinsThePool)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    EnemyPoolManager& pool = CreatePool(key, 5);
    // Without the delay a single frame is enough to get the first creation under way, and it is
    // still pending when the cleanup comes.
    pool.prewarmStartDelaySeconds = 0.0f;
    Assets().SetCompleteInsideCall(false);
    EventManager::TriggerLevelStarted();
    Frames(1);
    ASSERT_EQ(pool.PendingCreations(), 1u);
    EventManager::TriggerLevelCleanupRequested();
    Frames(5);
    EXPECT_EQ(pool.PendingCreations(), 0u);
    // The creation in flight is not cancelled: its enemy becomes an ordinary inactive one, and the
    // other four are never asked for.
    EXPECT_EQ(pool.InactiveCount(key), 1u);
    EXPECT_EQ(builds["Walker"], 1) << "the stopped prewarm starts nothing more";
    EXPECT_EQ(hub->spawned, 0);
}

// ---- late arrivals ----

// A creation asked for by a level that has been left must not appear, nor count, afterwards.
TEST_F(EnemyPoolManagerTest, ALateArrivalAfterItsLevelWasLeftJoinsThePoolInactiveAndUncounted)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    // The ways of leaving are captureless lambdas, so they fit a plain function pointer. A level
    // start makes the request stale just as a cleanup or the main menu does, because the enemy was
    // asked for before it.
    struct Case {
        const char* name;
        void (*leave)();
        bool stale;
    };
    const Case cases[] = {
        {"still in its level", [] {}, false},
        {"level cleanup", [] { EventManager::TriggerLevelCleanupRequested(); }, true},
        {"main menu", [] { EventManager::TriggerMainMenuSceneShown(); }, true},
        {"another level started", [] { EventManager::TriggerLevelStarted(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        builds.clear();
        EnemyPoolManager& pool = CreatePool(key);
        // The load takes three frames: one passes before the level is left and the rest after it,
        // so the enemy arrives in a level that did not ask for it.
        Assets().SetLoadDelayFrames(key, 3);
        EXPECT_EQ(pool.GetEnemy(key, {0, 0, 8}, {}), nullptr);
        Frames(1);
        c.leave();
        Frames(3);
        ASSERT_EQ(pool.PendingCreations(), 0u);
        ASSERT_EQ(pool.TrackedCount(), 1u);
        EXPECT_EQ(hub->spawned, c.stale ? 0 : 1);
        EXPECT_EQ(pool.ActiveCount(), c.stale ? 0u : 1u);
        // A stale arrival is kept for reuse rather than destroyed, and it counts as a spawn when
        // it is handed out below, not when it arrives.
        EXPECT_EQ(pool.InactiveCount(key), c.stale ? 1u : 0u);
        if (!c.stale) continue;

        // The next level gets it from the pool like any returned enemy.
        engine::GameObject* reused = pool.GetEnemy(key, {1, 0, 1}, {});
        ASSERT_NE(reused, nullptr);
        EXPECT_TRUE(reused->ActiveInHierarchy());
        EXPECT_EQ(hub->spawned, 1);
        // Still the one build, so the request was served with the late arrival itself.
        EXPECT_EQ(builds["Walker"], 1);
    }
}

// ---- left-overs of a level that was left ----

// Staged enemies wait their turn in the scene; none of them may fight, or count, in the next level.
TEST_F(EnemyPoolManagerTest, WhatIsStillStagedWhenTheNextLevelStartsGoesThenAndNoLeftOverDeathCounts)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    // The last case never leaves the old level: its enemies are not staged and stay active, yet
    // they belong to the level before once the next one starts.
    struct Case {
        const char* name;
        void (*leave)();
        bool staged;
    };
    const Case cases[] = {
        {"level cleanup", [] { EventManager::TriggerLevelCleanupRequested(); }, true},
        {"main menu", [] { EventManager::TriggerMainMenuSceneShown(); }, true},
        {"the next level started without either", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        EnemyPoolManager& pool = CreatePool(key);
        // With six enemies and one destroyed at a time, the last of them is still waiting when the
        // next level starts.
        pool.stagedReleaseBudgetPerFrame = 1;
        EventManager::TriggerLevelStarted();
        const Objects old = SpawnMany(pool, key, 6);
        Kill(*old[0]->GetComponent<Enemy>());
        EXPECT_EQ(hub->died, 1) << "a death in its own level counts";

        DuringNextFrame(c.leave);
        Frames(1);
        if (c.staged) {
            ASSERT_GT(pool.StagedCount(), 0u);
            ASSERT_TRUE(old[5]);
            Kill(*old[5]->GetComponent<Enemy>());
            EXPECT_TRUE(old[5]->GetComponent<EnemyHealth>()->IsDead()) << "a staged enemy can still be hit";
            EXPECT_EQ(hub->died, 1) << "but its death counts for no level";
        }

        // The rest of the staged set is switched off inside this call and destroyed by the next
        // frame, whatever the budget for a frame.
        EventManager::TriggerLevelStarted();
        if (c.staged) {
            EXPECT_EQ(pool.StagedCount(), 0u) << "the rest of the staged set goes at the level start";
            for (const auto& enemy : old) {
                if (!enemy) continue; // destroyed in its turn before the level start
                EXPECT_FALSE(enemy->ActiveInHierarchy()) << "nothing left over marches in the new level";
            }
            Frames(1);
            EXPECT_EQ(Alive(old), 0);
            EXPECT_EQ(Assets().OutstandingHandles(), 0u);
        } else {
            Kill(*old[5]->GetComponent<Enemy>());
            EXPECT_EQ(hub->died, 1) << "an enemy handed out for the level before counts for no level";
        }

        Enemy* current = Spawn(pool, key);
        ASSERT_NE(current, nullptr);
        EXPECT_FALSE(pool.IsLeftOver(&current->gameObject()));
        Kill(*current);
        // The death of old[0] in its own level and this one; the left-over's death in between adds
        // nothing.
        EXPECT_EQ(hub->died, 2) << "the new level's own enemy counts";
    }
}

// ---- teardown ----

TEST_F(EnemyPoolManagerTest, DestroyingThePoolDestroysEveryEnemyAtOnceAndLeavesNoHandle)
{
    const engine::AssetKey key = EnemyTemplate("Walker");
    const engine::AssetKey slow = EnemyTemplate("Slow");
    EnemyPoolManager& pool = CreatePool(key);
    // Enemies under another object are not the pool's children, so destroying the pool's object
    // would not take them along by hierarchy. The pool has to destroy them itself.
    pool.poolParent = &world->CreateObject("Enemies");
    const Objects enemies = SpawnMany(pool, key, 5);
    pool.ReleaseEnemy(enemies[0].Get());
    // Keeps one creation in flight while the pool is destroyed. It already holds a handle, which
    // makes six with the five enemies that exist.
    Assets().SetLoadDelayFrames(slow, 5);
    EXPECT_EQ(pool.GetEnemy(slow, {}, {}), nullptr);
    ASSERT_EQ(Assets().OutstandingHandles(), 6u);

    world->Destroy(pool.gameObject());
    Frames(1);
    EXPECT_EQ(Alive(enemies), 0) << "enemies under another parent go too";
    EXPECT_EQ(Assets().OutstandingHandles(), 0u);
    // Longer than the five-frame load, so a creation that had not been cancelled would have
    // arrived by now.
    Frames(6);
    EXPECT_EQ(builds["Slow"], 0) << "the creation in flight never arrives";
    EXPECT_EQ(hub->spawned, 5);
}

} // namespace
} // namespace game
