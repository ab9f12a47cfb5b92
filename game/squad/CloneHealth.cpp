/*
 * Counts a clone's health down and, at zero, has the formation remove the clone, or only
 * deactivates it when no formation is found. Death latches until ResetHealth, so further hits on a
 * dead clone do nothing.
 */
#include "game/squad/CloneHealth.h"

#include "game/core/SaturatingMath.h"
#include "game/squad/PlayerFormationManager.h"

namespace game {

void CloneHealth::Awake()
{
    _currentHealth = maxHealth;
    _formationManager = gameObject().GetComponentInParent<PlayerFormationManager>();
}

void CloneHealth::ResetHealth()
{
    _isDead = false;
    _currentHealth = maxHealth;
}

void CloneHealth::TakeDamage(int amount)
{
    if (_isDead) return;
    _currentHealth = SaturatingSub(_currentHealth, amount);
    if (_currentHealth > 0) return;
    // Set before the removal, so damage arriving during that call is ignored.
    _isDead = true;
    if (PlayerFormationManager* formation = _formationManager.Get())
        formation->RemoveClone(gameObject());
    else
        gameObject().SetActive(false);
}

} // namespace game
