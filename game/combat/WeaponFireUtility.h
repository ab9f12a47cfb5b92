#pragma once
// The one way a volley is spawned, shared by squad members and clones: a muzzle effect at the fire
// point and the volley's projectiles from the projectile pool, in a horizontal fan when the weapon
// has a spread. Two limits per engine frame are shared by every caller, so a large squad cannot
// flood a frame: callers late in the frame lose their volley once the projectile limit is used up.
// Process-wide state, main thread only; allocates nothing per volley beyond what the pools do.

#include <cstdint>

#include "game/core/Records.h"

namespace engine {
class GameObject;
class World;
}

namespace game {

class WeaponFireUtility {
public:
    WeaponFireUtility() = delete;

    // Spawns one volley of `config` from `firePoint` (its position and forward axis). Nothing for
    // no weapon, no fire point or no bullet; the bullet is read from the record now.
    static void SpawnShot(WeaponConfig* config, engine::GameObject* firePoint);

    // Stores max(1, maxProjectiles) and max(0, maxMuzzleVfx) as the per-frame limits.
    static void ConfigureFrameBudgets(int32_t maxProjectiles, int32_t maxMuzzleVfx);
    // Starts the counters afresh when `world`'s frame has changed since they were last used.
    static void RefreshFrameBudgets(const engine::World& world);

    // ---- state ----
    static int32_t MaxProjectileSpawnsPerFrame();           // default 24
    static int32_t MaxMuzzleVfxPlaysPerFrame();             // default 8
    static int32_t ProjectileSpawnsThisFrame();             // as last counted; counts lost projectiles too
    static int32_t MuzzleVfxPlaysThisFrame();               // as last counted
    // Back to the initial limits and counters (a fresh World counts frames from 0 again).
    static void ResetFrameBudgets();
};

} // namespace game
