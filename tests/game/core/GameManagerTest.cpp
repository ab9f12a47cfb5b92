/*
 * Builds GameManager objects in the world of a WorldFixture, steps frames, raises events on the
 * static EventManager hub, and reads back the instance, the fight flag and the references. A root
 * claims the instance as soon as its component is added, while its start work waits for the next
 * Step, so tests check the state on both sides of that Step. SceneAnnouncements must be
 * constructed before the Step whose announcements it is to hear. Hub subscriptions are static and
 * outlast any one world, so teardown ends by checking that none are left.
 */
#include "game/core/GameManager.h"

#include "game/core/EventManager.h"
#include "game/core/GlobalDataManager.h"
#include "game/core/IBannerAds.h"
#include "game/squad/PlayerSquadManager.h"
#include "game/squad/SquadPlayerSpawner.h"
#include "support/WorldFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

// Writes the scene announcements it hears into a log, for as long as it lives.
struct SceneAnnouncements {
    std::vector<std::string> log;
    SceneAnnouncements()
    {
        // The hub keeps this object's address, so the destructor has to remove the same two
        // handlers. Otherwise a later announcement would call into a dead local.
        EventManager::OnGameplaySceneShown.Add<&SceneAnnouncements::Shown>(this);
        EventManager::OnGameStarted.Add<&SceneAnnouncements::Started>(this);
    }
    ~SceneAnnouncements()
    {
        EventManager::OnGameplaySceneShown.Remove<&SceneAnnouncements::Shown>(this);
        EventManager::OnGameStarted.Remove<&SceneAnnouncements::Started>(this);
    }
    // A copy would never have been added to the hub, yet its destructor would still try to remove
    // handlers, so copying is ruled out.
    SceneAnnouncements(const SceneAnnouncements&) = delete;
    SceneAnnouncements& operator=(const SceneAnnouncements&) = delete;
    void Shown() { log.push_back("GameplaySceneShown"); }
    void Started() { log.push_back("GameStarted"); }
};

class GameManagerTest : public testing_support::WorldFixture {
protected:
    // The count is taken after the base teardown, because components that are still alive in the
    // world hold subscriptions until then. Local SceneAnnouncements are already gone, as the test
    // body has returned.
    void TearDown() override
    {
        WorldFixture::TearDown();
        EXPECT_EQ(EventManager::TotalHandlerCount(), 0u) << "a subscriber outlived its World";
    }

    // The returned root has already claimed or been refused the instance, but it has not started.
    // A test can therefore still set its fields before the first Step.
    GameManager& Root(const std::string& name = "GameManager")
    {
        return world->CreateObject(name).AddComponent<GameManager>();
    }
};

using Log = std::vector<std::string>;

// ---- the instance ----

TEST_F(GameManagerTest, TheFirstCopyIsTheInstanceAndASecondDestroysItsOwnObject)
{
    SceneAnnouncements heard;
    GameManager& first = Root("first");
    EXPECT_EQ(GameManager::Instance(), &first);
    GameManager& second = Root("second");
    // The handle is taken while the duplicate still exists. Destruction is marked at once but
    // completes during Step, after which the plain reference dangles and only the handle may be
    // asked.
    engine::Ref<GameManager> secondRef(&second);
    EXPECT_TRUE(second.gameObject().IsBeingDestroyed());
    EXPECT_FALSE(second.IsActiveAndEnabled());

    Step();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(world->FindObject("second"), nullptr);
    EXPECT_EQ(GameManager::Instance(), &first);
    // Only the instance announced the scene, and only the instance follows the fight.
    EXPECT_EQ(heard.log, (Log{"GameplaySceneShown", "GameStarted"}));
    // A duplicate that had stayed subscribed would raise the handler count to 2, so the count of 1
    // shows that it never joined or has left.
    EventManager::TriggerFightStarted();
    EXPECT_TRUE(first.IsFightActive());
    EXPECT_EQ(EventManager::OnFightStarted.HandlerCount(), 1u);
}

