#pragma once
// The shared enums of the authored records, each held as a signed 32-bit integer.
// Every enum has a name function and a parse function so that content and log lines use names.

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

enum class LevelEventType : int32_t {
    WeaponPowerup = 0,
    BulletPowerup = 1,
    BulletMultiplierGate = 2,
    ClonePowerup = 3,
    ClonePowerupStatic = 4,
    PowerupLane = 5,
    EnemyGroup = 6,
    EnemyWave = 7,
    EmptyPowerup = 8,
    AddPlayerPowerup = 9,
    BombPowerup = 10,
    FighterJetPowerup = 11,
};

enum class LaneId : int32_t { Left = 0, Center = 1, Right = 2 };

// The value is the index into the lane's slot array.
enum class LaneSlot : int32_t {
    First = 0,
    Second = 1,
    Third = 2,
    Fourth = 3,
    Fifth = 4,
    Sixth = 5,
    Seventh = 6,
    Eighth = 7,
    Ninth = 8,
    Tenth = 9,
    Eleventh = 10,
    Twelfth = 11,
    Thirteenth = 12,
    Fourteenth = 13,
    Fifteenth = 14,
};

// Applied to the squad size by the static clone gate.
enum class FormationOperation : int32_t { Add = 0, Subtract = 1, Multiply = 2, Divide = 3 };

// Handed to the member animation as an integer.
enum class WeaponType : int32_t { Pistol = 0, Rifle = 1, Shotgun = 2 };

// The value's name ("Left", "Fifth", ...), or its decimal number for a value outside the enum.
std::string ToString(LevelEventType value);
std::string ToString(LaneId value);
std::string ToString(LaneSlot value);
std::string ToString(FormationOperation value);
std::string ToString(WeaponType value);

// Exact, case-sensitive name to value. Returns false and leaves `out` untouched for any other text.
bool TryParse(std::string_view name, LevelEventType& out);
bool TryParse(std::string_view name, LaneId& out);
bool TryParse(std::string_view name, LaneSlot& out);
bool TryParse(std::string_view name, FormationOperation& out);
bool TryParse(std::string_view name, WeaponType& out);

// The enum's own name ("LevelEventType", ...), for messages about a value of that type.
constexpr std::string_view EnumTypeName(LevelEventType) { return "LevelEventType"; }
constexpr std::string_view EnumTypeName(LaneId) { return "LaneId"; }
constexpr std::string_view EnumTypeName(LaneSlot) { return "LaneSlot"; }
constexpr std::string_view EnumTypeName(FormationOperation) { return "FormationOperation"; }
constexpr std::string_view EnumTypeName(WeaponType) { return "WeaponType"; }

} // namespace game
