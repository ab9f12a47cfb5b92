// The clone formation: the target head count under operations and requests, clones created,
// pooled and reused, creations in flight across a reset, the layout in rows, and strikes absorbed.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FormationFixture.h"
#include "game/squad/PlayerFormationPickup.h"

namespace game {
namespace {

using Log = std::vector<std::string>;
using testkit::CloneNotices;
using testkit::RecordingSoldier;

// Builds on a fixture that supplies the squad, its formation and counters for clone objects.
// Throughout these tests the target starts at 1, and a target of n calls for n - 1 clones, so a
// target of 3 means two clones.
class PlayerFormationManagerTest : public testkit::FormationFixture {};

// ---- the target ----

TEST_F(PlayerFormationManagerTest, OperationsRoundHalfToEvenClampAndAnnounceTheChangeOfTarget)
{
    // NaN compares false with every number, so a clamp alone cannot be relied on to catch it. The
    // expected result is an unchanged target and no notice.
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t start;
        FormationOperation op;
        float value;
        int32_t target;
        Log announced;
    };
    // Add and Subtract round the value before using it: 1 + 2.5 becomes 1 + 2 = 3, while rounding
    // the sum 3.5 would give 4. Multiply and Divide round the result: 3 * 1.5 = 4.5 gives 4, and 5
    // / 2 = 2.5 gives 2. The target is then held between 1 and 13, even for 1e30, which no int32
    // can hold. Dividing by zero or using an unknown operation changes nothing, and notices carry
    // the change actually made, not the one asked for.
    const std::vector<Case> cases = {
        {1, FormationOperation::Add, 2.5f, 3, {"Added(2)"}},
        {1, FormationOperation::Add, 3.5f, 5, {"Added(4)"}},
        {1, FormationOperation::Add, 0.5f, 1, {}},
        {1, FormationOperation::Add, 100.0f, 13, {"Added(12)"}},
        {1, FormationOperation::Add, 1e30f, 13, {"Added(12)"}},
        {3, FormationOperation::Add, -1.5f, 1, {"Removed(2)"}},
        {4, FormationOperation::Subtract, 10.0f, 1, {"Removed(3)"}},
        {4, FormationOperation::Subtract, -2.5f, 6, {"Added(2)"}},
        {3, FormationOperation::Multiply, 1.5f, 4, {"Added(1)"}},
        {1, FormationOperation::Multiply, 2.5f, 2, {"Added(1)"}},
        {4, FormationOperation::Multiply, 2.0f, 8, {"Added(4)"}},
        {4, FormationOperation::Multiply, 0.0f, 1, {"Removed(3)"}},
        {8, FormationOperation::Divide, 2.0f, 4, {"Removed(4)"}},
        {5, FormationOperation::Divide, 2.0f, 2, {"Removed(3)"}},
        {3, FormationOperation::Divide, 0.0f, 3, {}},
        {4, FormationOperation::Divide, -2.0f, 1, {"Removed(3)"}},
        {3, FormationOperation::Multiply, NaN, 3, {}},
        {3, static_cast<FormationOperation>(7), 2.0f, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " op " << static_cast<int>(c.op) << " value " << c.value);
        FreshWorld();
        BuildSquad();
        // Brings the target from 1 to the case's start. The recorder is created afterwards, so
        // this step's own notice stays out of the log.
        formation->ApplyOperation(FormationOperation::Add, static_cast<float>(c.start - 1));
        const CloneNotices notices;
        formation->ApplyOperation(c.op, c.value);
        EXPECT_EQ(formation->TargetCount(), c.target);
        EXPECT_EQ(notices.log, c.announced);
    }
}

// Starting from 3, a delta of -5 stops at 1 and is announced as 2 removed, and 50 stops at 13 and
// is announced as 10 added. The target is checked without a Step, so a request takes effect inside
// the trigger call.
TEST_F(PlayerFormationManagerTest, CountRequestsMoveTheTargetByTheirDeltaAndZeroDoesNothing)
{
    struct Case {
        int32_t delta;
        int32_t target;
        Log announced;
    };
    for (const Case& c : std::vector<Case>{{-5, 1, {"Removed(2)"}}, {0, 3, {}}, {2, 5, {"Added(2)"}}, {50, 13, {"Added(10)"}}}) {
        SCOPED_TRACE(c.delta);
        FreshWorld();
        BuildSquad();
        formation->ApplyOperation(FormationOperation::Add, 2);
        const CloneNotices notices;
        EventManager::TriggerCloneCountChangeRequested(c.delta);
        EXPECT_EQ(formation->TargetCount(), c.target);
        EXPECT_EQ(notices.log, c.announced);
    }
}

// The second request works on the first one's result, although no frame has run and no clone
// exists yet: (1 + 2) * 2 = 6.
TEST_F(PlayerFormationManagerTest, AFormationOperationRequestReachesTheFormation)
{
    BuildSquad();
    EventManager::TriggerFormationOperationRequested(FormationOperation::Add, 2.0f);
    EventManager::TriggerFormationOperationRequested(FormationOperation::Multiply, 2.0f);
    EXPECT_EQ(formation->TargetCount(), 6);
}

TEST_F(PlayerFormationManagerTest, NoRoomForClonesKeepsTheTargetAtOneAndCreatesNothing)
{
    // The upper bound is one more than the clone limit. For -3 that would be -2, below the minimum
    // of 1, so the minimum has to win.
    for (int32_t maxClones : {0, -3}) {
        SCOPED_TRACE(maxClones);
        FreshWorld();
        BuildSquad({0.0f}, maxClones);
        const CloneNotices notices;
        formation->ApplyOperation(FormationOperation::Add, 5);
        // Gives a creation started by mistake time to finish, so the zero counts below mean that
        // none was begun.
        Step(3);
        EXPECT_EQ(formation->TargetCount(), 1);
        EXPECT_EQ(formation->CloneCount(), 0);
        EXPECT_TRUE(notices.log.empty());
        EXPECT_EQ(cloneBuilds, 0);
    }
}

// ---- clones brought to the target ----

TEST_F(PlayerFormationManagerTest, ClonesAreCreatedOneAtATimeThenPooledAndReusedBeforeAnyNewOne)
{
    BuildSquad();
    formation->ApplyOperation(FormationOperation::Add, 3);
    EXPECT_EQ(formation->CloneCount(), 0) << "the creation completes on a later frame";
    // Several frames, because one creation is started at a time and the next follows only once it
    // has completed.
    Step(5);
    EXPECT_EQ(formation->CloneCount(), 3);
    EXPECT_EQ(cloneBuilds, 3);
    for (const engine::Ref<engine::GameObject>& clone : formation->Clones()) {
        ASSERT_TRUE(clone);
        EXPECT_TRUE(clone->ActiveSelf());
        EXPECT_EQ(clone->transform().Parent(), &spawner->MovementRoot().transform());
    }

    // Kept to compare identities later: counts alone could not tell a reused clone from a new one.
    const engine::Ref<engine::GameObject> second = formation->Clones()[1];
    const engine::Ref<engine::GameObject> last = formation->Clones().back();
    // The target drops from 4 to 2, so two clones leave from the back: first the last one, then
    // the second. The pool therefore hands back the second clone first, which puts both at their
    // old indices.
    formation->ApplyOperation(FormationOperation::Subtract, 2);
    EXPECT_EQ(formation->CloneCount(), 1);
    EXPECT_EQ(formation->PooledCount(), 2);
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->ActiveSelf()) << "the last to join leaves first, to the pool";

