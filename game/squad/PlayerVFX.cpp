#include "game/squad/PlayerVFX.h"

#include "game/core/EventManager.h"

namespace game {

void PlayerVFX::OnEnable()
{
    _subscriptions.Add<&PlayerVFX::HandleClonesAdded>(EventManager::OnClonesAdded, this);
    _subscriptions.Add<&PlayerVFX::HandleClonesRemoved>(EventManager::OnClonesRemoved, this);
    _subscriptions.Add<&PlayerVFX::HandleWeaponChanged>(EventManager::OnWeaponChanged, this);
    _subscriptions.Add<&PlayerVFX::HandleProjectileOverrideRequested>(EventManager::OnProjectileOverrideRequested, this);
}

void PlayerVFX::OnDisable()
{
    _subscriptions.Clear();
}

// The amounts and records don't change how an effect looks.
void PlayerVFX::HandleClonesAdded(int32_t) { PlayEffect(addCloneEffect); }
void PlayerVFX::HandleClonesRemoved(int32_t) { PlayEffect(removeCloneEffect); }
void PlayerVFX::HandleWeaponChanged(WeaponConfig*) { PlayEffect(weaponChangeEffect); }
void PlayerVFX::HandleProjectileOverrideRequested(ProjectileConfig*) { PlayEffect(bulletChangeEffect); }

void PlayerVFX::PlayEffect(const engine::Ref<engine::GameObject>& effect)
{
    engine::GameObject* object = effect.Get();
    if (object == nullptr) return;
    // Off and on again at once: its components see a fresh activation and start over.
    object->SetActive(false);
    object->SetActive(true);
}

} // namespace game
