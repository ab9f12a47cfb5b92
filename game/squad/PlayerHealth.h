#pragma once
// A squad member's health: whole points from 0 to maxHealth, no armour, no regeneration. It
// announces every change through OnPlayerHealthChanged and a death through OnPlayerDied, both
// naming ownerPlayer (the hub delivers nothing while the owner is unset). A level start heals
// the member to full and brings it back to life.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "game/core/IDamageable.h"

namespace game {

class Player;

class PlayerHealth : public engine::Component, public IDamageable {
public:
    engine::Ref<Player> ownerPlayer; // the member named in the events; set by Configure
    int32_t maxHealth = 100;         // raised to at least 1 at creation

    int32_t CurrentHealth() const { return _currentHealth; } // 0..MaxHealth
    int32_t MaxHealth() const { return maxHealth; }
    bool IsDead() const { return _isDead; }

    // Loses `amount` points (clamped at 0); at 0 the member dies. Nothing for amount <= 0 or a dead member.
    void TakeDamage(int32_t amount) override;
    // Sets the owner and announces the health.
    void Configure(Player* owner);
    // Gains `amount` points up to maxHealth. Nothing for amount <= 0 or a dead member.
    void Heal(int32_t amount);
    // maxHealth = max(1, value), the current health clamped to it; 0 marks the member dead without a death event.
    void SetMaxHealth(int32_t value);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleLevelStarted();

    // Full health and alive; also run when the owner wires this before its own creation.
    void Reset();
    void Announce() const;

    int32_t _currentHealth = 0;
    bool _isDead = false;
    bool _initialized = false;
    engine::Subscriptions _subscriptions;
};

} // namespace game
