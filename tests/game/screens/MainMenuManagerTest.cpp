/*
 * Checks the menu's rules on stored progress: which levels are locked, current or completed, which
 * stage a level belongs to, and what selecting, playing and quitting do. Progress travels through
 * the preferences: the manager reads it when it is created, so a test must store it first, and
 * selecting a level writes it back. Playing writes nothing and requests the gameplay scene, which
 * is active after the next frame.
 */
#include "game/screens/MainMenuManager.h"

#include <gtest/gtest.h>

#include "game/core/GlobalDataManager.h"
#include "game/screens/MainMenuTestData.h"
#include "game/screens/MenuFixture.h"

namespace game {
namespace {

using menu_test::MenuFixture;

class MainMenuManagerTest : public MenuFixture {
protected:
    // The stages are assigned in the builder, so they are in place before the menu's first frame.
    // A second call adds another menu to the same world and points menu at the newest.
    MainMenuManager& MakeMenu(std::vector<StageConfig*> stageConfigs)
    {
        world->CreateObject("Menu", nullptr, [&](engine::GameObject& o) {
            menu = &o.AddComponent<MainMenuManager>();
            menu->stageConfigs = std::move(stageConfigs);
        });
        return *menu;
    }
};

TEST_F(MainMenuManagerTest, ProgressIsReadAtCreationWithTheCurrentLevelNeverAboveTheHighest)
{
    // The case without stored progress has to come first, while the preferences are still empty.
    // In {7, 3} the current level is lowered to 3.
    const struct {
        bool stored;
        int current, highest;
        int readCurrent, readHighest;
    } cases[] = {{false, 0, 0, 0, 0}, {true, 2, 5, 2, 5}, {true, 7, 3, 3, 3}, {true, 40, 40, 40, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + "/" + std::to_string(c.highest));
        if (c.stored) StoreProgress(c.current, c.highest);
        // Progress is read at creation, so each case needs a new manager; a world of its own keeps
        // it apart from the others.
        engine::World fresh;
        engine::GameObject& o = fresh.CreateObject("Menu");
        const auto& m = o.AddComponent<MainMenuManager>();
        EXPECT_EQ(m.CurrentLevelIndex(), c.readCurrent);
        EXPECT_EQ(m.HighestUnlockedLevel(), c.readHighest) << "not compared with the number of levels";
    }
}

TEST_F(MainMenuManagerTest, LevelRulesAroundTheFrontierAndTheStoredStars)
{
    StoreProgress(0, 4);
    // The key ends in the zero-based level index, so these stars belong to the level displayed as
    // number 3.
    engine::Prefs::Default().SetInt("LevelStars_2", 3);
    const MainMenuManager& m = MakeMenu({});
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.IsLevelLocked(i), i > 4);
        // Current here means the highest unlocked level, 4, and not the stored choice, which is 0.
        EXPECT_EQ(m.IsLevelCurrent(i), i == 4);
        EXPECT_EQ(m.IsLevelCompleted(i), i < 4);
        EXPECT_EQ(m.GetLevelStars(i), i == 2 ? 3 : 0);
    }
    EXPECT_EQ(MainMenuManager::GetDisplayLevelNumber(0), 1);
}

