#pragma once
// The pickups and gates the levels place ("pickup/..."), the lane of pickups and the air strike's
// jet. Each pickup look gets the behaviour its key names: a shootable pickup counts hits down under
// a points label, a bullet gate multiplies the projectiles through it, and the jet flies the air strike.

#include <vector>

#include "engine/assets/AssetKey.h"
#include "game/scenes/TemplateLooks.h"

namespace game::templates {

inline const engine::AssetKey PowerupLaneKey{"pickup/lane"};     // three slots, 2 apart, from the anchor away from the squad
inline const engine::AssetKey FighterJetKey{"pickup/jet"};       // the air strike's aircraft (a look of its own)
inline const engine::AssetKey BombDropEffectKey{"vfx/bomb_drop"}; // effects of templates.json
inline const engine::AssetKey ExplosionEffectKey{"vfx/explosion"};

// Registers one pickup or gate template per look, and the lane of pickups.
void RegisterPickups(const std::vector<PickupLook>& looks);

} // namespace game::templates
