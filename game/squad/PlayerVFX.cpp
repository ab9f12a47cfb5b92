#include "game/squad/PlayerVFX.h"

#include "game/core/EventManager.h"

namespace game {

void PlayerVFX::OnEnable()
{
    EventManager::OnClonesAdded.Add<&PlayerVFX::HandleClonesAdded>(this);
    EventManager::OnClonesRemoved.Add<&PlayerVFX::HandleClonesRemoved>(this);
    EventManager::OnWeaponChanged.Add<&PlayerVFX::HandleWeaponChanged>(this);
    EventManager::OnProjectileOverrideRequested.Add<&PlayerVFX::HandleProjectileOverrideRequested>(this);
}

void PlayerVFX::OnDisable()
{
    EventManager::OnClonesAdded.Remove<&PlayerVFX::HandleClonesAdded>(this);
    EventManager::OnClonesRemoved.Remove<&PlayerVFX::HandleClonesRemoved>(this);
    EventManager::OnWeaponChanged.Remove<&PlayerVFX::HandleWeaponChanged>(this);
    EventManager::OnProjectileOverrideRequested.Remove<&PlayerVFX::HandleProjectileOverrideRequested>(this);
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
