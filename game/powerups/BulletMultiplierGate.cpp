/*
 * Places a row of pooled copies across the path of a projectile that enters the trigger. The
 * contact handler takes the pose and config from the entering projectile, works out a sideways
 * direction and asks the pool for each copy. The label is rewritten wherever the code here changes
 * the multiplier.
 */
#include "game/powerups/BulletMultiplierGate.h"

#include <algorithm>
#include <string>

#include "engine/platform/Log.h"
#include "game/combat/Projectile.h"
#include "game/combat/ProjectilePoolManager.h"

namespace game {

void BulletMultiplierGate::Awake()
{
    UpdateLabel();
}

void BulletMultiplierGate::ApplyConfig(int32_t overrideMultiplier, float overrideSpacing)
{
    if (overrideMultiplier > 0) multiplier = overrideMultiplier;
    if (overrideSpacing > 0.0f) sideSpacing = overrideSpacing;
    UpdateLabel();
}

void BulletMultiplierGate::RememberTemplateState()
{
    _templateMultiplier = multiplier;
    _templateSideSpacing = sideSpacing;
    _templateSpawnForwardOffset = spawnForwardOffset;
}

void BulletMultiplierGate::RestoreTemplateState()
{
    multiplier = _templateMultiplier;
    sideSpacing = _templateSideSpacing;
    spawnForwardOffset = _templateSpawnForwardOffset;
    UpdateLabel();
}

void BulletMultiplierGate::UpdateLabel()
{
    if (engine::WorldLabel* label = multiplierLabel.Get()) label->text = "x" + std::to_string(multiplier);
}

void BulletMultiplierGate::OnTriggerEnter(engine::Collider& other)
{
    const Projectile* entering = other.gameObject().GetComponent<Projectile>();
    if (entering == nullptr || entering->Config() == nullptr) return;
    ProjectilePoolManager* pool = ProjectilePoolManager::Instance();
    if (pool == nullptr) {
        engine::Log::Warning("BulletMultiplierGate: ProjectilePoolManager.Instance is null.");
        return;
    }
    // Everything read before the first copy: the pool may hand back the entering projectile
    // itself, once its own contact with the gate has returned it.
    ProjectileConfig* const config = entering->Config();
    // This is a reference into the entering projectile, so position, rotation and directions are
    // copied to locals and the loop does not read it.
    const engine::Transform& pose = entering->transform();
    const engine::Vector3 origin = pose.GetPosition();
    const engine::Quaternion rotation = pose.GetRotation();
    const engine::Vector3 forward = pose.Forward();
    // For a path along (0, 0, 1) this gives (1, 0, 0), a level direction at right angles to the
    // flight.
    engine::Vector3 side = engine::Cross(engine::Vector3::Up(), forward);
    // A path close to vertical is nearly parallel to up and leaves no usable cross product, so the
    // projectile's own right stands in.
    if (side.SqrLength() < 0.0001f) {
        side = pose.Right();
    } else {
        // Brought to length 1, so that sideSpacing keeps its meaning in world units on sloping
        // paths.
        const float length = side.Length();
        side = length > 0.00001f ? side / length : engine::Vector3::Zero();
    }

    const int32_t n = std::max(1, multiplier);
    // Odd counts centre a copy on the path (3: -1, 0, 1); even ones straddle it (4: -1.5 .. 1.5).
    const float first = -static_cast<float>(n - 1) * 0.5f;
    for (int32_t i = 0; i < n; ++i) {
        const float k = first + static_cast<float>(i);
        // Three copies at a spacing of 0.25 sit at -0.25, 0 and 0.25 to the side; four sit at
        // -0.375, -0.125, 0.125 and 0.375.
        const engine::Vector3 position = origin + side * (k * sideSpacing) + forward * spawnForwardOffset;
        // When the pool hands back nothing, that copy is left out and the others keep their
        // places.
        if (Projectile* copy = pool->GetProjectile(config, position, rotation)) copy->Initialize(config, forward);
    }
}

} // namespace game
