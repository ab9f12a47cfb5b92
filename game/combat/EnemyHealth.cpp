#include "game/combat/EnemyHealth.h"

#include <algorithm>

#include "game/combat/Enemy.h"
#include "game/combat/EnemyPoolManager.h"
#include "game/core/EventManager.h"
#include "game/core/SaturatingMath.h"

namespace game {

void EnemyHealth::Awake()
{
    _enemy = gameObject().GetComponent<Enemy>();
    if (!enemyCollider) enemyCollider = gameObject().GetComponent<engine::Collider>();
}

void EnemyHealth::OnEnable()
{
    _isDead = false;
    _currentHealth = maxHealth;
    if (!_propertyBlock) _propertyBlock.emplace();
    // A flash cut short by the last release must not carry into this spawn.
    SetFlicker(false);
    _flickerActive = false;
    if (engine::Collider* collider = enemyCollider.Get()) collider->SetEnabled(true);
    SetHealthBarVisible(true);
    UpdateHealthBar();
}

void EnemyHealth::TakeDamage(int amount)
{
    if (_isDead) return;
    _currentHealth = SaturatingSub(_currentHealth, amount);
    TriggerFlicker();
    UpdateHealthBar();
    if (_currentHealth <= 0) Die();
}

// ---- flicker ----

void EnemyHealth::TriggerFlicker()
{
    // A hit during a flash neither restarts nor lengthens it.
    if (_flickerActive) return;
    _flickerActive = true;
    SetFlicker(true);
    if (IsActiveAndEnabled()) _flickerRoutine = StartRoutine(StopFlickerAfter(flickerDuration));
}

engine::Routine EnemyHealth::StopFlickerAfter(float seconds)
{
    co_await engine::WaitForSeconds(seconds);
    StopFlicker();
}

void EnemyHealth::StopFlicker()
{
    SetFlicker(false);
    _flickerActive = false;
}

void EnemyHealth::SetFlicker(bool on)
{
    if (flickerRenderers.empty()) return;
    if (!_propertyBlock) _propertyBlock.emplace();
    for (const engine::Ref<engine::Renderer>& entry : flickerRenderers) {
        engine::Renderer* renderer = entry.Get();
        if (renderer == nullptr) continue;
        renderer->GetPropertyBlock(*_propertyBlock);
        _propertyBlock->SetFloat(FlickerId, on ? 1.0f : 0.0f);
        renderer->SetPropertyBlock(*_propertyBlock);
    }
}

// ---- health bar ----

void EnemyHealth::SetHealthBarVisible(bool shown)
{
    if (!showHealthBar) return;
    if (engine::GameObject* root = healthBarRoot.Get()) root->SetActive(shown);
}

void EnemyHealth::UpdateHealthBar()
{
    if (!showHealthBar) return;
    engine::Image* fill = healthFill.Get();
    if (fill == nullptr) return;
    // In double: every int32 is exact there, so far-negative health still clamps to 0.
    const double share = static_cast<double>(_currentHealth) / static_cast<double>(std::max<int32_t>(1, maxHealth));
    fill->SetFillAmount(static_cast<float>(std::clamp(share, 0.0, 1.0)));
}

// ---- death ----

void EnemyHealth::Die()
{
    _isDead = true;
    if (engine::Collider* collider = enemyCollider.Get()) collider->SetEnabled(false);
    if (Enemy* enemy = _enemy.Get(); enemy != nullptr && enemy->CurrentState() != Enemy::EnemyState::Dead)
        enemy->HandleDeath();
    SetHealthBarVisible(false);
    // An enemy left over from a level that was left counts for no level, least of all the next one.
    const EnemyPoolManager* pool = EnemyPoolManager::Instance();
    if (pool == nullptr || !pool->IsLeftOver(&gameObject())) EventManager::TriggerEnemyDied();
    // A subscriber may have released or destroyed this enemy meanwhile: then nothing is left to return.
    if (IsActiveAndEnabled()) StartRoutine(ReturnToPoolAfterDelay());
}

engine::Routine EnemyHealth::ReturnToPoolAfterDelay()
{
    co_await engine::WaitForSeconds(returnToPoolDelay);
    SetFlicker(false);
    // Last step: the release deactivates this object, which stops this routine from inside its own step.
    if (EnemyPoolManager* pool = EnemyPoolManager::Instance()) pool->ReleaseEnemy(&gameObject());
}

} // namespace game
