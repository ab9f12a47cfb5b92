#pragma once
// What the pickups leave behind in the world: released effects, effects made from templates,
// and the blast that kills every living enemy within a radius.

#include <vector>

#include "engine/assets/AssetKey.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace game {

class EnemyHealth;

// Damage of a bomb or an air strike: enough to kill any enemy.
inline constexpr int BlastDamage = 2147483647;

// Destroys `object` after `seconds` of game time; 0 or less: it stays.
void DestroyAfter(engine::GameObject& object, float seconds);
// Detaches a child effect keeping its world pose, shows it and destroys it after `lifetime`
// seconds (0 or less: it stays).
void ReleaseEffect(engine::GameObject& effect, float lifetime);
// An instance of `effect` at `position` with no rotation and no parent, destroyed after
// `lifetime` seconds when that is above 0; nothing for a missing or unknown template.
void PlayEffectAt(engine::World& world, const engine::AssetKey& effect, engine::Vector3 position, float lifetime);
// Kills every living, active enemy whose position is within `radius` (negative counts as 0,
// the bound is inclusive, height counts) of `centre`, in the pool's order. `buffer` is reused.
// False, and nothing done, without an enemy pool.
bool KillEnemiesInRadius(engine::Vector3 centre, float radius, std::vector<EnemyHealth*>& buffer);

} // namespace game
