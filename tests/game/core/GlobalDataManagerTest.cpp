/*
 * Checks how GlobalDataManager maps levels to stages, counts the covered levels and clamps the
 * current and highest indices, whether they come from stored preferences or from SyncLevelData.
 * The preferences are read during creation, so they have to be stored before Create. A typed suite
 * then runs the same instance and lifetime tests on GlobalDataManager and EconomyManager. Both
 * accept one live instance, and a test that needs another must first let the old object go.
 */
#include "game/core/GlobalDataManager.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/core/EconomyManager.h"
#include "game/core/GlobalConstants.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

// A stage covers the levels from start to start + count - 1, so a start of 10 with a count of 10
// means levels 10 to 19.
StageConfig Stage(std::string name, int32_t start, int32_t count)
{
    StageConfig stage;
    stage.stageName = std::move(name);
    stage.startLevelIndex = start;
    stage.levelCount = count;
    return stage;
}

class GlobalDataManagerTest : public testing_support::WorldFixture {
protected:
    GlobalDataManager& Create(std::vector<StageConfig*> stages)
    {
        GlobalDataManager* manager = nullptr;
        // The stages are assigned inside the setup callback because the manager clamps the loaded
        // indices against them at creation. Assigning them afterwards would be too late for the
        // values the tests read without a Step.
        world->CreateObject("GlobalData", nullptr, [&](engine::GameObject& o) {
            manager = &o.AddComponent<GlobalDataManager>();
            manager->stageConfigs = std::move(stages);
        });
        return *manager;
    }

    // Call this before Create, since an existing manager does not see the new values by itself.
    static void Store(int32_t current, int32_t highest)
    {
        engine::Prefs::Default().SetInt(GlobalConstants::PrefsCurrentLevel, current);
        engine::Prefs::Default().SetInt(GlobalConstants::PrefsHighestLevelUnlocked, highest);
    }

    // Together the two stages cover levels 0 to 19 without a gap, which makes 19 the highest valid
    // index in the clamping tests.
    StageConfig first = Stage("Desert", 0, 10);
    StageConfig second = Stage("Harbour", 10, 10);
};

TEST_F(GlobalDataManagerTest, EachLevelMapsToTheFirstStageThatHoldsIt)
{
    StageConfig overlapping = Stage("Overlap", 5, 10);
    StageConfig empty = Stage("Nothing", 30, -5); // ends at 29, before it starts: holds no level
    // The null entry keeps its place, so the first real stage has index 1. Level 7 lies in both
    // the first stage (0-9) and the overlapping one (5-14), and the earlier entry wins. Level 15
    // is past the overlap and falls to index 3.
    GlobalDataManager& manager = Create({nullptr, &first, &overlapping, &second, &empty});
    const struct {
        int32_t level;
        int32_t stage;
    } cases[] = {{0, 1}, {7, 1}, {9, 1}, {10, 2}, {12, 2}, {14, 2}, {15, 3}, {19, 3},
                 {20, -1}, {25, -1}, {29, -1}, {30, -1}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(manager.GetStageIndexForLevel(c.level), c.stage);
    }
}

TEST_F(GlobalDataManagerTest, TotalLevelsFollowTheLastLevelOfTheStages)
{
    // The total is the highest last level plus one, not the sum of the counts. Levels 0-9 with
    // 20-24 give 25 even though 10-19 belong to nobody, and the order of the stages makes no
    // difference.
    StageConfig far = Stage("Far", 20, 5);
    StageConfig nearEmpty = Stage("None", 40, 0); // ends at 39 though it holds no level
    const struct {
        std::vector<StageConfig*> stages;
        int32_t total;
    } cases[] = {
        {{}, 0},
        {{nullptr, nullptr}, 0},
        {{&first, &second}, 20},
        {{&second, &first}, 20},
        {{&first, nullptr, &far}, 25},
        {{&first, &nearEmpty}, 40},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        GlobalDataManager& manager = Create(cases[i].stages);
        EXPECT_EQ(manager.GetTotalLevels(), cases[i].total);
        EXPECT_EQ(manager.TotalLevels(), cases[i].total);
        // The old manager has to be gone before the next case, or the next Create would produce a
        // duplicate that destroys itself.
        world->Destroy(manager.gameObject());
        Step();
    }
}

