// Home and back, as a player who keeps losing does it: lose the level, press home on the failed
// panel, play again from the main menu, and the scene is built anew and starts the level again.
// Five trips leave nothing behind: one squad, one of each kept manager, and as many hub handlers and
// objects as after the first.

#include "e2e/GameplayFixture.h"

#include <vector>

#include "game/combat/ProjectileVfxPoolManager.h"
#include "game/combat/ProjectilePoolManager.h"
#include "game/combat/SquadWeaponManager.h"
#include "game/combat/WeaponVisualPoolManager.h"
#include "game/core/GlobalDataManager.h"
#include "game/scenes/GameplayScreens.h"
#include "game/scenes/MainMenuScene.h"
#include "game/squad/PlayerSquadManager.h"

namespace game::e2e {
namespace {

namespace names = screen_names;

constexpr std::size_t StarterSquad = 3;
constexpr int Trips = 5;

class HomeRoundTripTest : public GameplayFixture {
protected:
    // The squad of a fresh level: the starters registered, alive, and no member beyond them.
    bool SquadReady() const
    {
        return LivingMembers().size() == StarterSquad && CountInScene<Player>() == StarterSquad;
    }

    void ExpectOneOfEachManager()
    {
        EXPECT_EQ(CountInScene<GameManager>(), 1u);
        EXPECT_EQ(CountInScene<EnemyPoolManager>(), 1u);
        EXPECT_EQ(CountInScene<WeaponVisualPoolManager>(), 1u);
        EXPECT_EQ(CountInScene<ProjectileVfxPoolManager>(), 1u);
        EXPECT_EQ(CountInScene<GlobalDataManager>(), 1u);
        EXPECT_EQ(CountInScene<EconomyManager>(), 1u);
        EXPECT_EQ(CountInScene<PlayerSquadManager>(), 1u);
        EXPECT_EQ(CountInScene<ProjectilePoolManager>(), 1u);
        EXPECT_EQ(CountInScene<SquadWeaponManager>(), 1u);
    }

    // Fight, be struck down, wait for the failed panel, press home and play again from the menu.
    void LoseGoHomeAndPlayAgain()
    {
        ASSERT_TRUE(Tap(names::FightButton));
        StepSeconds(1);
        StrikeDownTheSquad();
        ASSERT_TRUE(StepUntil([this] { return Showing(names::HomeButton); }, 3)) << "the failed panel follows the loss";
        ASSERT_TRUE(Tap(names::HomeButton));
        ASSERT_TRUE(StepUntil([this] { return Showing(menu_names::PlayButton); }, 3)) << "home is the main menu";
        EXPECT_EQ(GameManager::Instance(), nullptr);
        ASSERT_TRUE(Tap(menu_names::PlayButton));
    }

    struct Footprint {
        std::size_t handlers = 0;
        std::size_t objects = 0;
    };
    // Taken at the same moment of every trip: the squad stands and 2 s of the level have passed,
    // long enough for the prewarm and the level's first enemies, before the fight begins.
    Footprint Measure()
    {
        StepSeconds(2);
        return {EventManager::TotalHandlerCount(), world->ObjectCount()};
    }
};

TEST_F(HomeRoundTripTest, FiveTripsHomeRebuildTheSceneAndStartTheLevelWithNothingLeftBehind)
{
    Boot();
    ASSERT_TRUE(StepUntil([this] { return SquadReady(); }, 2));
    ExpectOneOfEachManager();
    const int level = Progression().CurrentLevelIndex();

    std::vector<Footprint> footprints;
    for (int trip = 1; trip <= Trips; ++trip) {
        SCOPED_TRACE("trip " + std::to_string(trip));
        const engine::Ref<GameManager> oldRoot(&Root());
        LoseGoHomeAndPlayAgain();
        ASSERT_TRUE(StepUntil([&] { return !oldRoot && recorder->counts.levelsStarted == trip + 1; }, 5))
            << "home rebuilds the scene, and the new scene starts a level";
        EXPECT_EQ(recorder->counts.losses, trip);
        EXPECT_EQ(Progression().CurrentLevelIndex(), level) << "a loss leaves the player on the same level";
        EXPECT_TRUE(Showing(names::FightButton));

        ASSERT_TRUE(StepUntil([this] { return SquadReady(); }, 2)) << "the squad spawns, once";
        EXPECT_EQ(recorder->counts.levelsStarted, trip + 1) << "one level start per trip";
        ExpectOneOfEachManager();
        ExpectEveryHandleHeldByItsOwner();
        footprints.push_back(Measure());
        EXPECT_EQ(CountInScene<Player>(), StarterSquad);
    }

    // The kept pools (gun models, effects, idle enemies) fill over the first two trips; from then on
    // every trip looks the same. The hub never grows.
    for (std::size_t i = 1; i < footprints.size(); ++i)
        EXPECT_EQ(footprints[i].handlers, footprints[0].handlers) << "trip " << i + 1;
    for (std::size_t i = 2; i < footprints.size(); ++i)
        EXPECT_EQ(footprints[i].objects, footprints[1].objects) << "trip " << i + 1;
    EXPECT_FALSE(Logged("", engine::LogLevel::Error)) << "no error on any trip";
}

} // namespace
} // namespace game::e2e
