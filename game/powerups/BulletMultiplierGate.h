#pragma once
// A gate that turns each squad projectile passing through it into `multiplier` projectiles of
// the same kind, side by side across the projectile's path, sideSpacing apart and
// spawnForwardOffset ahead of it, all flying the same way. It is never used up. The copies are
// ordinary pooled projectiles, so the trigger must end before spawnForwardOffset or a copy would
// be multiplied again by the same gate.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/visual/WorldLabel.h"
#include "game/powerups/ReusablePickup.h"

namespace game {

class BulletMultiplierGate : public engine::Component, public IReusablePickup {
public:
    int32_t multiplier = 3;                          // copies per projectile; counted as at least 1
    float sideSpacing = 0.25f;                       // world units between neighbouring copies
    float spawnForwardOffset = 0.2f;                 // copies start this far ahead of the projectile
    engine::Ref<engine::WorldLabel> multiplierLabel; // shows "x3"; optional

    // Multiplier and spacing each only when above 0; then the label.
    void ApplyConfig(int32_t overrideMultiplier, float overrideSpacing);
    void UpdateLabel();

    void OnTriggerEnter(engine::Collider& other) override;

    // ---- IReusablePickup: multiplier and spacing, then the label ----
    void RememberTemplateState() override;
    void RestoreTemplateState() override;

protected:
    void Awake() override;

private:
    int32_t _templateMultiplier = 3;
    float _templateSideSpacing = 0.25f;
    float _templateSpawnForwardOffset = 0.2f;
};

} // namespace game
