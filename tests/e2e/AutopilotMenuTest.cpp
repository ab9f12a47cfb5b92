// The autopilot's way through the main menu, on the real scenes: it looks into the squad panel and
// buys what its coins cover (never in a level run), plays the furthest unlocked level from the
// list (a level run presses PLAY and leaves the stored place alone), and once, during its first
// win's message, goes home from the pause panel and plays on from the menu.
#include "app/Autopilot.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/GameHooks.h"
#include "e2e/GameplayFixture.h"
#include "game/core/GlobalConstants.h"
#include "game/scenes/MainMenuScene.h"
#include "game/squad/PlayerSquadManager.h"

namespace game::e2e {
namespace {

class AutopilotMenuTest : public GameplayFixture {
protected:
    void Start(int32_t coins, bool levelRun, int current = 0, int highest = 0)
    {
        engine::Prefs& prefs = engine::Prefs::Default();
        prefs.SetInt(GlobalConstants::PrefsCoins, coins);
        prefs.SetInt(GlobalConstants::PrefsCurrentLevel, current);
        prefs.SetInt(GlobalConstants::PrefsHighestLevelUnlocked, highest);
        prefs.Save();
        BootOptions boot;
        if (levelRun) boot.levelRun = LevelRun::Of(2, 3);
        ASSERT_TRUE(BootGame(*world, boot).ok);
        hooks.emplace(*world, levels);
        pilot.emplace(*world, levels, levelRun ? 3 : 0, levelRun ? 4 : 0);
        for (app::AutopilotRule& rule : app::MenuRules(levelRun)) pilot->AddRule(std::move(rule));
        for (app::AutopilotRule& rule : app::GameRules()) pilot->AddRule(std::move(rule));
    }
    bool PlayUntil(const std::function<bool()>& done, double seconds)
    {
        for (int frame = FramesIn(seconds); frame > 0; --frame) {
            pilot->Step();
            Step(1, Frame);
            levels.EndFrame(Frame);
            if (done()) return true;
        }
        return done();
    }
    bool InMenu() const { return world->Scenes().ActiveSceneName() == GlobalConstants::MainMenuScene; }

    app::LevelObserver levels;
    std::optional<app::GameHooks> hooks;
    std::optional<app::Autopilot> pilot;
};

TEST_F(AutopilotMenuTest, BuysWhatItCanAffordPlaysTheFrontierGoesHomeOnceAndPlaysOn)
{
    Start(600, false, 0, 1);
    ASSERT_TRUE(PlayUntil([this] { return recorder->counts.levelsStarted == 1; }, 10));
    EXPECT_TRUE(PlayerSquadManager::Instance()->IsUnlocked("commando")) << "500 of its 600 coins bought him";
    EXPECT_EQ(Progression().CurrentLevelIndex(), 1) << "the furthest unlocked level, not the stored one";
    EXPECT_EQ(engine::Prefs::Default().GetInt(GlobalConstants::PrefsCurrentLevel), 1) << "chosen from the list";

    ASSERT_TRUE(PlayUntil([this] { return recorder->counts.wins == 1; }, 240)) << "it wins level 2";
    ASSERT_TRUE(PlayUntil([this] { return InMenu(); }, 5)) << "home from the pause panel, during the win message";
    EXPECT_EQ(world->time().timeScale, 1.0f);
    ASSERT_TRUE(PlayUntil([this] { return recorder->counts.levelsStarted == 2; }, 10)) << "and plays on";
    EXPECT_EQ(Progression().CurrentLevelIndex(), 2) << "the new frontier";
    ASSERT_TRUE(PlayUntil([this] { return recorder->counts.wins == 2; }, 240));
    EXPECT_FALSE(PlayUntil([this] { return InMenu(); }, 4)) << "home only once";
}

TEST_F(AutopilotMenuTest, ALevelRunPressesPlayAndLeavesTheCoinsAndThePlaceAlone)
{
    Start(600, true, 5, 6);
    ASSERT_TRUE(PlayUntil([this] { return recorder->counts.levelsStarted == 1; }, 10));
    EXPECT_EQ(Progression().CurrentLevelIndex(), 2) << "the run's first level";
    EXPECT_FALSE(PlayerSquadManager::Instance()->IsUnlocked("commando"));
    EXPECT_EQ(Coins(), 600);
    EXPECT_EQ(engine::Prefs::Default().GetInt(GlobalConstants::PrefsCurrentLevel), 5);
}

} // namespace
} // namespace game::e2e
