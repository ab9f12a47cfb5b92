/*
 * Turns one shot request into a muzzle effect and a row of pooled projectiles, charged to two
 * counters that all callers share. SpawnShot first has RefreshFrameBudgets clear the counters if
 * the frame number has changed, then takes what the limits still allow. The limits themselves last
 * across frames, until ConfigureFrameBudgets or ResetFrameBudgets sets them again.
 */
#include "game/combat/WeaponFireUtility.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "game/combat/CombatEffects.h"
#include "game/combat/Projectile.h"
#include "game/combat/ProjectilePoolManager.h"

namespace game {

namespace {

constexpr int32_t DefaultMaxProjectiles = 24;
constexpr int32_t DefaultMaxMuzzleVfx = 8;

int32_t s_maxProjectileSpawnsPerFrame = DefaultMaxProjectiles;
int32_t s_maxMuzzleVfxPlaysPerFrame = DefaultMaxMuzzleVfx;
// -1 matches no real frame, so the first refresh starts the counters.
int64_t s_lastBudgetFrame = -1;
int32_t s_projectileSpawnsThisFrame = 0;
int32_t s_muzzleVfxPlaysThisFrame = 0;

} // namespace

void WeaponFireUtility::SpawnShot(WeaponConfig* config, engine::GameObject* firePoint)
{
    if (config == nullptr || firePoint == nullptr || config->projectileConfig == nullptr) return;
    ProjectilePoolManager* pool = ProjectilePoolManager::Instance();
    if (pool == nullptr) {
        engine::Log::Warning("WeaponFireUtility: ProjectilePoolManager.Instance is null.");
        return;
    }
    RefreshFrameBudgets(firePoint->world());

    // Can be negative when the limit was lowered during the frame: 20 spawned and a new limit of
    // 10 give -10, hence the test for less than 1.
    const int32_t remaining = s_maxProjectileSpawnsPerFrame - s_projectileSpawnsThisFrame;
    if (remaining < 1) return;

    ProjectileConfig* bullet = config->projectileConfig;
    const engine::Transform& point = firePoint->transform();
    const engine::Vector3 position = point.GetPosition();
    const engine::Quaternion rotation = point.GetRotation();

    // Muzzle effects have their own limit, and running out of it costs only the flash; the
    // projectiles below still go out.
    if (s_muzzleVfxPlaysThisFrame < s_maxMuzzleVfxPlaysPerFrame && CombatEffects::IsAvailable() &&
        bullet->muzzleVfx.IsValid()) {
        // Parented to the fire point so the flash follows the gun.
        CombatEffects::Play(bullet->muzzleVfx, position, rotation, bullet->muzzleVfxLifetime, firePoint);
        ++s_muzzleVfxPlaysThisFrame;
    }

    // A volley is cut down to what is left: with 22 of 24 used, a weapon of 5 per shot fires 2,
    // and those 2 are spread over the full angle.
    const int32_t count = std::min(std::max(1, config->projectilesPerShot), remaining);
    // Counted before any is taken: a projectile the pool cannot give still uses up the limit.
    s_projectileSpawnsThisFrame += count;

    const float spread = std::max(0.0f, config->spreadAngle);
    const bool fan = spread > 0.0f && count > 1;
    for (int32_t i = 0; i < count; ++i) {
        engine::Quaternion shotRotation = rotation;
        if (fan) {
            // A spread of 30 with 3 projectiles gives t = 0, 0.5 and 1, so yaws of -15, 0 and 15.
            // The division is sound because a fan needs a count above 1.
            const float t = std::clamp(static_cast<float>(i) / static_cast<float>(count - 1), 0.0f, 1.0f);
            // Negative yaw is to the left of the fire point's forward (a positive yaw turns +z to +x).
            const float yaw = -spread * 0.5f + spread * t;
            // Multiplied on the right, the yaw turns about the fire point's own up axis, so the
            // fan tilts with the gun.
            shotRotation = rotation * engine::Quaternion::AngleAxis(yaw, engine::Vector3::Up());
        }
        const engine::Vector3 direction = shotRotation * engine::Vector3::Forward();
        if (Projectile* projectile = pool->GetProjectile(bullet, position, shotRotation))
            projectile->Initialize(bullet, direction);
    }
}

void WeaponFireUtility::ConfigureFrameBudgets(int32_t maxProjectiles, int32_t maxMuzzleVfx)
{
    s_maxProjectileSpawnsPerFrame = std::max(1, maxProjectiles);
    s_maxMuzzleVfxPlaysPerFrame = std::max(0, maxMuzzleVfx);
}

void WeaponFireUtility::RefreshFrameBudgets(const engine::World& world)
{
    const int64_t frame = world.time().frameCount;
    // Tested for a difference, not for a larger number, so a World whose count is lower also
    // starts afresh.
    if (frame == s_lastBudgetFrame) return;
    s_projectileSpawnsThisFrame = 0;
    s_muzzleVfxPlaysThisFrame = 0;
    s_lastBudgetFrame = frame;
}

int32_t WeaponFireUtility::MaxProjectileSpawnsPerFrame() { return s_maxProjectileSpawnsPerFrame; }
int32_t WeaponFireUtility::MaxMuzzleVfxPlaysPerFrame() { return s_maxMuzzleVfxPlaysPerFrame; }
int32_t WeaponFireUtility::ProjectileSpawnsThisFrame() { return s_projectileSpawnsThisFrame; }
int32_t WeaponFireUtility::MuzzleVfxPlaysThisFrame() { return s_muzzleVfxPlaysThisFrame; }

void WeaponFireUtility::ResetFrameBudgets()
{
    s_maxProjectileSpawnsPerFrame = DefaultMaxProjectiles;
    s_maxMuzzleVfxPlaysPerFrame = DefaultMaxMuzzleVfx;
    s_lastBudgetFrame = -1;
    s_projectileSpawnsThisFrame = 0;
    s_muzzleVfxPlaysThisFrame = 0;
}

} // namespace game