    formation->ApplyOperation(FormationOperation::Add, 2);
    EXPECT_EQ(formation->CloneCount(), 3) << "pooled clones rejoin at once";
    EXPECT_EQ(formation->PooledCount(), 0);
    // Extra frames would reveal a creation started alongside the reuse, since the build count
    // would then rise above 3.
    Step(3);
    EXPECT_EQ(cloneBuilds, 3);
    EXPECT_EQ(formation->Clones()[1], second) << "last in, first out of the pool";
    EXPECT_EQ(formation->Clones()[2], last);
}

TEST_F(PlayerFormationManagerTest, CreationsStartedByQuickGatesSettleAtTheTargetWithTheSurplusPooled)
{
    BuildSquad();
    formation->ApplyOperation(FormationOperation::Add, 1);
    formation->ApplyOperation(FormationOperation::Add, 1);
    EXPECT_EQ(formation->PendingSpawnCount(), 2);
    // The target is now 2 with no clone present, so the formation is still one short and starts a
    // third creation even though the target went down. When the three finish, one joins and the
    // other two go to the pool instead of being destroyed.
    formation->ApplyOperation(FormationOperation::Subtract, 1);
    EXPECT_EQ(formation->PendingSpawnCount(), 3) << "every sync short of clones starts one, whatever is in flight";
    Step(4);
    EXPECT_EQ(formation->TargetCount(), 2);
    EXPECT_EQ(formation->CloneCount(), 1);
    EXPECT_EQ(formation->PooledCount(), 2);
    EXPECT_EQ(formation->PendingSpawnCount(), 0);
}

