// Strikes on the squad: the damage receiver's routing and the roster's death bookkeeping.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "SquadFixture.h"
#include "game/squad/SquadPlayerDamageReceiver.h"

namespace game {
namespace {

using testkit::Names;
using testkit::RosterOptions;
using Log = std::vector<std::string>;

// Runs the roster, the spawner and the damage receiver together. Strikes enter through the event
// hub, and results are read from the members' health, the spawner's list and the recorded notices.
class SquadDeathTest : public testkit::SquadFixture {
protected:
    void SetUp() override
    {
        SquadFixture::SetUp();
        UseLineLayouts();
        for (const char* id : {"a", "b", "c"}) AddCharacter(id);
        // Level 9 keeps this one out of the starters and so out of the first squad, which leaves
        // it free to join during a level.
        AddCharacter("granted", 9, 0);
    }

    // A gameplay scene with the roster's squad spawned (at most `size` members) and one damage receiver.
    void StartScene(int32_t size, float deathDelay = 1.5f, int32_t hitsPerClone = 1)
    {
        // Loads finish inside the call, and the spawner gets a budget of 10 with no start delay,
        // so the members are there when this method returns and no test has to step frames first.
        Assets().SetCompleteInsideCall(true);
        RosterOptions options;
        options.maxSquadSize = size;
        options.playerDeathDisableDelay = deathDelay;
        roster = CreateRoster(options).squad;
        spawner = &CreateSpawner({}, 10, 0);
        world->CreateObject("SquadHits", nullptr, [&](engine::GameObject& o) {
            receiver = &o.AddComponent<SquadPlayerDamageReceiver>();
            receiver->hitsPerClone = hitsPerClone;
        });
        roster->SetSpawner(spawner);
        EventManager::TriggerLevelStarted();
    }

    // Searches the spawner's current list only. A dead member has left it, so a test that needs
    // one after its death must fetch it before the strike.
    Player& Member(const std::string& name) const
    {
        for (const engine::Ref<Player>& m : spawner->ActivePlayers())
            if (m && m->gameObject().name == name) return *m;
        throw std::logic_error("no member " + name); // reported as a failure of the test
    }

    static void Strike(Player& target, int32_t amount) { EventManager::TriggerTargetedPlayerDamaged(&target, amount); }

