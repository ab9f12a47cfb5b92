#pragma once
// The combat templates: projectiles ("projectile/..."), muzzle and impact effects ("vfx/...") and
// gun models ("gun/...", also shown on weapon pickups).

#include <vector>

#include "game/scenes/TemplateLooks.h"

namespace game::templates {

// Registers one tracer per look ("projectile/bullet", "projectile/heavy_bullet").
void RegisterProjectiles(const std::vector<ProjectileLook>& looks);
// Registers one burst per look (the muzzle bursts and impacts of the bullets), each with its timer.
void RegisterEffects(const std::vector<EffectLook>& looks);
// Registers one gun model per look ("gun/pistol", "gun/rifle", "gun/shotgun"), each with its muzzle point.
void RegisterGuns(const std::vector<GunLook>& looks);

} // namespace game::templates
