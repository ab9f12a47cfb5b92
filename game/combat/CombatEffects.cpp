#include "game/combat/CombatEffects.h"

#include "game/combat/EffectFlashPlayer.h"

namespace game {

bool CombatEffects::IsAvailable() { return EffectFlashPlayer::Instance() != nullptr; }

void CombatEffects::Play(const engine::AssetKey& effect, engine::Vector3 position, engine::Quaternion rotation,
                         float lifetime, engine::GameObject* parent)
{
    if (EffectFlashPlayer* player = EffectFlashPlayer::Instance())
        player->PlayFlash(effect, position, rotation, lifetime, parent);
}

} // namespace game
