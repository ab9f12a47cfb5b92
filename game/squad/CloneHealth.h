#pragma once
// A clone's health: when it runs out, the clone leaves its formation (deactivated and pooled, the
// formation's head count unchanged, so the next sync brings a replacement). Squad projectiles and
// enemy strikes never address a clone; this serves damage sources that do.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/core/IDamageable.h"

namespace game {

class PlayerFormationManager;

class CloneHealth : public engine::Component, public IDamageable {
public:
    int32_t maxHealth = 1; // health after every ResetHealth

    void TakeDamage(int amount) override;
    // Alive again at full health: called by the formation whenever the clone joins it.
    void ResetHealth();

    int32_t CurrentHealth() const { return _currentHealth; }
    bool IsDead() const { return _isDead; }

protected:
    void Awake() override;

private:
    int32_t _currentHealth = 1;
    bool _isDead = false;
    engine::Ref<PlayerFormationManager> _formationManager; // found at creation on this object or a parent
};

} // namespace game
