// The whole road of the game, as a player walks it on a phone: the real "Gameplay" scene booted
// headless, every press a touch on a real button. Level 1 is won by the squad's own fire; level 2
// is lost to enemy strikes; the claim and the retry each bring a fresh level; and after the World
// is built anew from the data folder, the progress and the coins are still there.

#include "e2e/GameplayFixture.h"

#include "engine/ui/Graphic.h"
#include "game/core/GlobalDataManager.h"
#include "game/scenes/GameContent.h"

namespace game::e2e {
namespace {

constexpr int FirstClearReward = 100; // coins the level-complete panel pays for a first win
constexpr std::size_t StarterSquad = 3;

class GameplayFlowTest : public GameplayFixture {
protected:
    // The squad of a freshly started level: every member registered, alive and at full health.
    bool SquadReady() const
    {
        const std::vector<Player*> members = LivingMembers();
        if (members.size() != StarterSquad) return false;
        for (const Player* p : members)
            if (p->Health()->CurrentHealth() != p->Health()->MaxHealth()) return false;
        return true;
    }
    std::string LevelNumberShown(const char* panel) const
    {
        const engine::GameObject* object = Widget(panel);
        const engine::Transform* label = object != nullptr ? object->transform().Find("LevelNumber") : nullptr;
        const engine::Text* text = label != nullptr ? label->gameObject().GetComponent<engine::Text>() : nullptr;
        return text != nullptr ? text->text : "(no label)";
    }
};

TEST_F(GameplayFlowTest, WinsClaimsLosesRetriesAndKeepsProgressAcrossARestart)
{
    Boot();
    ASSERT_EQ(world->Scenes().ActiveSceneName(), "Gameplay");
    Step(1, Frame);
    EXPECT_EQ(recorder->counts.levelsStarted, 1) << "the scene starts the stored level at once";
    EXPECT_EQ(Progression().CurrentLevelIndex(), 0);
    ASSERT_TRUE(StepUntil([this] { return SquadReady(); }, 1)) << "the three starters spawn";
    EXPECT_TRUE(Showing("FightButton"));
    EXPECT_FALSE(Showing("ClaimButton"));
    EXPECT_EQ(Coins(), 0);

    // ---- level 1: the squad fires on its own and wins ----
    ASSERT_TRUE(Tap("FightButton"));
    EXPECT_EQ(recorder->counts.fights, 1);
    EXPECT_TRUE(Root().IsFightActive());
    EXPECT_FALSE(Showing("FightButton"));
    ASSERT_TRUE(StepUntil([this] { return Runner().IsLevelEnded(); }, 120)) << "level 1 never ended";
    ASSERT_EQ(recorder->counts.wins, 1);
    EXPECT_EQ(recorder->counts.losses, 0);
    EXPECT_GT(recorder->counts.enemiesDied, 0);
    EXPECT_EQ(recorder->counts.enemiesDied, recorder->counts.enemiesSpawned) << "won with every enemy dead";
    EXPECT_FALSE(Root().IsFightActive());

    // The first clear pays at once and is saved before the panel even shows.
    EXPECT_TRUE(Showing("WinMessage"));
    EXPECT_FALSE(Showing("ClaimButton"));
    EXPECT_EQ(Coins(), FirstClearReward);
    EXPECT_EQ(StoredInts()["Coins"], FirstClearReward);
    EXPECT_EQ(StoredInts()["HighestLevelUnlocked"], 1);
    EXPECT_EQ(StoredInts()["CurrentLevelIndex"], 0);
    ASSERT_TRUE(StepUntil([this] { return Showing("ClaimButton"); }, 2)) << "the complete panel follows the message";
    EXPECT_FALSE(Showing("WinMessage"));
    EXPECT_TRUE(Showing("DoubleRewardButton"));
    EXPECT_EQ(LevelNumberShown("LevelCompletePanel"), "1");

    // ---- claim: the overlay, then level 2 ----
    ASSERT_TRUE(Tap("ClaimButton"));
    EXPECT_TRUE(Showing("LoadingPanel"));
    EXPECT_FALSE(Showing("ClaimButton"));
    ASSERT_TRUE(StepUntil([this] { return recorder->counts.levelsStarted == 2; }, 2)) << "the claim starts the next level";
    EXPECT_EQ(Progression().CurrentLevelIndex(), 1);
    EXPECT_EQ(StoredInts()["CurrentLevelIndex"], 1);
    EXPECT_EQ(Coins(), FirstClearReward) << "the claim pays nothing more";
    EXPECT_TRUE(Showing("FightButton"));
    ASSERT_TRUE(StepUntil([this] { return SquadReady() && !Showing("LoadingPanel"); }, 1));
    ExpectEveryHandleHeldByItsOwner();

    // ---- level 2: the enemies strike the squad down ----
    ASSERT_TRUE(Tap("FightButton"));
    StepSeconds(1);
    StrikeDownTheSquad();
    Step(1, Frame);
    EXPECT_EQ(recorder->counts.squadDeaths, 1);
    ASSERT_EQ(recorder->counts.losses, 1);
    EXPECT_TRUE(Runner().IsLevelEnded());
    EXPECT_TRUE(Showing("LoseMessage"));
    ASSERT_TRUE(StepUntil([this] { return Showing("RetryButton"); }, 2)) << "the failed panel follows the message";
    EXPECT_TRUE(Showing("HomeButton"));
    EXPECT_TRUE(Showing("SkipButton"));
    EXPECT_EQ(LevelNumberShown("LevelFailedPanel"), "2");
    EXPECT_EQ(StoredInts()["HighestLevelUnlocked"], 1) << "a loss unlocks nothing";
    EXPECT_EQ(StoredInts()["Coins"], FirstClearReward);

    // ---- retry: the same level again, with the whole squad back ----
    ASSERT_TRUE(Tap("RetryButton"));
    EXPECT_TRUE(Showing("LoadingPanel"));
    ASSERT_TRUE(StepUntil([this] { return recorder->counts.levelsStarted == 3; }, 2)) << "the retry restarts the level";
    EXPECT_EQ(Progression().CurrentLevelIndex(), 1);
    EXPECT_FALSE(Runner().IsLevelEnded());
    ASSERT_TRUE(StepUntil([this] { return SquadReady() && !Showing("LoadingPanel"); }, 1));
    EXPECT_TRUE(Showing("FightButton"));
    ExpectEveryHandleHeldByItsOwner();

    // ---- a new World from the same data folder ----
    RestartFromDisk();
    EXPECT_FALSE(Logged("never released", engine::LogLevel::Warning)) << "the old World left handles behind";
    const std::map<std::string, int> stored = StoredInts();
    EXPECT_EQ(stored.at("CurrentLevelIndex"), 1);
    EXPECT_EQ(stored.at("HighestLevelUnlocked"), 1);
    EXPECT_EQ(stored.at("Coins"), FirstClearReward);

    Step(1, Frame);
    EXPECT_EQ(Progression().CurrentLevelIndex(), 1);
    EXPECT_EQ(Progression().HighestUnlockedLevel(), 1);
    ASSERT_NE(GlobalDataManager::Instance(), nullptr);
    EXPECT_EQ(GlobalDataManager::Instance()->CurrentLevelIndex(), 1);
    EXPECT_EQ(Coins(), FirstClearReward);
    EXPECT_EQ(Runner().CurrentConfig(), GameContent::Current()->Levels().At(1)) << "play resumes at level 2";
    EXPECT_TRUE(Showing("FightButton"));
}

TEST_F(GameplayFlowTest, NoHandleOutlivesTheWorld)
{
    Boot();
    ASSERT_TRUE(StepUntil([this] { return LivingMembers().size() == StarterSquad; }, 1));
    ASSERT_TRUE(Tap("FightButton"));
    StepSeconds(3); // enemies on the move, bullets and flashes in flight
    EXPECT_GT(world->System<engine::Assets>().OutstandingHandles(), 0u);
    world.reset();
    EXPECT_FALSE(Logged("never released", engine::LogLevel::Warning));
    EXPECT_FALSE(Logged("", engine::LogLevel::Error)) << "no error at any point";
}

} // namespace
} // namespace game::e2e
