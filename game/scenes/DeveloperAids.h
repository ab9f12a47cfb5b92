#pragma once
// Key-driven developer aids, placed only in debug builds so that release play never meets them:
// Space damages every enemy on the field by 10 (a DebugDamageTester on each enemy), and the number
// keys 1 to 9 ask the squad for the content's guns in their order (a WeaponChangeTester each,
// asking through the squad's first member), and C, F, I, R and L drive the ad flows (an
// AdsFlowTestHotkeys beside the ad manager).

#include "engine/core/GameObject.h"
#include "game/core/ContentDatabase.h"

namespace game {

class SquadPlayerSpawner;

// True in debug builds (as the device facts say; tests may set them).
bool DeveloperAidsEnabled();

// Adds the damage key to an enemy template's root; call after its IDamageable is added.
void AddEnemyDamageKey(engine::GameObject& enemy);

// Creates the "DeveloperAids" object under `parent` with one gun key per weapon record, wired to
// the first member of `squad` whenever the one it asks through is gone (members are created at
// run time and replaced at every respawn).
void AddWeaponKeys(engine::Transform& parent, RecordTable<WeaponConfig>& weapons, SquadPlayerSpawner& squad);

// Adds the ad-flow keys to the ad manager's object, which outlives every scene.
void AddAdFlowKeys(engine::GameObject& adManager);

} // namespace game
