#pragma once
// How weapon and bullet records are named in log lines. Records carry no name of their own, so
// a record is named after the template it points to.

#include <string>

#include "game/core/Records.h"

namespace game {

// The projectile template's key, or "(none)" for a record without one or no record.
std::string ProjectileName(const ProjectileConfig* config);
// The gun model template's key; without one, the weapon family ("Pistol"); "(none)" for no record.
std::string WeaponName(const WeaponConfig* weapon);

} // namespace game
