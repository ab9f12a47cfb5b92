#pragma once
// An enemy's hit points for one spawn. A hit counts the points down (saturating: a bomb's
// 2147483647 on any health ends far below zero, never wrapping), flashes the listed renderers
// through their "_Flicker" float and refreshes the optional health bar. At zero or below the
// enemy dies once: collider off, state Dead, OnEnemyDied (none for an enemy the pool holds as left
// over from a level already left), and back to the enemy pool
// returnToPoolDelay seconds of game time later. Each activation restores everything.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Graphic.h"
#include "engine/visual/Renderer.h"
#include "game/core/IDamageable.h"

namespace game {

class Enemy;

class EnemyHealth : public engine::Component, public IDamageable {
public:
    static constexpr int FlickerId = engine::ShaderPropertyId("_Flicker");

    int32_t maxHealth = 3;                                  // hit points at each spawn
    float returnToPoolDelay = 1.5f;                         // seconds of game time from death to the pool
    std::vector<engine::Ref<engine::Renderer>> flickerRenderers; // flash on a hit; none: no flash
    float flickerDuration = 0.1f;                           // seconds of game time a flash lasts
    engine::Ref<engine::Collider> enemyCollider;            // off at death, on at spawn; taken from this object when empty
    bool showHealthBar = false;                             // the bar is used at all
    engine::Ref<engine::GameObject> healthBarRoot;          // shown while alive, hidden at death
    engine::Ref<engine::Image> healthFill;                  // its fill shows the share of health left

    // Loses `amount` points (a negative amount heals, past maxHealth too). Ignored once dead.
    void TakeDamage(int amount) override;

    bool IsDead() const { return _isDead; }
    int32_t CurrentHealth() const { return _currentHealth; }
    bool IsFlickering() const { return _flickerActive; }

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void TriggerFlicker();
    void SetFlicker(bool on);
    void StopFlicker();
    engine::Routine StopFlickerAfter(float seconds);
    void SetHealthBarVisible(bool shown);
    void UpdateHealthBar();
    void Die();
    engine::Routine ReturnToPoolAfterDelay();

    int32_t _currentHealth = 0;
    bool _isDead = false;
    bool _flickerActive = false;
    std::optional<engine::MaterialPropertyBlock> _propertyBlock; // made on first use, shared by every renderer
    engine::RoutineHandle _flickerRoutine;
    engine::Ref<Enemy> _enemy;
};

} // namespace game
