/*
 * Damage, healing and a new maximum are clamped into 0..maxHealth, stored and then announced, so
 * listeners receive the value as it now stands. Death is a flag beside the value: while it is set,
 * damage and healing are ignored, until a level start or a reset clears it.
 */
#include "game/squad/PlayerHealth.h"

#include <algorithm>

#include "game/core/EventManager.h"
#include "game/core/SaturatingMath.h"
#include "game/squad/Player.h"

namespace game {

void PlayerHealth::Awake()
{
    Reset();
    Announce();
}

void PlayerHealth::OnEnable() { _subscriptions.Add<&PlayerHealth::HandleLevelStarted>(EventManager::OnLevelStarted, this); }

void PlayerHealth::OnDisable() { _subscriptions.Clear(); }

void PlayerHealth::TakeDamage(int32_t amount)
{
    if (amount <= 0 || _isDead) return;
    // 30 points less 50 damage is -20, clamped to 0.
    _currentHealth = std::clamp(SaturatingSub(_currentHealth, amount), 0, maxHealth);
    Announce();
    if (_currentHealth > 0) return;
    // Set before the event, so a death handler that deals damage again cannot raise a second
    // death.
    _isDead = true;
    EventManager::TriggerPlayerDied(ownerPlayer);
}

void PlayerHealth::Configure(Player* owner)
{
    // The member may wire its health before the health's own creation has run.
    if (!_initialized) Reset();
    ownerPlayer = owner;
    Announce();
}

void PlayerHealth::Heal(int32_t amount)
{
    if (amount <= 0 || _isDead) return;
    _currentHealth = std::clamp(SaturatingAdd(_currentHealth, amount), 0, maxHealth);
    Announce();
}

void PlayerHealth::SetMaxHealth(int32_t value)
{
    // With a maximum of at least 1, the clamp below cannot bring positive health to 0.
    maxHealth = std::max(1, value);
    _currentHealth = std::clamp(_currentHealth, 0, maxHealth);
    if (_currentHealth == 0) _isDead = true;
    Announce();
}

void PlayerHealth::HandleLevelStarted()
{
    _isDead = false;
    _currentHealth = maxHealth;
    Announce();
}

void PlayerHealth::Reset()
{
    _isDead = false;
    maxHealth = std::max(1, maxHealth);
    _currentHealth = maxHealth;
    _initialized = true;
}

void PlayerHealth::Announce() const { EventManager::TriggerPlayerHealthChanged(ownerPlayer, _currentHealth, maxHealth); }

} // namespace game
