#pragma once
// The squad member templates (one per character of the catalogue, under its `prefab` key), the
// character icons (under `icon`), the members' animation state machine and the gun animation sets
// built on it (under each weapon's `animatorOverride`).

#include <memory>

#include "engine/anim/AnimatorController.h"
#include "game/core/ContentDatabase.h"
#include "game/scenes/TemplateLooks.h"

namespace game::templates {

// The state machine every member plays: "Pistol Idle" (the default), "Pistol Run", "Pistol Fire",
// "Pistol Strafe", "Die" and "Victory", driven by "WeaponType" (int), "Fire", "Die", "Victory",
// "IntroRunDone", "IntroDone" (triggers), "Strafe" (float) and "Run" (bool). Built once per process.
std::shared_ptr<const engine::AnimatorController> MemberAnimatorController();

// Registers a member template and an icon for every character of the catalogue, drawn from
// `members` (which holds at least one look and one spare shirt).
void RegisterCharacters(const PlayerConfigs& characters, const MemberLooks& members);
// Registers, for every weapon with an animatorOverride, the member state machine with that gun's clips.
void RegisterGunAnimationSets(const ContentDatabase& content);

} // namespace game::templates
