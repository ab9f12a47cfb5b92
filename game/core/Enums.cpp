/*
 * Converts the shared enums to and from their names through one table per enum. The position in a
 * table is the enum value, so NameOf indexes it and ParseName searches it and turns the found
 * index back into a value. The public overloads only pair an enum with its table.
 */
#include "game/core/Enums.h"

#include <array>
#include <cstddef>

namespace game {

namespace {

// Names in value order: every enum here runs from 0 without gaps.
constexpr std::array<std::string_view, 12> LevelEventTypeNames = {
    "WeaponPowerup", "BulletPowerup", "BulletMultiplierGate", "ClonePowerup",
    "ClonePowerupStatic", "PowerupLane", "EnemyGroup", "EnemyWave",
    "EmptyPowerup", "AddPlayerPowerup", "BombPowerup", "FighterJetPowerup",
};
constexpr std::array<std::string_view, 3> LaneIdNames = {"Left", "Center", "Right"};
// The declared size must match the list: a larger one would leave empty names at the end, which
// NameOf would return and ParseName would match against empty text.
constexpr std::array<std::string_view, 15> LaneSlotNames = {
    "First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh", "Eighth",
    "Ninth", "Tenth", "Eleventh", "Twelfth", "Thirteenth", "Fourteenth", "Fifteenth",
};
constexpr std::array<std::string_view, 4> FormationOperationNames = {"Add", "Subtract", "Multiply", "Divide"};
constexpr std::array<std::string_view, 3> WeaponTypeNames = {"Pistol", "Rifle", "Shotgun"};

template <class E, std::size_t N>
std::string NameOf(E value, const std::array<std::string_view, N>& names)
{
    const auto raw = static_cast<int32_t>(value);
    // LaneSlot 4 gives "Fifth"; 15 and -1 fail the range test and come out as "15" and "-1".
    // ParseName does not read such numbers back.
    if (raw >= 0 && static_cast<std::size_t>(raw) < N) return std::string(names[static_cast<std::size_t>(raw)]);
    return std::to_string(raw);
}

template <class E, std::size_t N>
bool ParseName(std::string_view name, const std::array<std::string_view, N>& names, E& out)
{
    for (std::size_t i = 0; i < N; ++i) {
        // For LaneId, "Right" matches at index 2 and yields LaneId::Right, while "right" matches
        // nothing.
        if (names[i] == name) {
            out = static_cast<E>(static_cast<int32_t>(i));
            return true;
        }
    }
    return false;
}

} // namespace

std::string ToString(LevelEventType value) { return NameOf(value, LevelEventTypeNames); }
std::string ToString(LaneId value) { return NameOf(value, LaneIdNames); }
std::string ToString(LaneSlot value) { return NameOf(value, LaneSlotNames); }
std::string ToString(FormationOperation value) { return NameOf(value, FormationOperationNames); }
std::string ToString(WeaponType value) { return NameOf(value, WeaponTypeNames); }

bool TryParse(std::string_view name, LevelEventType& out) { return ParseName(name, LevelEventTypeNames, out); }
bool TryParse(std::string_view name, LaneId& out) { return ParseName(name, LaneIdNames, out); }
bool TryParse(std::string_view name, LaneSlot& out) { return ParseName(name, LaneSlotNames, out); }
bool TryParse(std::string_view name, FormationOperation& out) { return ParseName(name, FormationOperationNames, out); }
bool TryParse(std::string_view name, WeaponType& out) { return ParseName(name, WeaponTypeNames, out); }

} // namespace game
