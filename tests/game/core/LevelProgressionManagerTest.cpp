#include "game/core/LevelProgressionManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HubRecorder.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "game/core/ContentDatabase.h"
#include "game/core/EventManager.h"
#include "game/core/GlobalConstants.h"
#include "game/core/GlobalDataManager.h"
#include "game/core/LaneLayout.h"
#include "game/core/LevelController.h"
#include "support/WorldFixture.h"

namespace game {
namespace {

using Notices = std::vector<std::string>;

// A scene with a level runner that can start any level: each level holds one obstacle event at the
// centre lane's first slot, which places nothing (there is no pickup spawner) and keeps it running.
class LevelProgressionManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        for (int i = 0; i < 10; ++i) {
            LevelConfig level;
            level.events.push_back({});
            level.events.back().eventType = LevelEventType::EmptyPowerup;
            content.Levels().Add("level_" + std::to_string(i), level);
        }
        recorder = &world->CreateObject("Recorder").AddComponent<testkit::HubRecorder>();
        engine::GameObject& lanes = world->CreateObject("Lanes");
        LaneLayout& layout = lanes.AddComponent<LaneLayout>();
        layout.centerLaneSlots = {engine::Ref<engine::GameObject>(&world->CreateObject("Center0", &lanes.transform()))};
        controller = &world->CreateObject("LevelController").AddComponent<LevelController>();
        controller->laneLayout = engine::Ref<LaneLayout>(&layout);
    }

    std::vector<LevelConfig*> Levels(int count)
    {
        std::vector<LevelConfig*> levels;
        for (int i = 0; i < count; ++i) levels.push_back(content.Levels().At(i));
        return levels;
    }
    LevelConfig* Level(int index) { return content.Levels().At(index); }

    static void Store(int32_t current, int32_t highest)
    {
        engine::Prefs::Default().SetInt(GlobalConstants::PrefsCurrentLevel, current);
        engine::Prefs::Default().SetInt(GlobalConstants::PrefsHighestLevelUnlocked, highest);
    }

    // The indices in the file on disk: a change must be saved, not only set in memory.
    struct Saved {
        int32_t current;
        int32_t highest;
        bool operator==(const Saved&) const = default;
    };
    Saved SavedProgress() const
    {
        engine::Prefs saved(dataFolder / "prefs.json");
        return {saved.GetInt(GlobalConstants::PrefsCurrentLevel, -99),
                saved.GetInt(GlobalConstants::PrefsHighestLevelUnlocked, -99)};
    }

    LevelProgressionManager& CreateProgression(std::vector<LevelConfig*> levels, bool withController = true,
                                               bool autoStart = true, std::shared_ptr<LevelRun> run = {})
    {
        LevelProgressionManager* progression = nullptr;
        world->CreateObject("Progression", nullptr, [&](engine::GameObject& o) {
            progression = &o.AddComponent<LevelProgressionManager>();
            progression->levelConfigs = std::move(levels);
            if (withController) progression->levelController = engine::Ref<LevelController>(controller);
            progression->autoStartOnGameStart = autoStart;
            progression->levelRun = std::move(run);
        });
        return *progression;
    }

    GlobalDataManager& CreateGlobalData()
    {
        GlobalDataManager* global = nullptr;
        world->CreateObject("GlobalData", nullptr, [&](engine::GameObject& o) {
            global = &o.AddComponent<GlobalDataManager>();
            global->stageConfigs = {&stage};
        });
        return *global;
    }

    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> out;
        for (const auto& line : logLines)
            if (line.level == engine::LogLevel::Warning) out.push_back(line.text);
        return out;
    }

    ContentDatabase content;
    StageConfig stage; // covers levels 0-9
    testkit::HubRecorder* recorder = nullptr;
    LevelController* controller = nullptr;
};

// ---- load ----

TEST_F(LevelProgressionManagerTest, LoadClampsTheStoredIndicesToTheLevelList)
{
    const struct {
        int levels;
        std::optional<int32_t> storedCurrent, storedHighest;
        int32_t current, highest;
    } cases[] = {
        {10, 7, 5, 5, 5},
        {10, -3, 4, 0, 4},
        {10, 12, 30, 9, 9},
        {10, 3, -2, 0, 0},
        {10, 2, 6, 2, 6},
        {10, std::nullopt, std::nullopt, 0, 0},
        {0, std::nullopt, std::nullopt, -1, -1}, // no levels: nothing to clamp into
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels << " levels, stored " << c.storedCurrent.value_or(-100) << "/"
                                        << c.storedHighest.value_or(-100));
        engine::Prefs::Default().DeleteAll();
        if (c.storedCurrent) engine::Prefs::Default().SetInt(GlobalConstants::PrefsCurrentLevel, *c.storedCurrent);
        if (c.storedHighest) engine::Prefs::Default().SetInt(GlobalConstants::PrefsHighestLevelUnlocked, *c.storedHighest);
        LevelProgressionManager& progression = CreateProgression(Levels(c.levels));
        EXPECT_EQ(progression.CurrentLevelIndex(), c.current);
        EXPECT_EQ(progression.HighestUnlockedLevel(), c.highest);
        EXPECT_EQ(progression.TotalLevels(), c.levels);
        EXPECT_EQ(progression.CurrentLevelConfig(), c.levels > 0 ? Level(c.current) : nullptr);
        EXPECT_EQ(engine::Prefs::Default().GetInt(GlobalConstants::PrefsCurrentLevel, -99), c.storedCurrent.value_or(-99))
            << "clamped values are written only with the next change";
        world->Destroy(progression.gameObject());
        Step();
    }
}