TEST_F(GameManagerTest, TheInstanceIsUnsetOnceItsObjectIsDestroyed)
{
    GameManager& root = Root();
    // This frame lets the root start, so the test destroys one that has been running, not one that
    // was merely created.
    Step();
    world->Destroy(root.gameObject());
    EXPECT_EQ(GameManager::Instance(), &root); // destruction waits for the end of the frame
    Step();
    EXPECT_EQ(GameManager::Instance(), nullptr);

    // With the instance unset, a newcomer takes the role instead of being treated as a duplicate.
    GameManager& next = Root("next");
    EXPECT_EQ(GameManager::Instance(), &next);
}

TEST_F(GameManagerTest, ReloadingTheSceneGivesAFreshInstanceWithNoFightActive)
{
    // The callback builds the scene's content, and LoadScene runs it before returning. That is why
    // the instance can be read right after the second load without another Step.
    world->Scenes().Register("Gameplay", [](engine::World& w) { w.CreateObject("GameManager").AddComponent<GameManager>(); });
    ASSERT_TRUE(world->Scenes().LoadScene("Gameplay"));
    Step();
    const engine::Ref<GameManager> first(GameManager::Instance());
    ASSERT_TRUE(first);
    // The flag has to be true before the reload. Otherwise finding it false on the new instance
    // would prove nothing.
    EventManager::TriggerFightStarted();
    ASSERT_TRUE(first->IsFightActive());

    ASSERT_TRUE(world->Scenes().LoadScene("Gameplay"));
    // The new instance may reuse the freed one's address, so identity is the handle's.
    const engine::Ref<GameManager> second(GameManager::Instance());
    ASSERT_TRUE(second);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second == first);
    EXPECT_FALSE(second->IsFightActive());
}

// ---- start ----

TEST_F(GameManagerTest, StartAnnouncesTheSceneThenStartsTheGame)
{
    SceneAnnouncements heard;
    Root();
    EXPECT_TRUE(heard.log.empty()); // not at creation: before the first frame
    Step();
    EXPECT_EQ(heard.log, (Log{"GameplaySceneShown", "GameStarted"}));
    // Three more frames leave the log at two entries, so the start work runs once and not per
    // frame.
    Step(3);
    EXPECT_EQ(heard.log.size(), 2u);
}

// An ad manager that notes each banner request in the scene log.
class BannerRequests : public engine::Component, public IBannerAds {
public:
    // Set by the test after AddComponent, hence after Awake. It must be non-null before the first
    // showBanner call, which comes during Step.
    std::vector<std::string>* log = nullptr;
    void showBanner() override { log->push_back("showBanner"); }

protected:
    // Awake registers this component as the kept ad manager and OnDestroy releases it. The pairing
    // ends the registration together with the component.
    void Awake() override { _keptBannerAds.Keep(*this); }
    void OnDestroy() override { _keptBannerAds.Release(*this); }
};

TEST_F(GameManagerTest, StartAsksTheAdManagerForTheBannerBeforeItAnnouncesTheScene)
{
    SceneAnnouncements heard;
    // Sharing one log between the ad manager and the hub listener is what makes the order of their
    // calls comparable.
    world->CreateObject("AdmobManager").AddComponent<BannerRequests>().log = &heard.log;
    Root();
    Step();
    EXPECT_EQ(heard.log, (Log{"showBanner", "GameplaySceneShown", "GameStarted"}));
}

TEST_F(GameManagerTest, StartTakesTheGlobalDataInstanceWhenUnset)
{
    SceneAnnouncements heard;
    GameManager& alone = Root();
    Step();
    EXPECT_EQ(alone.GlobalDataManager(), nullptr);
    EXPECT_EQ(heard.log, (Log{"GameplaySceneShown", "GameStarted"})); // announced all the same
    // The first root must be fully gone before the next one is made, or the second would count as
    // a duplicate and destroy itself.
    world->Destroy(alone.gameObject());
    Step();

    // The data object exists before the second root is created, so the null checked below comes
    // from the timing of the lookup and not from missing data.
    GlobalDataManager& data = world->CreateObject("GlobalData").AddComponent<GlobalDataManager>();
    GameManager& root = Root();
    EXPECT_EQ(root.GlobalDataManager(), nullptr); // taken at start, not at creation
    Step();
    EXPECT_EQ(root.GlobalDataManager(), &data);
}

