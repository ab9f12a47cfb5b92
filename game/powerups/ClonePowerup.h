#pragma once
// The dynamic clone gate: starts at a signed value and gains one point with every hit, whatever
// its damage. When a squad member runs into it, it asks the formation for that many more clones
// (fewer while the value is below zero), releases its effect, and is destroyed or starts over.
// Clones and projectiles pass through it without effect. Inert once the level has ended.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "game/core/IDamageable.h"
#include "game/powerups/ReusablePickup.h"

namespace engine {
class AnimationClipPlayer;
class Collider;
class WorldLabel;
}

namespace game {

class ClonePowerup : public engine::Component, public IDamageable, public IReusablePickup {
public:
    // ---- authored ----
    int32_t startPoints = 5;                            // any sign, 0 included
    bool destroyOnUse = true;                           // false: back to startPoints after the squad passed
    engine::Ref<engine::GameObject> positiveVisual;     // shown while the value is 0 or more
    engine::Ref<engine::GameObject> negativeVisual;     // shown while it is below 0
    engine::Ref<engine::AnimationClipPlayer> hitAnimation;
    std::string hitAnimationName = "Hit";               // played from its start on every hit
    engine::Ref<engine::GameObject> destroyEffect;      // child released into the world when the squad passes
    float destroyEffectDuration = 1.0f;                 // its lifetime; 0 or less: it stays
    engine::Ref<engine::WorldLabel> pointsLabel;        // "+5", "0", "-3"

    // One point up for any positive amount; ignored once applied or after the level's end.
    void TakeDamage(int amount) override;
    // Contact: only a collider tagged "Player" applies the gate.
    void OnTriggerEnter(engine::Collider& other) override;
    // The placer's value, unchanged (any sign); the gate is live again.
    void ApplyConfig(int32_t overrideStartPoints);
    void ResetState();
    void HandleLevelEnded();

    // ---- IReusablePickup: the authored values, live again; not once a reusable gate's effect
    // has left it for good ----
    bool CanBeReused() const override;
    void RememberTemplateState() override;
    void RestoreTemplateState() override;

    // ---- state ----
    int32_t CurrentPoints() const { return _currentPoints; }
    bool IsApplied() const { return _applied; }
    bool IsLevelEnded() const { return _levelEnded; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void UpdatePointsDisplay();
    void UpdateVisualState();
    void PlayHitAnimation();
    void PlayDestroyEffect();
    void CleanupAfterUse();

    int32_t _currentPoints = 0;
    bool _applied = false;
    bool _levelEnded = false;
    int32_t _templateStartPoints = 5;
    bool _templateDestroyOnUse = true;
    float _templateDestroyEffectDuration = 1.0f;
    engine::Ref<engine::GameObject> _templateDestroyEffect;
    engine::Subscriptions _subscriptions;
};

} // namespace game