TEST_F(LevelProgressionManagerTest, LoadPushesBothIndicesToTheGlobalDataManager)
{
    Store(2, 3);
    GlobalDataManager& global = CreateGlobalData();
    Store(6, 8);
    CreateProgression(Levels(10));
    EXPECT_EQ(global.CurrentLevelIndex(), 6);
    EXPECT_EQ(global.HighestUnlockedLevel(), 8);
}

// ---- starting ----

TEST_F(LevelProgressionManagerTest, TheCurrentLevelStartsWhenTheGameStartsUnlessAutoStartIsOff)
{
    Store(4, 6);
    LevelProgressionManager& automatic = CreateProgression(Levels(10));
    EventManager::TriggerGameStarted();
    EXPECT_EQ(controller->CurrentConfig(), Level(4));
    EXPECT_EQ(automatic.CurrentLevelConfig(), Level(4));
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted"}));

    automatic.SetEnabled(false); // a disabled manager no longer hears the hub
    EventManager::TriggerGameStarted();
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted"}));

    CreateProgression(Levels(10), true, false);
    EventManager::TriggerGameStarted();
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted"}));
}

TEST_F(LevelProgressionManagerTest, StartingWithoutWhatItNeedsWarnsAndStartsNothing)
{
    Store(1, 2);
    const struct {
        const char* name;
        std::vector<LevelConfig*> levels;
        bool withController;
        const char* warning;
    } cases[] = {
        {"no controller", Levels(3), false, "LevelProgressionManager missing controller or configs."},
        {"no levels", {}, true, "LevelProgressionManager missing controller or configs."},
        {"empty entry", {Level(0), nullptr, Level(2)}, true,
         "LevelProgressionManager could not resolve current level config."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logLines.clear();
        LevelProgressionManager& progression = CreateProgression(c.levels, c.withController);
        progression.StartCurrentLevel();
        EXPECT_EQ(Warnings(), (std::vector<std::string>{c.warning}));
        EXPECT_EQ(controller->CurrentConfig(), nullptr);
        EXPECT_TRUE(recorder->notices.empty());
        world->Destroy(progression.gameObject());
        Step();
    }
}

// ---- results ----

TEST_F(LevelProgressionManagerTest, AWinUnlocksTheNextLevelOnlyWhenTheFrontierWasWon)
{
    const struct {
        int32_t current, highest;
        int32_t highestAfter;
        bool firstClear;
    } cases[] = {
        {3, 3, 4, true},
        {2, 5, 5, false},
        {9, 9, 9, true}, // the last level: nothing left to unlock, still a first clear
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.current << ", highest " << c.highest);
        Store(c.current, c.highest);
        GlobalDataManager& global = CreateGlobalData();
        LevelProgressionManager& progression = CreateProgression(Levels(10));
        recorder->Clear();
        progression.StartCurrentLevel();
        EventManager::TriggerEnemyDied(); // every event is out: this death wins the level

        const std::string resolved = c.firstClear ? "LevelCompletionResolved(true)" : "LevelCompletionResolved(false)";
        EXPECT_EQ(recorder->notices, (Notices{"LevelStarted", "LevelEnded(true)", "LevelCompleted", resolved}));
        EXPECT_EQ(progression.CurrentLevelIndex(), c.current) << "the claim moves on, not the win";
        EXPECT_EQ(progression.HighestUnlockedLevel(), c.highestAfter);
        EXPECT_EQ(SavedProgress(), (Saved{c.current, c.highestAfter}));
        EXPECT_EQ(global.CurrentLevelIndex(), c.current);
        EXPECT_EQ(global.HighestUnlockedLevel(), c.highestAfter);
        world->Destroy(progression.gameObject());
        world->Destroy(global.gameObject());
        Step();
    }
}

