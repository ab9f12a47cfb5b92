/*
 * Picks the text that stands for a record in a log line, testing the pointer before any field so
 * that a null record also gets a readable name.
 */
#include "game/combat/CombatNames.h"

#include "game/core/Enums.h"

namespace game {

std::string ProjectileName(const ProjectileConfig* config)
{
    if (config == nullptr || !config->projectileReference.IsValid()) return "(none)";
    return config->projectileReference.key;
}

std::string WeaponName(const WeaponConfig* weapon)
{
    if (weapon == nullptr) return "(none)";
    if (weapon->gunModelReference.IsValid()) return weapon->gunModelReference.key;
    return ToString(weapon->weaponType);
}

} // namespace game
