/*
 * Drives the stage scenery manager frame by frame through level starts and checks what is shown,
 * what waits hidden and how many asset loads are held. A level start only queues a refresh; the
 * next frame reads the stage, and a swap then loads its scenery, waits, creates it hidden and
 * shows it one frame later, when the old scenery goes. The tests interrupt that path at chosen
 * frames, so their Step counts depend on the default delay. Each test leaves its manager to
 * TearDown, which destroys it and checks that no scenery or load outlives it.
 */
#include "game/core/StageEnvironmentManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/GlobalDataManager.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

// Three stages of ten levels: a meadow, a wasteland and one without scenery; a fourth names a
// template nothing registered.
class StageEnvironmentManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The template library is shared by the whole process, so each test gets its own key
        // prefix, such as "stagetest/0/", and cannot meet templates registered by another test.
        static std::atomic<int> counter{0};
        const std::string prefix = "stagetest/" + std::to_string(counter++) + "/";
        meadowKey = engine::AssetKey(prefix + "meadow");
        wastelandKey = engine::AssetKey(prefix + "wasteland");
        for (const engine::AssetKey& key : {meadowKey, wastelandKey}) {
            // The name is copied into the lambda because the library keeps it beyond this loop.
            // The one child it creates carries the key as its name, which is how Shown() tells
            // which template was built.
            engine::TemplateLibrary::Register(key, [name = key.key](engine::GameObject& root) {
                root.world().CreateObject(name, &root.transform());
            });
        }
        // The default level count of 10 makes the four stages cover 0 to 9, 10 to 19, 20 to 29 and
        // 30 to 39. The tests pick their level numbers by these ranges.
        meadow = AddStage("meadow_stage", 0, meadowKey);
        wasteland = AddStage("wasteland_stage", 10, wastelandKey);
        AddStage("bare_stage", 20, engine::AssetKey());
        AddStage("lost_stage", 30, engine::AssetKey(prefix + "nowhere"));

        world->CreateObject("GlobalData", nullptr, [&](engine::GameObject& o) {
            global = &o.AddComponent<GlobalDataManager>();
            for (int i = 0; i < content.Stages().Count(); ++i) global->stageConfigs.push_back(content.Stages().At(i));
        });
        root = &world->CreateObject("Gameplay").AddComponent<GameManager>();
        root->globalDataManager = global;
        manager = &world->CreateObject("StageEnvironment").AddComponent<StageEnvironmentManager>();
        manager->stageRecords = &content.Stages();
    }

    void TearDown() override
    {
        // Taken before the manager is destroyed, because afterwards there is no manager left to
        // ask. The Ref turns false once its object is gone.
        const engine::Ref<engine::GameObject> shown = manager->CurrentEnvironment();
        world->Destroy(manager->gameObject());
        // Destruction is carried out during a frame, so the checks need this step first.
        Step();
        EXPECT_FALSE(shown) << "the manager's destruction takes its scenery";
        EXPECT_EQ(assets().OutstandingHandles(), 0u) << "and releases both loads";
        engine::TemplateLibrary::Unregister(meadowKey);
        engine::TemplateLibrary::Unregister(wastelandKey);
        WorldFixture::TearDown();
    }

    // The returned pointer is compared with CurrentStage() later, after more stages have been
    // added, so a record has to keep its address in the database.
    StageConfig* AddStage(const std::string& id, int32_t start, engine::AssetKey scenery)
    {
        StageConfig stage;
        stage.stageName = "Stage " + id;
        stage.startLevelIndex = start;
        stage.environmentPrefab = std::move(scenery);
        return content.Stages().Add(id, stage);
    }

    engine::Assets& assets() { return world->System<engine::Assets>(); }

    // A level of `levelIndex` starts (the progression has pushed its index already).
    void StartLevel(int32_t levelIndex)
    {
        // The event carries no level index; the data must be in place by the time the queued
        // refresh reads it. 39 is the last level the four stages cover.
        global->SyncLevelData(levelIndex, 39);
        EventManager::TriggerLevelStarted();
    }

    // The name of the template the shown scenery came from, or "" when none is shown.
    std::string Shown() const
    {
        const engine::GameObject* shown = manager->CurrentEnvironment();
        // Scenery that exists but is inactive counts as not shown.
        if (shown == nullptr || !shown->ActiveSelf() || shown->transform().ChildCount() == 0) return "";
        return shown->transform().GetChild(0)->gameObject().name;
    }

    // Scenery objects still standing under the manager (shown, hidden or staged).
    std::size_t SceneriesStanding() const
    {
        std::size_t n = 0;
        // An object marked for destruction may still be listed as a child, so such children are
        // left out of the count.
        for (const engine::Transform* child : manager->transform().Children())
            if (!child->gameObject().IsBeingDestroyed()) ++n;
        return n;
    }

    // Plays the first level to its scenery: a refresh frame, a load frame, the delay, the staged frame.
    void ShowMeadow()
    {
        StartLevel(0);
        // Five frames are a whole swap with the default delay, as the frame table of the next test
        // lays out.
        Step(5);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(Shown(), meadowKey.key);
    }

    ContentDatabase content;
    engine::AssetKey meadowKey, wastelandKey;
    StageConfig* meadow = nullptr;
    StageConfig* wasteland = nullptr;
    GlobalDataManager* global = nullptr;
    GameManager* root = nullptr;
    StageEnvironmentManager* manager = nullptr;
};

