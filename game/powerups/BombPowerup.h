#pragma once
// Kills every living enemy within a radius of itself when it is shot down.

#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/powerups/ShootablePickup.h"

namespace game {

class EnemyHealth;

class BombPowerup : public ShootablePickup {
public:
    float explosionRadius = 3.0f;                  // world units, full 3-D; negative counts as 0
    engine::Ref<engine::GameObject> destroyEffect; // child released when the pickup goes; optional
    float destroyEffectLifetime = 1.5f;            // seconds; 0 or less: the effect stays

    BombPowerup() { _enemyBuffer.reserve(64); }

    // Hit points and radius each only when above 0; then a reset.
    void ApplyConfig(int32_t overrideHitPoints, float overrideRadius);

    void RememberTemplateState() override;
    void RestoreTemplateState() override;

protected:
    void Activate() override;

private:
    std::vector<EnemyHealth*> _enemyBuffer; // reused by every explosion
    float _templateExplosionRadius = 3.0f;
    float _templateDestroyEffectLifetime = 1.5f;
};

} // namespace game
