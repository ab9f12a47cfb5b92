#include "game/squad/SquadPlayerDamageReceiver.h"

#include "game/core/EventManager.h"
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

bool SquadPlayerDamageReceiver::AbsorbedByFormation()
{
    // The clone formation is not part of the game yet: no strike is absorbed, every one reaches
    // the struck member. With the formation, one clone goes per hitsPerClone strikes.
    return false;
}

} // namespace game