    // Set anew by each StartScene; after FreshWorld they dangle until it is called again.
    PlayerSquadManager* roster = nullptr;
    SquadPlayerSpawner* spawner = nullptr;
    SquadPlayerDamageReceiver* receiver = nullptr;
};

// ---- strike routing ----

TEST_F(SquadDeathTest, WithoutAFormationEveryStrikeHitsTheStruckMemberInFull)
{
    // No clones exist here, so the hits per clone must not matter, not even 0: health is 100 - 30
    // - 5 = 65 each time.
    for (int32_t hitsPerClone : {1, 3, 0}) {
        SCOPED_TRACE(hitsPerClone);
        FreshWorld();
        StartScene(2, 1.5f, hitsPerClone);
        Player& a = Member("a");
        Player& b = Member("b");
        Strike(a, 30);
        Strike(a, 5);
        EXPECT_EQ(a.Health()->CurrentHealth(), 65);
        EXPECT_EQ(b.Health()->CurrentHealth(), 100);
    }
}

TEST_F(SquadDeathTest, AStrikeOfTheLargestAmountKillsWithoutOverflow)
{
    testkit::SquadNotices heard; // subscribed before the roster: its lines keep the order of the causes
    StartScene(1);
    // Drops whatever the spawning wrote, so the log holds the strike's effects alone.
    heard.log.clear();
    Strike(Member("a"), std::numeric_limits<int32_t>::max());
    // The reported health stops at 0 instead of going down to 100 - 2147483647.
    EXPECT_EQ(heard.log, (Log{"Health(a,0,100)", "Died(a)", "SquadDied"}));
}

TEST_F(SquadDeathTest, StrikesOnAMemberWithoutHealthOrADisabledReceiverDoNothing)
{
    StartScene(1);
    Player& a = Member("a");
    // Clears only the player's reference; the health component itself stays on the object.
    a.playerHealth.Reset();
    testkit::SquadNotices heard;
    Strike(a, 40);
    EXPECT_TRUE(heard.log.empty());

    Player& b = world->CreateObject("loner").AddComponent<Player>();
    // With its health wired, a missing reference cannot be the reason for the untouched 100.
    b.playerHealth = &b.gameObject().AddComponent<PlayerHealth>();
    receiver->SetEnabled(false);
    Strike(b, 40);
    EXPECT_EQ(b.Health()->CurrentHealth(), 100);
}

// ---- deaths ----

TEST_F(SquadDeathTest, TheDeathOfASquadOfOneEndsTheSquadInTheSameCall)
{
    testkit::SquadNotices heard;
    StartScene(1);
    heard.log.clear();
    Strike(Member("a"), 150);
    EXPECT_EQ(heard.log, (Log{"Health(a,0,100)", "Died(a)", "SquadDied"}));
    // Already empty without a step: the death is handled within the strike.
    EXPECT_TRUE(spawner->ActivePlayers().empty());
}

TEST_F(SquadDeathTest, AMemberGrantedDuringTheLevelKeepsTheSquadAlive)
{
    testkit::SquadNotices heard;
    StartScene(2);
    Player& a = Member("a");
    Player& b = Member("b");
    Strike(a, 100);
    ASSERT_TRUE(roster->TryAddPowerupPlayer("granted", false));
    Strike(b, 100);
    // Both members that began the level are dead, but "granted" is alive, so the end must not be
    // announced yet.
    EXPECT_EQ(std::count(heard.log.begin(), heard.log.end(), "SquadDied"), 0);

    Strike(Member("granted"), 100);
    EXPECT_EQ(heard.log.back(), "SquadDied");
    EXPECT_EQ(std::count(heard.log.begin(), heard.log.end(), "SquadDied"), 1);
}

TEST_F(SquadDeathTest, ADeadMemberLeavesTheSquadAndTheSurvivorsCloseUp)
{
    StartScene(3);
    Player& a = Member("a");
    Player& c = Member("c");
    Strike(a, 100);
    EXPECT_EQ(NamesOf(spawner->ActivePlayers()), (Names{"b", "c"}));
    // In the layout for three "c" stood at x = 2; as the second of two survivors it takes x = 1.
    EXPECT_EQ(c.transform().localPosition, (engine::Vector3{1, 0, 0}));
    EXPECT_TRUE(a.gameObject().ActiveSelf()); // still visible for the death animation
}

TEST_F(SquadDeathTest, TheDeadMemberIsHiddenAfterTheDelayInGameTime)
{
    struct Case {
        const char* name;
        float delay;
        float timeScale;
        double secondsStepped;
        bool hidden;
    };
    const Case cases[] = {
        {"no delay: at once", 0.0f, 1.0f, 0.0, true},
        {"before the delay", 1.5f, 1.0f, 1.4, false},
        {"after the delay", 1.5f, 1.0f, 1.55, true},
        {"paused game time does not count", 1.5f, 0.0f, 3.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWorld();
        // The second member survives, so the strike does not end the squad.
        StartScene(2, c.delay);
        Player& a = Member("a");
        world->time().timeScale = c.timeScale;
        Strike(a, 100);
        // Adding 0.5 rounds to the nearest frame, as the quotient may land just below a whole
        // number: 1.4 s gives 28 frames, 1.55 s gives 31. With 0 frames the member must be hidden
        // by the strike itself.
        const int frames = static_cast<int>(c.secondsStepped / 0.05 + 0.5);
        Step(frames, 0.05);
        EXPECT_EQ(!a.gameObject().ActiveSelf(), c.hidden);
    }
}

TEST_F(SquadDeathTest, ALevelStartRevivesTheSquadThroughTheRespawn)
{
    testkit::SquadNotices heard;
    StartScene(2);
    Strike(Member("a"), 100);
    Strike(Member("b"), 100);
    ASSERT_EQ(heard.log.back(), "SquadDied");

    EventManager::TriggerLevelStarted(); // the respawn makes both again
    ASSERT_EQ(NamesOf(spawner->ActivePlayers()), (Names{"a", "b"}));
    heard.log.clear();
    // Looked up again, since the respawn made new members. If the deaths of the former run still
    // counted, this first one would already end the squad.
    Strike(Member("a"), 100);
    EXPECT_EQ(std::count(heard.log.begin(), heard.log.end(), "SquadDied"), 0);
    Strike(Member("b"), 100);
    EXPECT_EQ(heard.log.back(), "SquadDied");
}

} // namespace
} // namespace game