TEST_F(PlayerFormationManagerTest, TheSquadsGunReachesActiveClonesAndPooledOnesWhenTheyRejoin)
{
    BuildSquad();
    WeaponConfig pistol;
    WeaponConfig rifle;
    // Announced before any clone exists, so the formation has to remember the gun and hand it to
    // clones created later.
    EventManager::TriggerWeaponChanged(&pistol);
    Grow(2);
    // Looks the clone up by index on each call, because the list changes as clones leave and
    // rejoin.
    auto soldier = [&](std::size_t i) { return formation->Clones()[i]->GetComponent<RecordingSoldier>(); };
    EXPECT_EQ(soldier(0)->weapons, std::vector<WeaponConfig*>{&pistol});

    formation->ApplyOperation(FormationOperation::Subtract, 1);
    // Only the clone still active gets the rifle now. The pooled one receives it on rejoining,
    // which is why both end with the same history of two weapons.
    EventManager::TriggerWeaponChanged(&rifle);
    EXPECT_EQ(soldier(0)->weapons, (std::vector<WeaponConfig*>{&pistol, &rifle}));
    formation->ApplyOperation(FormationOperation::Add, 1);
    EXPECT_EQ(soldier(1)->weapons, (std::vector<WeaponConfig*>{&pistol, &rifle})) << "armed again as it rejoins";
}

TEST_F(PlayerFormationManagerTest, AMissingOrUnknownCloneTemplateLeavesTheFormationShortAndSaysSo)
{
    struct Case {
        engine::AssetKey key;
        const char* said;
        engine::LogLevel level;
    };
    for (const Case& c : {Case{engine::AssetKey(), "PlayerFormationManager missing clone reference.", engine::LogLevel::Warning},
                          Case{engine::AssetKey("test/formation/none"), "Failed to instantiate clone: ", engine::LogLevel::Error}}) {
        SCOPED_TRACE(c.said);
        FreshWorld();
        logLines.clear();
        BuildSquad();
        // Set after the squad is built but before the first Add, so no creation has used the
        // fixture's working template.
        formation->cloneReference = c.key;
        formation->ApplyOperation(FormationOperation::Add, 2);
        Step(3);
        // Adding 0 leaves the target at 3 but still syncs, which starts the second attempt. The
        // frames before it add no further message, so a failed creation is not retried by itself.
        formation->ApplyOperation(FormationOperation::Add, 0);
        Step(3);
        EXPECT_EQ(formation->TargetCount(), 3);
        EXPECT_EQ(formation->CloneCount(), 0);
        EXPECT_EQ(LogCount(c.said), 2) << "once per attempted creation";
        EXPECT_TRUE(Logged(c.said, c.level));
        // A failed creation must give its asset handle back too, or each later attempt would leave
        // another one open.
        EXPECT_EQ(Assets().OutstandingHandles(), 0u);
    }
}

// ---- reset ----

