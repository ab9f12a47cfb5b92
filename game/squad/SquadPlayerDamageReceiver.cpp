/*
 * Turns each strike event with a positive amount and an existing target into a countdown step, a
 * consumed clone or damage to that target's health. Damage comes last, dealt only when
 * AbsorbedByFormation returns false.
 */
#include "game/squad/SquadPlayerDamageReceiver.h"

#include "game/core/EventManager.h"
#include "game/squad/PlayerFormationManager.h"
#include "game/squad/Player.h"
#include "game/squad/PlayerHealth.h"

namespace game {

void SquadPlayerDamageReceiver::OnEnable()
{
    _hitsRemaining = HitsPerClone();
    _subscriptions.Add<&SquadPlayerDamageReceiver::HandleTargetedPlayerDamaged>(EventManager::OnTargetedPlayerDamaged, this);
}

void SquadPlayerDamageReceiver::OnDisable()
{
    _subscriptions.Clear();
}

void SquadPlayerDamageReceiver::HandleTargetedPlayerDamaged(engine::Ref<Player> target, int32_t amount)
{
    Player* member = target.Get();
    if (amount <= 0 || member == nullptr) return;
    if (AbsorbedByFormation()) return;
    if (PlayerHealth* health = member->Health()) health->TakeDamage(amount);
}

// With hitsPerClone 3, strikes one and two lower the count to 2 and 1 and end here. The third
// refills it to 3 and asks for a clone; a false answer sends that strike on to the member.
bool SquadPlayerDamageReceiver::AbsorbedByFormation()
{
    PlayerFormationManager* formation = formationManager.Get();
    if (formation == nullptr) return false;
    // The count runs with or without clones left, so only every hitsPerClone-th strike goes on.
    if (_hitsRemaining > 0 && --_hitsRemaining > 0) return true;
    _hitsRemaining = HitsPerClone();
    return formation->TryConsumeClone();
}

} // namespace game