TEST_F(LevelProgressionManagerTest, EachWinOfTheLastLevelCountsAsAFirstClear)
{
    Store(9, 9);
    LevelProgressionManager& progression = CreateProgression(Levels(10));
    EventManager::TriggerLevelCompleted();
    EventManager::TriggerLevelCompleted();
    EXPECT_EQ(recorder->notices, (Notices{"LevelCompleted", "LevelCompletionResolved(true)", "LevelCompleted",
                                          "LevelCompletionResolved(true)"}));
    EXPECT_EQ(progression.HighestUnlockedLevel(), 9);
}

TEST_F(LevelProgressionManagerTest, ALossSavesTheClampedProgressAndPushesIt)
{
    Store(7, 5);
    GlobalDataManager& global = CreateGlobalData();
    LevelProgressionManager& progression = CreateProgression(Levels(10));
    global.SyncLevelData(0, 0); // forget the load's push: the loss must push again
    recorder->Clear();
    progression.StartCurrentLevel();
    EventManager::TriggerSquadDied();
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted", "LevelEnded(false)", "LevelFailed"}));
    EXPECT_EQ(SavedProgress(), (Saved{5, 5}));
    EXPECT_EQ(global.CurrentLevelIndex(), 5);
    EXPECT_EQ(global.HighestUnlockedLevel(), 5);
}

// ---- claim, retry and skip ----

TEST_F(LevelProgressionManagerTest, TheClaimStartsTheNextLevelWhileSomeAreLocked)
{
    Store(4, 4);
    GlobalDataManager& global = CreateGlobalData();
    LevelProgressionManager& progression = CreateProgression(Levels(10));
    EventManager::TriggerLevelCompleted(); // unlocks 5
    progression.StartNextLevel();
    EXPECT_EQ(progression.CurrentLevelIndex(), 5);
    EXPECT_EQ(controller->CurrentConfig(), Level(5));
    EXPECT_EQ(SavedProgress(), (Saved{5, 5}));
    EXPECT_EQ(global.CurrentLevelIndex(), 5);

    Store(3, 6);
    LevelProgressionManager& behind = CreateProgression(Levels(10));
    behind.StartNextLevel();
    EXPECT_EQ(behind.CurrentLevelIndex(), 4);
    EXPECT_EQ(behind.HighestUnlockedLevel(), 6);
    EXPECT_EQ(controller->CurrentConfig(), Level(4));
}

