#pragma once
// Routes every enemy strike on the squad: while the clone formation has clones, it gives up one
// clone per hitsPerClone strikes; otherwise the struck member takes the whole amount. One per
// squad, placed with the squad (not in the member template): every receiver handles every strike.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"

namespace game {

class Player;
class PlayerFormationManager;

class SquadPlayerDamageReceiver : public engine::Component {
public:
    engine::Ref<PlayerFormationManager> formationManager; // absorbs strikes; without it every strike reaches the member
    int32_t hitsPerClone = 1;                             // strikes per consumed clone; below 1 counts as 1

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleTargetedPlayerDamaged(engine::Ref<Player> target, int32_t amount);
    // Counts the strike against the formation; true when it ends there.
    bool AbsorbedByFormation();
    int32_t HitsPerClone() const { return hitsPerClone < 1 ? 1 : hitsPerClone; }

    int32_t _hitsRemaining = 1; // strikes left before the next clone is consumed
    engine::Subscriptions _subscriptions;
};

} // namespace game