TEST_F(GameManagerTest, StartHandsTheSquadSpawnerToTheRosterItTakes)
{
    auto& roster = world->CreateObject("Roster").AddComponent<PlayerSquadManager>();
    auto& spawner = world->CreateObject("Squad").AddComponent<SquadPlayerSpawner>();
    GameManager& root = Root();
    // Set before the first Step, since the start work passes this spawner on to the roster. The
    // roster reference is left unset so that the root has to find it itself.
    root.squadSpawner = engine::Ref<SquadPlayerSpawner>(&spawner);
    Step();
    EXPECT_EQ(root.playerSquadManager.Get(), &roster);
    EXPECT_EQ(roster.squadSpawner.Get(), &spawner);
}

// ---- the fight flag ----

TEST_F(GameManagerTest, TheFightIsActiveFromTheFightButtonToTheEndOfTheLevel)
{
    // Both outcomes must clear the flag. Each pass uses its own root and destroys it at the end,
    // so the next pass does not create a duplicate.
    for (bool won : {true, false}) {
        SCOPED_TRACE(won ? "won" : "lost");
        GameManager& root = Root();
        Step();
        EXPECT_FALSE(root.IsFightActive());
        // Starting a level does not raise the flag by itself; the fight event has to follow.
        EventManager::TriggerLevelStarted();
        EXPECT_FALSE(root.IsFightActive());
        EventManager::TriggerFightStarted();
        EXPECT_TRUE(root.IsFightActive());
        EventManager::TriggerLevelEnded(won);
        EXPECT_FALSE(root.IsFightActive());
        // A replayed level waits for the button again.
        EventManager::TriggerLevelStarted();
        EXPECT_FALSE(root.IsFightActive());
        EventManager::TriggerFightStarted();
        EXPECT_TRUE(root.IsFightActive());
        world->Destroy(root.gameObject());
        Step();
    }
}

TEST_F(GameManagerTest, ADisabledRootIgnoresTheFight)
{
    GameManager& root = Root();
    Step();
    root.SetEnabled(false);
    EventManager::TriggerFightStarted();
    EXPECT_FALSE(root.IsFightActive());
    // Enabling brings back no event raised in the meantime, so the fight is triggered a second
    // time.
    root.SetEnabled(true);
    EventManager::TriggerFightStarted();
    EXPECT_TRUE(root.IsFightActive());
}

// ---- references and scene change ----

TEST_F(GameManagerTest, PlayerIsTheSquadRootWhileItExists)
{
    GameManager& root = Root();
    EXPECT_EQ(root.Player(), nullptr);
    engine::GameObject& squad = world->CreateObject("Squad");
    root.player = &squad;
    EXPECT_EQ(root.Player(), &squad);
    // Once the squad object is gone the accessor gives null and not a stale pointer, so callers
    // can test the result.
    world->Destroy(squad);
    Step();
    EXPECT_EQ(root.Player(), nullptr);
    // These references were never assigned and the world holds nothing to take them from, so they
    // are still null after the root has started.
    EXPECT_EQ(root.LevelProgression(), nullptr);
    EXPECT_EQ(root.UIManager(), nullptr);
    EXPECT_EQ(root.SquadSpawner(), nullptr);
    EXPECT_EQ(root.GlobalDataManager(), nullptr);
}

TEST_F(GameManagerTest, ReturnToMainMenuLoadsTheMenuOnTheNextFrame)
{
    world->Scenes().Register("MainMenu", [](engine::World& w) { w.CreateObject("Menu"); });
    GameManager& root = Root();
    Step();
    // The call only requests the change: the root is still the instance when it returns. The
    // following Step swaps the scenes, which destroys the root and unsets the instance.
    root.ReturnToMainMenu();
    EXPECT_EQ(GameManager::Instance(), &root);
    Step();
    EXPECT_EQ(world->Scenes().ActiveSceneName(), "MainMenu");
    EXPECT_NE(world->FindObject("Menu"), nullptr);
    EXPECT_EQ(GameManager::Instance(), nullptr);
}

} // namespace
} // namespace game