TEST_F(StageEnvironmentManagerTest, ALevelStartShowsItsStageSceneryFramesLater)
{
    StartLevel(0);
    EXPECT_TRUE(manager->IsRefreshQueued()) << "the stage is read one frame later";
    EXPECT_FALSE(manager->IsSwapping());
    // After each frame: swapping, a hidden scenery waiting, what is shown.
    const struct {
        bool swapping;
        bool staged;
        // Frame 1 reads the stage and starts the swap, frame 2 completes the load, frame 3 is
        // spent on the delay, frame 4 creates the scenery hidden and frame 5 shows it. Without a
        // delay the hidden scenery would already stand in frame 2.
        const char* shown;
    } frames[] = {{true, false, ""}, {true, false, ""}, {true, false, ""}, {true, true, ""}, {false, false, "meadow"}};
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        Step();
        EXPECT_EQ(manager->IsSwapping(), frames[i].swapping);
        EXPECT_EQ(manager->StagedEnvironment() != nullptr, frames[i].staged);
        if (frames[i].staged) {
            EXPECT_FALSE(manager->StagedEnvironment()->ActiveSelf());
        }
        // The table's "meadow" only marks that something is shown; the real name carries the
        // prefix of this test.
        EXPECT_EQ(Shown(), frames[i].shown[0] == '\0' ? "" : meadowKey.key);
    }
    EXPECT_EQ(manager->CurrentStage(), meadow);
    // The load stays held for as long as the scenery made from it is shown.
    EXPECT_EQ(assets().OutstandingHandles(meadowKey), 1u);
}

TEST_F(StageEnvironmentManagerTest, TheNextLevelOfTheSameStageLoadsNothing)
{
    ShowMeadow();
    engine::GameObject* shown = manager->CurrentEnvironment();
    StartLevel(1);
    // One frame more than a full swap takes, so an unwanted reload would have come to its end.
    Step(6);
    EXPECT_FALSE(manager->IsSwapping());
    EXPECT_EQ(manager->CurrentEnvironment(), shown);
    EXPECT_EQ(assets().OutstandingHandles(meadowKey), 1u);
    EXPECT_EQ(assets().PendingOperations(), 0u);
}

