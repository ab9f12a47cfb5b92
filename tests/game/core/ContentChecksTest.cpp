/*
 * Pins down the check that refuses levels whose enemies could stand out of the squad's reach. Each
 * test builds a content database in memory with hand-made events, and hands it with one fixed band
 * to CheckEnemiesWithinReach, which returns a message for each refused event. The limit is the one
 * ShootableHalfWidth computes from the band and the "default" layout, so when its own test fails
 * the other results mean little.
 */
#include "game/core/ContentChecks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace game {
namespace {

// Lanes at -2, 0 and 2, the squad's middle within ±3, and a default layout 0.8 wide each side:
// enemies may stand up to 3.8 from the middle.
const ShootableBand Band{{-2.0f, 0.0f, 2.0f}, 3.0f};

// The id "default" matters: without a layout under that id the reach shrinks from 3.8 to 3.0.
ContentDatabase WithDefaultLayout()
{
    ContentDatabase content;
    SquadLayoutConfig layouts;
    layouts.layouts.push_back({3, {{-0.8f, 0, 0}, {0, 0, 0}, {0.8f, 0, 0}}});
    content.SquadLayouts().Add("default", std::move(layouts));
    return content;
}

// Group and wave fields get the same numbers, so whether they count depends on the event type and
// slotWave alone.
LevelConfig::LevelEvent Event(LevelEventType type, LaneId lane, float radius, float randomness, bool slotWave = false)
{
    LevelConfig::LevelEvent e;
    e.id = "pack";
    e.eventType = type;
    e.lane = lane;
    e.enemyGroupRadius = e.waveRadius = radius;
    e.enemyGroupRandomness = e.waveRandomness = randomness;
    e.useLaneSlotForWave = slotWave;
    return e;
}

TEST(EnemyReachTest, TheBandIsTheSquadsSlidePlusItsWidestMember)
{
    EXPECT_FLOAT_EQ(ShootableHalfWidth(WithDefaultLayout(), Band), 3.8f);
    EXPECT_FLOAT_EQ(ShootableHalfWidth(ContentDatabase{}, Band), 3.0f) << "no default layout: the squad's middle only";
}

TEST(EnemyReachTest, AGroupOrLaneSlotWaveThatCanStandBeyondTheBandIsRefusedNamingLevelAndEvent)
{
    using T = LevelEventType;
    struct Case {
        const char* name;
        LevelConfig::LevelEvent event;
        bool refused;
    };
    // Farthest x is the lane's distance from the middle plus radius plus randomness. Left with 1.5
    // and 0.25 gives 3.75, inside 3.8; raising randomness to 0.5 gives 4.0 and is refused.
    // Negative spreads add nothing, so that case stays at 2.
    const Case cases[] = {
        {"side group at the edge of reach", Event(T::EnemyGroup, LaneId::Left, 1.5f, 0.25f), false},
        {"side group on the grass", Event(T::EnemyGroup, LaneId::Right, 2.5f, 0.25f), true},
        {"jitter alone takes it out", Event(T::EnemyGroup, LaneId::Left, 1.5f, 0.5f), true},
        {"wide middle group", Event(T::EnemyGroup, LaneId::Center, 3.5f, 0.25f), false},
        {"too wide middle group", Event(T::EnemyGroup, LaneId::Center, 3.7f, 0.25f), true},
        {"negative spread places nothing farther", Event(T::EnemyGroup, LaneId::Left, -5.0f, -5.0f), false},
        {"lane-slot wave on the grass", Event(T::EnemyWave, LaneId::Left, 2.0f, 0.25f, true), true},
        {"wave from the spawn points ignores its radius", Event(T::EnemyWave, LaneId::Left, 2.0f, 0.25f), false},
        {"pickups stand where they are told", Event(T::BombPowerup, LaneId::Left, 9.0f, 9.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentDatabase content = WithDefaultLayout();
        LevelConfig level;
        // A harmless event goes first, so the expected "events[1]" shows that the message carries
        // the event's position.
        level.events = {Event(T::EnemyGroup, LaneId::Center, 1.0f, 0.0f), c.event};
        content.Levels().Add("level_007", std::move(level));

        const std::vector<std::string> errors = CheckEnemiesWithinReach(content, "content", Band);
        ASSERT_EQ(errors.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(errors[0].rfind("content/levels/level_007.json: events[1]: enemy ", 0), 0u) << errors[0];
        }
    }
}

TEST(EnemyReachTest, TheMessageSaysWhereAndWhy)
{
    ContentDatabase content = WithDefaultLayout();
    LevelConfig level;
    level.events = {Event(LevelEventType::EnemyGroup, LaneId::Left, 2.5f, 0.25f)};
    level.events[0].id = "horde_left";
    content.Levels().Add("level_020", std::move(level));
    const std::vector<std::string> errors = CheckEnemiesWithinReach(content, "content", Band);
    ASSERT_EQ(errors.size(), 1u);
    // The lane is printed with its sign, but its distance is what counts: 2 + 2.5 + 0.25 = 4.75.
    EXPECT_EQ(errors[0], "content/levels/level_020.json: events[0]: enemy group \"horde_left\" can place enemies at "
                         "x = 4.75, beyond the 3.8 the squad can shoot (lane x -2 + enemyGroupRadius 2.5 + "
                         "enemyGroupRandomness 0.25)");
}

} // namespace
} // namespace game
