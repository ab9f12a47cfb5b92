/*
 * Runs the hit counter and the use cycle that shootable pickups share. TakeDamage counts down and
 * calls the kind's Activate at zero; BeginUse lets a use start once, and FinishUse either resets
 * the pickup or announces and retires it. Two flags, consumed and level ended, block hits until
 * ResetState clears both.
 */
#include "game/powerups/ShootablePickup.h"

#include <algorithm>
#include <string>

#include "engine/core/World.h"
#include "game/core/EventManager.h"
#include "game/powerups/PowerupSpawner.h"

namespace game {

void ShootablePickup::Awake()
{
    // Bound to creation and destruction, not to enabling, so hiding the pickup in the pool does
    // not end the subscription.
    _subscriptions.Add<&ShootablePickup::HandleLevelEnded>(EventManager::OnLevelCompleted, this);
    _subscriptions.Add<&ShootablePickup::HandleLevelEnded>(EventManager::OnLevelFailed, this);
    ResetState();
}

void ShootablePickup::OnDestroy()
{
    _subscriptions.Clear();
}

void ShootablePickup::HandleLevelEnded()
{
    _levelEnded = true;
    OnLevelEnded();
}

void ShootablePickup::ResetState()
{
    _consumed = false;
    _levelEnded = false;
    _currentPoints = std::max(1, hitPoints);
    UpdatePointsDisplay();
    OnReset();
}

void ShootablePickup::RememberTemplateState()
{
    _templateHitPoints = hitPoints;
    _templateDestroyOnUse = destroyOnUse;
}

void ShootablePickup::RestoreTemplateState()
{
    hitPoints = _templateHitPoints;
    destroyOnUse = _templateDestroyOnUse;
    // Comes after the restored hitPoints, from which it refills the counter.
    ResetState();
}

void ShootablePickup::UpdatePointsDisplay()
{
    if (engine::WorldLabel* label = pointsLabel.Get()) label->text = std::to_string(_currentPoints);
}

void ShootablePickup::TakeDamage(int amount)
{
    if (_consumed || amount <= 0 || _levelEnded) return;
    _currentPoints = std::max(0, _currentPoints - 1);
    UpdatePointsDisplay();
    if (_currentPoints <= 0) Activate();
}

bool ShootablePickup::BeginUse(bool respectLevelEnd)
{
    if (_consumed || (respectLevelEnd && _levelEnded)) return false;
    _consumed = true;
    return true;
}

void ShootablePickup::AnnounceConsumed()
{
    EventManager::TriggerPowerupConsumed(gameObject());
}

void ShootablePickup::FinishUse(engine::GameObject* destroyEffect, float destroyEffectLifetime)
{
    if (!destroyOnUse) {
        ResetState();
        return;
    }
    // Announced while the pickup still stands, because RetirePickup hides or destroys it.
    AnnounceConsumed();
    RetirePickup(gameObject(), destroyEffect, destroyEffectLifetime);
}

} // namespace game
