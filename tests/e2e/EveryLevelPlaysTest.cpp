// Every shipped level, played by the autopilot in the real scene: a level is won only once every
// enemy it authors has appeared. The win rule ends a level at the death that empties the count once
// its last event was dispatched, so a level whose last event comes before its waves have brought
// their enemies is won with a wave cut short; this catches such content.
#include "app/Autopilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "e2e/GameplayFixture.h"
#include "engine/platform/Prefs.h"
#include "game/core/ContentLoader.h"
#include "game/core/GlobalConstants.h"

namespace {

using game::e2e::Frame;

constexpr int Attempts = 3;           // the bot may lose a level; one of these must be a win
constexpr double LevelSeconds = 240;  // far beyond the longest level

// Enemies a level brings when nothing cuts it short: a group or wave of fewer than one brings one.
int AuthoredEnemies(const game::LevelConfig& level)
{
    int count = 0;
    for (const game::LevelConfig::LevelEvent& e : level.events) {
        if (e.eventType == game::LevelEventType::EnemyGroup) count += std::max(1, e.enemyGroupCount);
        else if (e.eventType == game::LevelEventType::EnemyWave) count += std::max(1, e.enemyCount);
    }
    return count;
}

int ShippedLevelCount()
{
    static const int count = game::ContentLoader::Load(SQUADLANES_CONTENT_DIR).database.Levels().Count();
    return count;
}

class EveryLevelPlaysTest : public game::e2e::GameplayFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        GameplayFixture::SetUp();
        // The player has reached this level: the game opens on it.
        engine::Prefs& prefs = engine::Prefs::Default();
        prefs.SetInt(game::GlobalConstants::PrefsCurrentLevel, GetParam());
        prefs.SetInt(game::GlobalConstants::PrefsHighestLevelUnlocked, GetParam());
        prefs.Save();
        Boot();
        pilot.emplace(*world, levels, 0, 0);
        for (app::AutopilotRule& rule : app::GameRules()) pilot->AddRule(std::move(rule));
    }

    bool PlayUntil(const std::function<bool()>& done, double seconds)
    {
        for (int frame = game::e2e::FramesIn(seconds); frame > 0; --frame) {
            pilot->Step();
            Step(1, Frame);
            levels.EndFrame(Frame);
            if (done()) return true;
        }
        return done();
    }

    app::LevelObserver levels;
    std::optional<app::Autopilot> pilot;
};

TEST_P(EveryLevelPlaysTest, AWinBringsEveryEnemyTheLevelAuthors)
{
    const int index = GetParam();
    ASSERT_LT(index, static_cast<int>(Progression().levelConfigs.size()));
    const int authored = AuthoredEnemies(*Progression().levelConfigs[static_cast<std::size_t>(index)]);
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        ASSERT_TRUE(PlayUntil([this, attempt] { return recorder->counts.levelsStarted == attempt; }, 15))
            << "attempt " << attempt << " never started";
        ASSERT_EQ(Progression().CurrentLevelIndex(), index) << "a retry plays the same level";
        const int spawnedBefore = recorder->counts.enemiesSpawned;
        const int winsBefore = recorder->counts.wins;
        ASSERT_TRUE(PlayUntil([this] { return Runner().IsLevelEnded(); }, LevelSeconds))
            << "level " << index + 1 << " had not ended after " << LevelSeconds << " s";
        if (recorder->counts.wins == winsBefore) continue; // lost: the bot retries
        EXPECT_EQ(recorder->counts.enemiesSpawned - spawnedBefore, authored)
            << "level " << index + 1 << " was won before all of its enemies appeared";
        return;
    }
    FAIL() << "the autopilot lost level " << index + 1 << " " << Attempts << " times";
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, EveryLevelPlaysTest, ::testing::Range(0, ShippedLevelCount()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Level" + std::to_string(info.param + 1);
                         });

} // namespace