TEST_F(StageEnvironmentManagerTest, TheOldSceneryStaysUntilTheNewOneShows)
{
    ShowMeadow();
    const engine::Ref<engine::GameObject> old = manager->CurrentEnvironment();
    StartLevel(10);
    // The same timetable as a first swap: the wasteland is loaded and staged in frames 1 to 4
    // while the meadow stays visible, and frame 5 exchanges them.
    for (int frame = 1; frame <= 4; ++frame) {
        Step();
        EXPECT_EQ(Shown(), meadowKey.key) << "frame " << frame;
    }
    Step();
    EXPECT_EQ(Shown(), wastelandKey.key);
    EXPECT_EQ(manager->CurrentStage(), wasteland);
    // One more frame lets the destruction of the old scenery finish before the Ref is read.
    Step();
    EXPECT_FALSE(old) << "destroyed in the frame the new one showed";
    EXPECT_EQ(assets().OutstandingHandles(meadowKey), 0u);
    EXPECT_EQ(assets().OutstandingHandles(wastelandKey), 1u);
    EXPECT_EQ(SceneriesStanding(), 1u);
}

TEST_F(StageEnvironmentManagerTest, ALevelStartWhileLoadingReplacesTheSwap)
{
    ShowMeadow();
    // A slow load keeps the swap in its loading phase when the second level start arrives.
    assets().SetLoadDelayFrames(wastelandKey, 5);
    StartLevel(10);
    Step(2); // the wasteland's load is under way
    ASSERT_EQ(assets().OutstandingHandles(wastelandKey), 1u);
    // Level 11 belongs to the wasteland too, but that stage is not shown yet, so the refresh
    // starts the swap afresh instead of treating it as done.
    StartLevel(11);
    Step();
    // Two handles here would mean that the abandoned load was never released.
    EXPECT_EQ(assets().OutstandingHandles(wastelandKey), 1u) << "the first load released, a second one started";
    EXPECT_EQ(assets().PendingOperations(), 1u);
    Step(10);
    EXPECT_EQ(Shown(), wastelandKey.key);
    EXPECT_EQ(assets().OutstandingHandles(wastelandKey), 1u);
}