TEST_F(LevelProgressionManagerTest, WithEveryLevelUnlockedTheClaimDrawsAnyLevelFromTheGameRandomSource)
{
    Store(8, 8);
    LevelProgressionManager& progression = CreateProgression(Levels(10));
    EventManager::TriggerLevelCompleted(); // the first win of level 8 unlocks the last level
    ASSERT_EQ(progression.HighestUnlockedLevel(), 9);

    engine::Random::Seed(777);
    engine::RandomSource replay(777);
    for (int i = 0; i < 5; ++i) {
        progression.StartNextLevel();
        const int expected = replay.Range(0, 10);
        EXPECT_EQ(progression.CurrentLevelIndex(), expected);
        EXPECT_EQ(controller->CurrentConfig(), Level(expected));
        EXPECT_EQ(SavedProgress(), (Saved{expected, 9}));
    }

    std::set<int32_t> drawn;
    for (int i = 0; i < 300; ++i) {
        progression.StartNextLevel();
        drawn.insert(progression.CurrentLevelIndex());
    }
    EXPECT_EQ(drawn, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "the first and the last level included";
}

TEST_F(LevelProgressionManagerTest, TheRetryStartsTheCurrentLevelAgainAndPushes)
{
    Store(3, 5);
    GlobalDataManager& global = CreateGlobalData();
    LevelProgressionManager& progression = CreateProgression(Levels(10));
    progression.StartCurrentLevel();
    global.SyncLevelData(0, 0);
    progression.RestartCurrentLevel();
    EXPECT_EQ(recorder->notices, (Notices{"LevelStarted", "LevelStarted"}));
    EXPECT_EQ(controller->CurrentConfig(), Level(3));
    EXPECT_EQ(global.CurrentLevelIndex(), 3);
    EXPECT_EQ(global.HighestUnlockedLevel(), 5);
}

TEST_F(LevelProgressionManagerTest, TheSkipMovesOnUnlocksAndWrapsFromTheLastLevel)
{
    const struct {
        int32_t current, highest;
        int32_t currentAfter, highestAfter;
    } cases[] = {
        {9, 9, 0, 9},
        {4, 4, 5, 5},
        {2, 6, 3, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.current << ", highest " << c.highest);
        Store(c.current, c.highest);
        GlobalDataManager& global = CreateGlobalData();
        LevelProgressionManager& progression = CreateProgression(Levels(10));
        progression.SkipCurrentLevelAndStartNext();
        EXPECT_EQ(progression.CurrentLevelIndex(), c.currentAfter);
        EXPECT_EQ(progression.HighestUnlockedLevel(), c.highestAfter);
        EXPECT_EQ(controller->CurrentConfig(), Level(c.currentAfter));
        EXPECT_EQ(SavedProgress(), (Saved{c.currentAfter, c.highestAfter}));
        EXPECT_EQ(global.CurrentLevelIndex(), c.currentAfter);
        EXPECT_EQ(global.HighestUnlockedLevel(), c.highestAfter);
        world->Destroy(progression.gameObject());
        world->Destroy(global.gameObject());
        Step();
    }
}

TEST_F(LevelProgressionManagerTest, WithoutLevelsTheClaimAndTheSkipDoNothing)
{
    LevelProgressionManager& progression = CreateProgression({});
    progression.StartNextLevel();
    progression.SkipCurrentLevelAndStartNext();
    EXPECT_TRUE(recorder->notices.empty());
    EXPECT_TRUE(Warnings().empty());
    EXPECT_FALSE(engine::Prefs::Default().HasKey(GlobalConstants::PrefsCurrentLevel));
    EXPECT_EQ(progression.CurrentLevelIndex(), -1);
}

// ---- a level run ----

TEST_F(LevelProgressionManagerTest, ALevelRunPlaysItsLevelsInOrderWhicheverButtonEndsEach)
{
    Store(6, 8);
    GlobalDataManager& global = CreateGlobalData();
    const std::shared_ptr<LevelRun> run = LevelRun::Of(2, 5);
    LevelProgressionManager& progression = CreateProgression(Levels(10), true, true, run);
    recorder->Clear();

    EventManager::TriggerGameStarted();
    EXPECT_EQ(controller->CurrentConfig(), Level(2)) << "the run's first level, not the stored one";
    EXPECT_EQ(progression.CurrentLevelIndex(), 2);
    EXPECT_EQ(global.CurrentLevelIndex(), 2) << "the screens name the level that plays";
    EventManager::TriggerSquadDied();
    progression.RestartCurrentLevel();
    EXPECT_EQ(controller->CurrentConfig(), Level(3)) << "a retry in a run moves on: one try each";
    progression.StartNextLevel();
    EXPECT_EQ(controller->CurrentConfig(), Level(4));
    progression.SkipCurrentLevelAndStartNext();
    EXPECT_EQ(controller->CurrentConfig(), Level(5));
    EXPECT_TRUE(run->Over());

    recorder->Clear();
    progression.StartNextLevel();
    EXPECT_TRUE(recorder->notices.empty()) << "the run is over: nothing starts";
    EXPECT_EQ(controller->CurrentConfig(), Level(5));
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(SavedProgress(), (Saved{6, 8})) << "the player's place stays where it was";
    EXPECT_EQ(progression.HighestUnlockedLevel(), 8);
}

TEST_F(LevelProgressionManagerTest, ALevelRunPastTheFrontierShowsTheLevelThatPlays)
{
    GlobalDataManager& global = CreateGlobalData();
    LevelProgressionManager& progression = CreateProgression(Levels(10), true, true, LevelRun::Of(4, 4));
    EventManager::TriggerGameStarted();
    EXPECT_EQ(global.CurrentLevelIndex(), 4) << "not the fresh save's level 0";
    EXPECT_EQ(global.CurrentStage(), &stage);
    EXPECT_EQ(progression.HighestUnlockedLevel(), 0);
    EXPECT_EQ(SavedProgress(), (Saved{-99, -99})) << "nothing stored for it";
}

TEST_F(LevelProgressionManagerTest, ALevelRunEarnsOnlyWhatItPlays)
{
    const struct {
        const char* name;
        int32_t current, highest;
        int32_t level;
        int32_t highestAfter;
        bool firstClear;
    } cases[] = {
        {"a fresh save, a locked level won", 0, 0, 4, 0, false},
        {"the highest unlocked level won", 2, 4, 4, 5, true},
        {"a level behind the player won", 6, 8, 3, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store(c.current, c.highest);
        LevelProgressionManager& progression = CreateProgression(Levels(10), true, true, LevelRun::Of(c.level, c.level));
        recorder->Clear();
        EventManager::TriggerGameStarted();
        EventManager::TriggerEnemyDied(); // every event is out: this death wins the level
        const std::string resolved = c.firstClear ? "LevelCompletionResolved(true)" : "LevelCompletionResolved(false)";
        EXPECT_EQ(recorder->notices, (Notices{"LevelStarted", "LevelEnded(true)", "LevelCompleted", resolved}));
        EXPECT_EQ(SavedProgress(), (Saved{c.current, c.highestAfter}));
        world->Destroy(progression.gameObject());
        Step();
    }
}

} // namespace
} // namespace game
