#pragma once
// The combat templates: projectiles ("projectile/..."), muzzle and impact flashes ("vfx/...") and
// gun models ("gun/...", also shown on weapon pickups).

namespace game::templates {

// Registers "projectile/bullet" and "projectile/heavy_bullet".
void RegisterProjectiles();
// Registers the muzzle flashes and impacts of both bullets.
void RegisterEffects();
// Registers "gun/pistol", "gun/rifle" and "gun/shotgun", each with its muzzle point.
void RegisterGuns();

} // namespace game::templates