TEST_F(MainMenuManagerTest, AStageIsFoundByItsRangeSkippingEmptyEntries)
{
    // A stage takes a first level and a count: A covers 0 to 9, B 10 to 19, Overlap 5 to 24. The
    // first match wins, so level 10 is B's. Indices count the empty entry, which makes A stage 1.
    // None has no levels, so 40 finds nothing.
    const MainMenuManager& m = MakeMenu({nullptr, Stage("A", 0, 10), Stage("B", 10, 10), Stage("Overlap", 5, 20),
                                         Stage("None", 40, 0)});
    const struct {
        int level, stage;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {19, 2}, {22, 3}, {24, 3}, {25, -1}, {40, -1}, {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(m.GetStageIndexForLevel(c.level), c.stage) << c.level;
    EXPECT_EQ(MakeMenu({}).GetStageIndexForLevel(0), -1) << "no stages";
}

TEST_F(MainMenuManagerTest, SelectingALevelStoresItAndSyncsTheGlobalData)
{
    StoreProgress(0, 3);
    auto& global = *world->CreateObject("Global", nullptr, [&](engine::GameObject& o) {
        o.AddComponent<GlobalDataManager>().stageConfigs = {Stage("A", 0, 10)};
    }).GetComponent<GlobalDataManager>();
    MainMenuManager& m = MakeMenu({});

    // A refused choice leaves the current level as it was.
    EXPECT_FALSE(m.TrySelectLevel(4)) << "above the frontier";
    EXPECT_EQ(m.CurrentLevelIndex(), 0);
    EXPECT_TRUE(m.TrySelectLevel(2)) << "a completed level";
    EXPECT_EQ(m.CurrentLevelIndex(), 2);
    // The choice reaches the global data within the same call; no frame is stepped in between.
    EXPECT_EQ(global.CurrentLevelIndex(), 2);
    EXPECT_EQ(global.HighestUnlockedLevel(), 3);
    EXPECT_TRUE(m.TrySelectLevel(-5));
    EXPECT_EQ(m.CurrentLevelIndex(), 0) << "a negative index is the first level";

    m.TrySelectLevel(3);
    world.reset(); // the choice is on disk, not only in memory
    // Setting the file again makes the preferences read from disk, so a value that was never saved
    // would be missing.
    engine::Prefs::SetDefaultFile(dataFolder / "prefs.json");
    EXPECT_EQ(engine::Prefs::Default().GetInt(GlobalConstants::PrefsCurrentLevel), 3);
    // The test dropped the fixture's world above; this leaves a valid one for whatever runs after
    // the test body.
    world = std::make_unique<engine::World>();
}

TEST_F(MainMenuManagerTest, StartAnnouncesTheMenuAndPlayLoadsTheStoredLevelWithoutWritingIt)
{
    // The menu reads the current level as 3, but the store keeps 7. If playing saved the menu's
    // value, the last check would find 3.
    StoreProgress(7, 3);
    BuildMenu({{Stage("A", 0, 10)}});
    world->CreateObject("Play").AddComponent<engine::Button>();
    Step();
    EXPECT_EQ(journal.back(), "menu shown");
    menu->StartGameplay();
    Step();
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "Gameplay");
    EXPECT_EQ(engine::Prefs::Default().GetInt(GlobalConstants::PrefsCurrentLevel), 7) << "play writes nothing";
}

TEST_F(MainMenuManagerTest, QuitEndsTheGameAndAnEmptySceneNameLoadsNothing)
{
    MainMenuManager& m = MakeMenu({});
    // Without a scene name StartGameplay must request nothing, even after two frames.
    m.gameplaySceneName.clear();
    m.StartGameplay();
    Step(2);
    EXPECT_TRUE(world->Scenes().ActiveSceneName().empty());
    m.QuitGame();
    EXPECT_TRUE(world->IsQuitRequested());
}

TEST_F(MainMenuManagerTest, TestDataWritesTheChosenProgressBeforeItsFirstFrameOnlyWhenAsked)
{
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply);
        // Resets the store for both passes, so the unapplied pass has known values to keep.
        StoreProgress(1, 1);
        world->CreateObject("TestData", nullptr, [&](engine::GameObject& o) {
            auto& data = o.AddComponent<MainMenuTestData>();
            data.applyOnStart = apply;
            data.currentLevelIndex = 6;
            data.highestUnlockedLevel = 9;
        });
        Step();
        const auto stored = engine::Prefs::Default().GetInt(GlobalConstants::PrefsHighestLevelUnlocked);
        EXPECT_EQ(stored, apply ? 9 : 1);
        EXPECT_EQ(engine::Prefs::Default().GetInt(GlobalConstants::PrefsCurrentLevel), apply ? 6 : 1);
        // The test data must save what it writes, not just set it in memory.
        EXPECT_FALSE(engine::Prefs::Default().HasUnsavedChanges());
    }
}

} // namespace
} // namespace game
