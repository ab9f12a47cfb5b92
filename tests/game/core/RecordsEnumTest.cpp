/*
 * Checks the text form of the record enums from two sides: a value printed and parsed back, and
 * the exact name that sits at each number. The template helpers cast plain integers to the enum
 * under test, so a test states just a count or a list of names. A round trip alone would accept
 * two names swapped in both directions; the ordered lists close that gap, and the last test covers
 * text that must be refused.
 */
#include "game/core/Enums.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace game {
namespace {

// Every value of [0, count) names itself and parses back; the value past the end prints as a number.
template <class E>
void ExpectRoundTrip(int32_t count)
{
    for (int32_t raw = 0; raw < count; ++raw) {
        const E value = static_cast<E>(raw);
        const std::string name = ToString(value);
        // Starts outside the tested range, so a parse that returns true without writing its result
        // fails the comparison below, even for raw 0.
        E parsed = static_cast<E>(-1);
        EXPECT_TRUE(TryParse(name, parsed)) << EnumTypeName(value) << " " << raw << " named " << name;
        EXPECT_EQ(parsed, value) << EnumTypeName(value) << " " << name;
        EXPECT_NE(name, std::to_string(raw)) << EnumTypeName(value) << " " << raw << " has no name";
    }
    // Pins the count from above: LaneId has 3 values, so 3 must print as "3". A named enumerator
    // added without raising its count here fails on this line.
    EXPECT_EQ(ToString(static_cast<E>(count)), std::to_string(count));
    EXPECT_EQ(ToString(static_cast<E>(-1)), "-1");
}

TEST(RecordsEnumTest, EveryValueRoundTripsThroughItsName)
{
    ExpectRoundTrip<LevelEventType>(12);
    ExpectRoundTrip<LaneId>(3);
    ExpectRoundTrip<LaneSlot>(15);
    ExpectRoundTrip<FormationOperation>(4);
    ExpectRoundTrip<WeaponType>(3);
}

// Names in value order: the values are stored and used as indices, so a swapped name is a fault.
template <class E>
void ExpectNamesInValueOrder(std::initializer_list<std::string_view> names)
{
    int32_t raw = 0;
    for (const std::string_view name : names) {
        EXPECT_EQ(ToString(static_cast<E>(raw)), name) << EnumTypeName(E{}) << " " << raw;
        ++raw;
    }
}

TEST(RecordsEnumTest, NamesSitAtTheirValues)
{
    // A list that is too short passes this helper; the counts in the round-trip test catch the
    // names it lacks.
    ExpectNamesInValueOrder<LevelEventType>({"WeaponPowerup", "BulletPowerup", "BulletMultiplierGate", "ClonePowerup",
                                             "ClonePowerupStatic", "PowerupLane", "EnemyGroup", "EnemyWave",
                                             "EmptyPowerup", "AddPlayerPowerup", "BombPowerup", "FighterJetPowerup"});
    ExpectNamesInValueOrder<LaneId>({"Left", "Center", "Right"});
    ExpectNamesInValueOrder<LaneSlot>({"First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh", "Eighth",
                                       "Ninth", "Tenth", "Eleventh", "Twelfth", "Thirteenth", "Fourteenth",
                                       "Fifteenth"});
    ExpectNamesInValueOrder<FormationOperation>({"Add", "Subtract", "Multiply", "Divide"});
    ExpectNamesInValueOrder<WeaponType>({"Pistol", "Rifle", "Shotgun"});
    EXPECT_EQ(static_cast<int32_t>(LaneSlot::Fifteenth), 14);
    EXPECT_EQ(static_cast<int32_t>(LevelEventType::FighterJetPowerup), 11);
}

TEST(RecordsEnumTest, ParseTakesExactNamesOnlyAndLeavesTheValueOnFailure)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the length, so the last entry is five characters including the zero
    // byte. As a plain C string it would end at "Left" and be a valid name.
    for (const std::string_view bad : {""sv, "left"sv, "LEFT"sv, " Left"sv, "Left "sv, "1"sv, "Centre"sv, "Left\0"sv}) {
        // Right is not the zero value, so a failed parse that resets its output would show.
        LaneId lane = LaneId::Right;
        EXPECT_FALSE(TryParse(bad, lane)) << '"' << bad << '"';
        EXPECT_EQ(lane, LaneId::Right);
    }
    LevelEventType type = LevelEventType::EnemyWave;
    // A leading part of "BombPowerup" is not enough.
    EXPECT_FALSE(TryParse("Bomb", type));
    EXPECT_EQ(type, LevelEventType::EnemyWave);
    LaneSlot slot = LaneSlot::First;
    EXPECT_FALSE(TryParse("Sixteenth", slot));
    EXPECT_TRUE(TryParse("Twelfth", slot));
    EXPECT_EQ(static_cast<int32_t>(slot), 11);
}

} // namespace
} // namespace game