TEST_F(PlayerFormationManagerTest, AResetEndsEveryCreationInFlightAndReleasesEveryClone)
{
    struct Case {
        const char* name;
        bool completeInsideCall; // the creations have their objects already, or are still loading
        void (*reset)();
    };
    const std::vector<Case> cases = {
        {"cleanup, still loading", false, &EventManager::TriggerLevelCleanupRequested},
        {"squad died, still loading", false, &EventManager::TriggerSquadDied},
        {"cleanup, objects made", true, &EventManager::TriggerLevelCleanupRequested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        BuildSquad();
        Grow(2);
        formation->ApplyOperation(FormationOperation::Subtract, 1); // one active, one pooled
        Assets().SetCompleteInsideCall(c.completeInsideCall);
        const int builtBefore = cloneBuilds;
        // The target goes from 2 to 5, so four clones are wanted. The pooled one rejoins at once,
        // which leaves two active, and one creation starts for the rest. The next request starts
        // another, hence two pending.
        EventManager::TriggerCloneCountChangeRequested(3);
        EventManager::TriggerFormationOperationRequested(FormationOperation::Add, 3); // a second creation in flight
        ASSERT_EQ(formation->PendingSpawnCount(), 2);

        const CloneNotices notices;
        c.reset();
        EXPECT_TRUE(notices.log.empty()) << "a reset announces nothing";
        EXPECT_EQ(formation->TargetCount(), 1);
        // Target and silence are checked right after the reset, but creations in flight get these
        // frames to end. None of them may add a clone or keep a handle.
        Step(5);
        EXPECT_EQ(formation->CloneCount(), 0);
        EXPECT_EQ(formation->PooledCount(), 0);
        EXPECT_EQ(formation->PendingSpawnCount(), 0);
        EXPECT_EQ(LiveCloneObjects(), 0);
        EXPECT_EQ(Assets().OutstandingHandles(cloneKey), 0u) << "every clone creation released";
        // Creations completed inside the call had already built their two objects, which the reset
        // then has to destroy. Those still loading are ended before anything is built, so the
        // counter does not move.
        EXPECT_EQ(cloneBuilds - builtBefore, c.completeInsideCall ? 2 : 0) << "loads made after the reset";
    }
}

TEST_F(PlayerFormationManagerTest, TheEndOfTheSceneReleasesEveryCloneCreation)
{
    BuildSquad();
    Grow(3);
    formation->ApplyOperation(FormationOperation::Subtract, 1); // one of them pooled
    Assets().SetCompleteInsideCall(false);
    formation->ApplyOperation(FormationOperation::Add, 3); // and one in flight
    // Ends the World in the middle of the test, with a load still open. The result is read from
    // the log because there is no World left to ask.
    world.reset();
    EXPECT_FALSE(Logged("never released")) << "the World found clone handles left open";
}

TEST_F(PlayerFormationManagerTest, AFormationGrowsAgainFromOneAfterAReset)
{
    BuildSquad();
    Grow(3);
    EventManager::TriggerLevelCleanupRequested();
    Step();
    // Growing by 2 gives 3 only if the reset put the target back to 1; from the old target of 4 it
    // would give 6. Two live objects also show that the earlier three are gone.
    Grow(2);
    EXPECT_EQ(formation->TargetCount(), 3);
    EXPECT_EQ(formation->CloneCount(), 2);
    EXPECT_EQ(LiveCloneObjects(), 2);
}

TEST_F(PlayerFormationManagerTest, ALevelStartAloneKeepsTheClones)
{
    BuildSquad();
    Grow(2);
    // Only level cleanup and the squad's death reset the formation. A level start must not, or
    // clones gained beforehand would be lost.
    EventManager::TriggerLevelStarted();
    Step();
    EXPECT_EQ(formation->CloneCount(), 2);
}

// ---- layout ----

TEST_F(PlayerFormationManagerTest, ClonesStandInRowsBehindTheRearmostMember)
{
    struct Case {
        const char* name;
        int32_t clones;
        int32_t perRow;
        float halfWidth;
        float depth;
        bool stagger;
        std::vector<engine::Vector3> expected;
    };
    // Ten clones one unit apart would span 9, but a half width of 2.5 allows 5. The nine gaps
    // therefore shrink to 5 / 9 each.
    const float ninth = 5.0f / 9.0f;
    // Rows are centred on x, one unit apart, and start 1.5 behind the rearmost member: -0.5 - 1.5
    // = -2. With stagger, the second row moves 0.5 to one side and the third 0.5 to the other, so
    // a pair at -0.5 and 0.5 becomes 0 and 1, or -1 and 0. A row of one stays centred, and so does
    // a row already filling the width. Depth counts from the first row: six rows have five gaps,
    // and 4 / 5 = 0.8 each.
    const std::vector<Case> cases = {
        {"six with the defaults", 6, 4, 2.5f, 4.0f, true,
         {{-1.5f, 0, -2.0f}, {-0.5f, 0, -2.0f}, {0.5f, 0, -2.0f}, {1.5f, 0, -2.0f}, {0.0f, 0, -3.0f}, {1.0f, 0, -3.0f}}},
        {"a row of one is not shifted", 5, 4, 2.5f, 4.0f, true,
         {{-1.5f, 0, -2.0f}, {-0.5f, 0, -2.0f}, {0.5f, 0, -2.0f}, {1.5f, 0, -2.0f}, {0.0f, 0, -3.0f}}},
        {"no stagger", 6, 4, 2.5f, 4.0f, false,
         {{-1.5f, 0, -2.0f}, {-0.5f, 0, -2.0f}, {0.5f, 0, -2.0f}, {1.5f, 0, -2.0f}, {-0.5f, 0, -3.0f}, {0.5f, 0, -3.0f}}},
        {"the third row shifts the other way", 10, 4, 2.5f, 4.0f, true,
         {{-1.5f, 0, -2}, {-0.5f, 0, -2}, {0.5f, 0, -2}, {1.5f, 0, -2}, {-1.0f, 0, -3}, {0.0f, 0, -3}, {1.0f, 0, -3},
          {2.0f, 0, -3}, {-1.0f, 0, -4}, {0.0f, 0, -4}}},
        {"a full-width row leaves no room to shift", 8, 4, 1.5f, 4.0f, true,
         {{-1.5f, 0, -2}, {-0.5f, 0, -2}, {0.5f, 0, -2}, {1.5f, 0, -2}, {-1.5f, 0, -3}, {-0.5f, 0, -3}, {0.5f, 0, -3},
          {1.5f, 0, -3}}},
        {"ten in a row squeeze to five wide", 10, 10, 2.5f, 4.0f, true,
         {{-2.5f, 0, -2}, {-2.5f + ninth, 0, -2}, {-2.5f + 2 * ninth, 0, -2}, {-2.5f + 3 * ninth, 0, -2},
          {-2.5f + 4 * ninth, 0, -2}, {-2.5f + 5 * ninth, 0, -2}, {-2.5f + 6 * ninth, 0, -2}, {-2.5f + 7 * ninth, 0, -2},
          {-2.5f + 8 * ninth, 0, -2}, {2.5f, 0, -2}}},
        {"six rows squeeze into the depth", 6, 1, 2.5f, 4.0f, true,
         {{0, 0, -2.0f}, {0, 0, -2.8f}, {0, 0, -3.6f}, {0, 0, -4.4f}, {0, 0, -5.2f}, {0, 0, -6.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        BuildSquad({0.0f, -0.5f}, 20); // the second member is the rearmost: refZ -0.5
        // The layout settings are written before Grow, so the clones are placed under the case's
        // values from the start.
        formation->clonesPerRow = c.perRow;
        formation->maxFormationHalfWidth = c.halfWidth;
        formation->maxFormationDepth = c.depth;
        formation->staggerAlternateRows = c.stagger;
        Grow(c.clones);
        // Stops the test if clones are lacking, because the loop below reads positions by index.
        ASSERT_EQ(formation->CloneCount(), c.clones);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            const engine::Vector3 p = ClonePosition(i);
            // A tolerance is needed because values such as 5 / 9 and 0.8 have no exact float form.
            EXPECT_NEAR(p.x, c.expected[i].x, 1e-4f);
            EXPECT_NEAR(p.y, c.expected[i].y, 1e-4f);
            EXPECT_NEAR(p.z, c.expected[i].z, 1e-4f);
        }
    }
}

TEST_F(PlayerFormationManagerTest, WithoutMembersTheClonesKeepTheirLastPlaces)
{
    BuildSquad();
    Grow(2);
    const engine::Vector3 before = ClonePosition(1);
    world->Destroy(members[0]->gameObject());
    // Completes the destruction, so the following sync finds no member to measure from. Adding 0
    // triggers that sync without changing the target.
    Step();
    formation->ApplyOperation(FormationOperation::Add, 0);
    EXPECT_EQ(ClonePosition(1).x, before.x);
    EXPECT_EQ(ClonePosition(1).z, before.z);
}

// ---- clones leaving ----

TEST_F(PlayerFormationManagerTest, AStrikeConsumesTheLastCloneAndLowersTheTarget)
{
    BuildSquad();
    Grow(2);
    const engine::Ref<engine::GameObject> last = formation->Clones().back();
    const CloneNotices notices;
    // A strike lowers the target along with the clone count, so the next sync does not bring a
    // replacement. With no clone left the call returns false and changes nothing, which is why the
    // log holds two notices for three calls.
    EXPECT_TRUE(formation->TryConsumeClone());
    EXPECT_EQ(formation->TargetCount(), 2);
    EXPECT_EQ(formation->CloneCount(), 1);
    EXPECT_FALSE(last->ActiveSelf());
    EXPECT_TRUE(formation->TryConsumeClone());
    EXPECT_FALSE(formation->TryConsumeClone()) << "no clone left";
    EXPECT_EQ(formation->TargetCount(), 1);
    EXPECT_EQ(notices.log, (Log{"Removed(1)", "Removed(1)"}));
}

TEST_F(PlayerFormationManagerTest, ACloneKilledThroughItsHealthIsReplacedFromThePoolAtTheNextSync)
{
    BuildSquad();
    Grow(2);
    // The reference stays usable after the clone's death, because a killed clone is switched off
    // and pooled rather than destroyed.
    engine::GameObject& first = *formation->Clones().front();
    CloneHealth& health = *first.GetComponent<CloneHealth>();
    const CloneNotices notices;
    // Unlike a consumed clone, one killed through its health leaves the target at 3. The formation
    // is then one short until something triggers a sync.
    health.TakeDamage(1);
    EXPECT_TRUE(health.IsDead());
    EXPECT_EQ(formation->TargetCount(), 3) << "the target stays";
    EXPECT_EQ(formation->CloneCount(), 1);
    EXPECT_EQ(formation->PooledCount(), 1);
    EXPECT_TRUE(notices.log.empty());
    // If a dead clone took damage again, it could enter the pool twice and later be handed out for
    // two places.
    health.TakeDamage(5); // dead: ignored
    EXPECT_EQ(formation->PooledCount(), 1);

    // Adding 0 only syncs. The same object comes back from the pool with full health, so the build
    // count stays at 2.
    formation->ApplyOperation(FormationOperation::Add, 0);
    EXPECT_EQ(formation->CloneCount(), 2);
    EXPECT_TRUE(first.ActiveSelf());
    EXPECT_FALSE(health.IsDead()) << "health reset as it rejoins";
    EXPECT_EQ(health.CurrentHealth(), 1);
    EXPECT_EQ(cloneBuilds, 2);
}

TEST_F(PlayerFormationManagerTest, ACloneWithoutAFormationSwitchesItselfOffWhenItsHealthRunsOut)
{
    engine::GameObject& loose = world->CreateObject("Loose");
    CloneHealth& health = loose.AddComponent<CloneHealth>();
    health.TakeDamage(0);
    EXPECT_TRUE(loose.ActiveSelf()) << "1 health, nothing taken";
    // The largest int checks extreme damage: 1 minus that value still fits in an int. With no
    // formation to pool the clone, its own object is simply switched off.
    health.TakeDamage(std::numeric_limits<int>::max());
    EXPECT_FALSE(loose.ActiveSelf());
}

// ---- strikes absorbed ----

TEST_F(PlayerFormationManagerTest, ClonesAbsorbStrikesFirstEveryHitsPerCloneStrikes)
{
    struct Case {
        int32_t hitsPerClone;
        int32_t clones;
        std::vector<int32_t> healthAfterEachStrike; // the struck member's
        std::vector<int32_t> clonesAfterEachStrike;
    };
    // Only every hitsPerClone-th strike has an effect: it takes a clone if there is one, otherwise
    // it hurts the member. With 3 and no clones, the third and sixth strikes cost 10 health each;
    // with one clone, the third takes the clone and the sixth the health. Strikes in between cost
    // nothing, and a setting of 0 behaves like 1.
    const std::vector<Case> cases = {
        {1, 3, {100, 100, 100, 90}, {2, 1, 0, 0}},
        {0, 1, {100, 90}, {0, 0}},
        {3, 0, {100, 100, 90, 90, 90, 80}, {0, 0, 0, 0, 0, 0}},
        {3, 1, {100, 100, 100, 100, 100, 90}, {1, 1, 0, 0, 0, 0}},
        {2, 1, {100, 100, 100, 90}, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hitsPerClone " << c.hitsPerClone << " clones " << c.clones);
        FreshWorld();
        BuildSquad({0.0f, 0.0f});
        SquadPlayerDamageReceiver* receiver = nullptr;
        // Comes after BuildSquad because the receiver is given the formation pointer, which has to
        // belong to this case's World.
        world->CreateObject("SquadHits", nullptr, [&](engine::GameObject& o) {
            receiver = &o.AddComponent<SquadPlayerDamageReceiver>();
            receiver->hitsPerClone = c.hitsPerClone;
            receiver->formationManager = formation;
        });
        // Clones are brought in before the first strike, so the strike count starts at zero with
        // the full number of clones present.
        Grow(c.clones);
        for (std::size_t i = 0; i < c.healthAfterEachStrike.size(); ++i) {
            SCOPED_TRACE(i);
            // No Step between strikes: health and clone count must already be right when the
            // trigger returns.
            EventManager::TriggerTargetedPlayerDamaged(members[0], 10);
            EXPECT_EQ(members[0]->Health()->CurrentHealth(), c.healthAfterEachStrike[i]);
            EXPECT_EQ(formation->CloneCount(), c.clonesAfterEachStrike[i]);
        }
        EXPECT_EQ(members[1]->Health()->CurrentHealth(), 100) << "only the struck member takes damage";
    }
}

// ---- the developer pickup ----

TEST_F(PlayerFormationManagerTest, ThePickupAppliesItsOperationOnEveryContactUnderAFormation)
{
    struct Case {
        bool destroyOnPickup;
        int32_t target;
        bool pickupLeft;
    };
    // Both cases expect 5, from 1 + 2 + 2. The pickup set to destroy itself still answers the
    // second contact, since it is removed only by the later Step.
    for (const Case& c : {Case{true, 5, false}, Case{false, 5, true}}) {
        SCOPED_TRACE(c.destroyOnPickup);
        FreshWorld();
        BuildSquad();
        // A Ref turns false once its object is destroyed, so it can be tested after the Step, when
        // a plain pointer would dangle.
        const engine::Ref<engine::GameObject> pickupObject = &world->CreateObject("Pickup");
        auto& pickup = pickupObject->AddComponent<PlayerFormationPickup>();
        pickup.operation = FormationOperation::Add;
        pickup.value = 2.0f;
        pickup.destroyOnPickup = c.destroyOnPickup;
        auto& memberCollider = members[0]->gameObject().AddComponent<engine::SphereCollider>();
        engine::GameObject& stranger = world->CreateObject("Stranger");
        auto& strangerCollider = stranger.AddComponent<engine::SphereCollider>();

        // Contacts are delivered by calling the handler directly, so neither collider has to be
        // placed or moved. The stranger comes first, while the target is still 1, to show that its
        // contact adds nothing.
        pickup.OnTriggerEnter(strangerCollider);
        EXPECT_EQ(formation->TargetCount(), 1) << "no formation above the stranger";
        pickup.OnTriggerEnter(memberCollider);
        pickup.OnTriggerEnter(memberCollider); // a second contact in the same step counts too
        EXPECT_EQ(formation->TargetCount(), c.target);
        Step();
        EXPECT_EQ(static_cast<bool>(pickupObject), c.pickupLeft);
    }
}

} // namespace
} // namespace game