TEST_F(GlobalDataManagerTest, TotalLevelsSaturateForAStageThatEndsAtTheInt32Maximum)
{
    // The last level would be 2147483642 + 9 = 2147483651, which is beyond the int32 maximum of
    // 2147483647. The total has to stop at that maximum and not wrap to a negative number.
    StageConfig huge = Stage("Huge", std::numeric_limits<int32_t>::max() - 5, 10);
    GlobalDataManager& manager = Create({&first, &huge});
    EXPECT_EQ(manager.GetTotalLevels(), std::numeric_limits<int32_t>::max());
}

// With 20 levels covered, 30/30 becomes 19/19 and negative values become 0. The highest index also
// bounds the current one, so 7/5 loads as 5/5.
TEST_F(GlobalDataManagerTest, LoadClampsTheStoredIndicesToTheCoveredLevels)
{
    const struct {
        int32_t storedCurrent, storedHighest;
        int32_t current, highest, stage;
        const char* stageName;
    } cases[] = {
        {30, 30, 19, 19, 1, "Harbour"},
        {12, 15, 12, 15, 1, "Harbour"},
        {7, 5, 5, 5, 0, "Desert"},
        {-4, -2, 0, 0, 0, "Desert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.storedCurrent << "/" << c.storedHighest);
        Store(c.storedCurrent, c.storedHighest);
        GlobalDataManager& manager = Create({&first, &second});
        EXPECT_EQ(manager.CurrentLevelIndex(), c.current);
        EXPECT_EQ(manager.HighestUnlockedLevel(), c.highest);
        EXPECT_EQ(manager.CurrentStageIndex(), c.stage);
        ASSERT_NE(manager.CurrentStage(), nullptr);
        EXPECT_EQ(manager.CurrentStageName(), c.stageName);
        // Clamping affects the values in memory. The stored ones stay as they were, so loading
        // alone does not lower a player's saved progress.
        EXPECT_EQ(engine::Prefs::Default().GetInt(GlobalConstants::PrefsCurrentLevel), c.storedCurrent)
            << "the clamped values are not written";
        world->Destroy(manager.gameObject());
        Step();
    }
}

TEST_F(GlobalDataManagerTest, SyncClampsAndRecomputesTheStage)
{
    GlobalDataManager& manager = Create({&first, &second});
    manager.SyncLevelData(12, 15);
    EXPECT_EQ(manager.CurrentLevelIndex(), 12);
    EXPECT_EQ(manager.HighestUnlockedLevel(), 15);
    EXPECT_EQ(manager.CurrentStage(), &second);

    // The given 3 replaces the earlier highest of 15 and pulls the current level from 8 down to 3.
    // The stage is recomputed from that clamped level, hence the first one.
    manager.SyncLevelData(8, 3);
    EXPECT_EQ(manager.CurrentLevelIndex(), 3) << "current never passes highest";
    EXPECT_EQ(manager.CurrentStageName(), "Desert");

    manager.SyncLevelData(30, 30);
    EXPECT_EQ(manager.CurrentLevelIndex(), 19);
    EXPECT_EQ(manager.HighestUnlockedLevel(), 19);
}

TEST_F(GlobalDataManagerTest, ALevelOutsideEveryStageHasNoStageAndAnEmptyName)
{
    StageConfig later = Stage("Later", 20, 10); // levels 10-19 belong to no stage
    GlobalDataManager& manager = Create({&first, &later});
    // The total is 30, so 15 passes the clamp unchanged although no stage holds it. A valid level
    // index therefore does not guarantee a stage, and callers must handle -1 and null.
    manager.SyncLevelData(15, 15);
    EXPECT_EQ(manager.CurrentLevelIndex(), 15);
    EXPECT_EQ(manager.CurrentStageIndex(), -1);
    EXPECT_EQ(manager.CurrentStage(), nullptr);
    EXPECT_EQ(manager.CurrentStageName(), "");
}

TEST_F(GlobalDataManagerTest, WithoutStagesTheIndicesAreKeptAsGiven)
{
    GlobalDataManager& manager = Create({});
    // With a total of 0 there is no range to clamp to. Even the rule that current stays at or
    // below highest is not applied, so 25 remains above 3.
    manager.SyncLevelData(25, 3);
    EXPECT_EQ(manager.CurrentLevelIndex(), 25);
    EXPECT_EQ(manager.HighestUnlockedLevel(), 3);
    EXPECT_EQ(manager.TotalLevels(), 0);
    EXPECT_EQ(manager.CurrentStageIndex(), -1);
    EXPECT_EQ(manager.CurrentStageName(), "");
}

// ---- the two long-lived singletons share their start and lifetime ----

template <class T>
class LongLivedSingletonTest : public testing_support::WorldFixture {
protected:
    // The flag is set in the setup callback because keeping the object across scene loads is
    // decided at creation.
    T& Create(bool persist, const char* name = "Singleton")
    {
        T* created = nullptr;
        world->CreateObject(name, nullptr, [&](engine::GameObject& o) {
            created = &o.AddComponent<T>();
            created->persistBetweenScenes = persist;
        });
        return *created;
    }
};

using Singletons = ::testing::Types<GlobalDataManager, EconomyManager>;
// Each TYPED_TEST below is instantiated once for each of the two types, with TypeParam naming the
// type under test.
TYPED_TEST_SUITE(LongLivedSingletonTest, Singletons);

TYPED_TEST(LongLivedSingletonTest, ASecondCopyDestroysItsOwnObjectAtCreation)
{
    // Members of the fixture need this-> here, because the base class depends on the template
    // parameter and plain names would not be looked up in it.
    TypeParam& original = this->Create(true, "Original");
    TypeParam& copy = this->Create(true, "Copy");
    // The handle stays usable after the Step that removes the copy, whereas the reference to the
    // copy dangles from then on.
    engine::Ref<engine::GameObject> copyObject(&copy.gameObject());
    EXPECT_EQ(TypeParam::Instance(), &original);
    EXPECT_TRUE(copyObject->IsBeingDestroyed());
    EXPECT_FALSE(copy.IsActiveAndEnabled()) << "a destroyed copy is never enabled";
    this->Step();
    EXPECT_FALSE(copyObject);
    EXPECT_EQ(TypeParam::Instance(), &original);
}

TYPED_TEST(LongLivedSingletonTest, APersistentInstanceOutlivesASceneLoadAndALaterCopyDestroysItself)
{
    TypeParam& kept = this->Create(true, "Kept");
    engine::Ref<engine::GameObject> keptObject(&kept.gameObject());
    engine::Ref<engine::GameObject> sceneCopy;
    // The callback runs inside LoadScene, while the captured local handle is still in scope. It
    // creates a second persistent object to compete with the one that was kept.
    this->world->Scenes().Register("Next", [this, &sceneCopy](engine::World&) {
        sceneCopy = engine::Ref<engine::GameObject>(&this->Create(true, "SceneCopy").gameObject());
    });
    ASSERT_TRUE(this->world->Scenes().LoadScene("Next"));
    // The scene's copy is marked for destruction during the load, and this frame completes it.
    // Before that its handle would still be valid.
    this->Step();
    EXPECT_TRUE(keptObject);
    EXPECT_FALSE(sceneCopy);
    EXPECT_EQ(TypeParam::Instance(), &kept);
}

TYPED_TEST(LongLivedSingletonTest, AnInstanceWhoseObjectIsGoneCountsAsUnset)
{
    TypeParam& local = this->Create(false, "SceneOnly");
    EXPECT_FALSE(this->world->IsKeptOnLoad(local.gameObject()));
    this->world->Scenes().Register("Next", [](engine::World&) {});
    // Loading removes the object that was not kept before the call returns, so the instance is
    // already unset without a Step. The reference to it must not be used from here on.
    ASSERT_TRUE(this->world->Scenes().LoadScene("Next"));
    EXPECT_EQ(TypeParam::Instance(), nullptr);

    TypeParam& next = this->Create(false, "Replacement");
    EXPECT_EQ(TypeParam::Instance(), &next);
    EXPECT_FALSE(next.gameObject().IsBeingDestroyed());
}

} // namespace
} // namespace game