// A swap stopped while its new scenery waits hidden must take that scenery with it, not leave it
// standing in the scene without the load it was made from.
TEST_F(StageEnvironmentManagerTest, ASwapStoppedWhileStagedTakesItsHiddenSceneryWithIt)
{
    const struct {
        const char* name;
        bool levelStart; // else disabling
        std::size_t wastelandHandles; // after the stop
    } cases[] = {{"a level start", true, 1}, {"disabling", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager->SetEnabled(true);
        ShowMeadow();
        StartLevel(10);
        if (c.levelStart) {
            // Its refresh comes a frame later: in the frame the swap has just staged its scenery.
            Step(3);
            // Frame 4 then does both: the swap creates its hidden scenery, and the refresh stops
            // that swap and starts a new one. The new load accounts for the one handle expected in
            // this case.
            StartLevel(11);
        } else {
            // Frame 4 leaves the scenery staged but not shown; disabling now has to remove it,
            // with no new swap to follow.
            Step(4);
            const engine::Ref<engine::GameObject> staged = manager->StagedEnvironment();
            ASSERT_TRUE(staged);
            ASSERT_FALSE(staged->ActiveSelf());
            manager->SetEnabled(false);
            Step();
            EXPECT_FALSE(staged) << "the hidden scenery is destroyed with its swap";
        }
        Step();
        EXPECT_EQ(manager->StagedEnvironment(), nullptr);
        EXPECT_EQ(Shown(), meadowKey.key) << "what was shown stays";
        EXPECT_EQ(assets().OutstandingHandles(wastelandKey), c.wastelandHandles);
        EXPECT_EQ(SceneriesStanding(), 1u);

        // Leave for the next case with nothing shown.
        manager->SetEnabled(true);
        // Level 20 has no scenery, so nothing needs loading and the refresh alone clears the
        // meadow. The next case can then play its full swap again.
        StartLevel(20);
        Step(2);
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(assets().OutstandingHandles(), 0u);
    }
}

TEST_F(StageEnvironmentManagerTest, DisablingWhileLoadingReleasesTheLoadAndKeepsWhatIsShown)
{
    ShowMeadow();
    StartLevel(10);
    // The refresh has run and the load has started, but no scenery exists yet.
    Step(1);
    manager->SetEnabled(false);
    EXPECT_FALSE(manager->IsSwapping());
    EXPECT_EQ(assets().OutstandingHandles(wastelandKey), 0u);
    // Long enough for a swap that survived the disabling to replace the meadow.
    Step(6);
    EXPECT_EQ(Shown(), meadowKey.key);
    EventManager::TriggerLevelStarted();
    EXPECT_FALSE(manager->IsRefreshQueued()) << "disabled: it listens to nothing";
}

TEST_F(StageEnvironmentManagerTest, WithoutADelayTheSceneryIsCreatedWhenTheLoadCompletes)
{
    for (int32_t delay : {0, -1}) {
        SCOPED_TRACE(delay);
        manager->environmentSwapDelayFrames = delay;
        // The second pass asks for the other stage, since the meadow is already shown by then and
        // would start no swap. A delay of -1 has to behave like 0.
        StartLevel(delay == 0 ? 0 : 10);
        Step(2); // the refresh, then the load completes
        // Even without a delay the new scenery spends one frame hidden before it is shown.
        EXPECT_NE(manager->StagedEnvironment(), nullptr);
        Step();
        EXPECT_EQ(Shown(), delay == 0 ? meadowKey.key : wastelandKey.key);
    }
}

TEST_F(StageEnvironmentManagerTest, AskingForTheShownStageLeavesARunningSwapAlone)
{
    ShowMeadow();
    StartLevel(10);
    Step(2);
    ASSERT_TRUE(manager->IsSwapping());
    // The refresh compares the requested stage with the one shown, not with the one being loaded.
    // The meadow matches, so nothing is started or stopped, and the wasteland appears in the fifth
    // frame after its own level start.
    StartLevel(2); // the meadow again, which is shown
    Step(4);
    EXPECT_EQ(Shown(), wastelandKey.key) << "the swap went on and replaced it";
}

TEST_F(StageEnvironmentManagerTest, WhatIsShownWhenAStageCannotShowItsScenery)
{
    const struct {
        const char* name;
        int32_t level;   // -1: no game root
        bool meadowStays;
        const char* error;
    } cases[] = {
        {"a stage without scenery clears", 20, false, nullptr},
        {"a failed load keeps the old", 30, true,
         "Failed to load stage environment prefab for stage 'lost_stage': "},
        {"no game root clears", -1, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that an error logged by one cannot satisfy the check of
        // another.
        logLines.clear();
        root->gameObject().SetActive(true);
        ShowMeadow();
        if (c.level < 0) {
            // With the game root gone the refresh has no stage to find, and the shown meadow is
            // cleared as for a stage without scenery.
            world->Destroy(root->gameObject());
            Step();
            EventManager::TriggerLevelStarted();
        } else {
            StartLevel(c.level);
        }
        Step(6);
        EXPECT_EQ(Shown(), c.meadowStays ? meadowKey.key : "");
        // Keeping the old scenery means keeping its load as well; clearing it must release both.
        EXPECT_EQ(assets().OutstandingHandles(meadowKey), c.meadowStays ? 1u : 0u);
        EXPECT_EQ(SceneriesStanding(), c.meadowStays ? 1u : 0u);
        if (c.error != nullptr) {
            EXPECT_TRUE(Logged(c.error, engine::LogLevel::Error));
        }
        if (c.level < 0) break; // the root is gone for good
        // Clears the meadow, so ShowMeadow in the next case goes through a real load instead of
        // finding it shown already.
        StartLevel(20);
        Step(2);
    }
}

} // namespace
} // namespace game
