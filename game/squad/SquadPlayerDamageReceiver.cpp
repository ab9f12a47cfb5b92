#include "game/squad/SquadPlayerDamageReceiver.h"

#include "game/core/EventManager.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerHealth.h"

// The clone formation comes with its own component; until it is part of the build no receiver
// can hold one, and every strike goes to the struck member.
#if __has_include("game/squad/PlayerFormationManager.h")
#include "game/squad/PlayerFormationManager.h"
#define SQUAD_HAS_FORMATION 1
#else
#define SQUAD_HAS_FORMATION 0
#endif

namespace game {

void SquadPlayerDamageReceiver::OnEnable()
{
    _hitsRemaining = HitsPerClone();
    EventManager::OnTargetedPlayerDamaged.Add<&SquadPlayerDamageReceiver::HandleTargetedPlayerDamaged>(this);
}

void SquadPlayerDamageReceiver::OnDisable()
{
    EventManager::OnTargetedPlayerDamaged.Remove<&SquadPlayerDamageReceiver::HandleTargetedPlayerDamaged>(this);
}

void SquadPlayerDamageReceiver::HandleTargetedPlayerDamaged(engine::Ref<Player> target, int32_t amount)
{
    Player* member = target.Get();
    if (amount <= 0 || member == nullptr) return;
    if (AbsorbedByFormation()) return;
    if (PlayerHealth* health = member->Health()) health->TakeDamage(amount);
}

bool SquadPlayerDamageReceiver::AbsorbedByFormation()
{
#if SQUAD_HAS_FORMATION
    PlayerFormationManager* formation = formationManager.Get();
    if (formation == nullptr) return false;
    // The counter runs also when no clone is left: only every N-th strike then reaches a member.
    if (_hitsRemaining > 0 && --_hitsRemaining > 0) return true;
    _hitsRemaining = HitsPerClone();
    return formation->TryConsumeClone();
#else
    return false;
#endif
}

} // namespace game
