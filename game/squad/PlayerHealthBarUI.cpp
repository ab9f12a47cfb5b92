/*
 * While enabled, receives every member's health event and turns those of its owner into a fill
 * share; the others are ignored.
 */
#include "game/squad/PlayerHealthBarUI.h"

#include <algorithm>

#include "engine/ui/Graphic.h"
#include "game/core/EventManager.h"
#include "game/squad/Player.h"

namespace game {

void PlayerHealthBarUI::SetOwner(Player* player) { ownerPlayer = player; }

void PlayerHealthBarUI::OnEnable()
{
    _subscriptions.Add<&PlayerHealthBarUI::HandlePlayerHealthChanged>(EventManager::OnPlayerHealthChanged, this);
}

void PlayerHealthBarUI::OnDisable()
{
    _subscriptions.Clear();
}

void PlayerHealthBarUI::HandlePlayerHealthChanged(engine::Ref<Player> player, int32_t current, int32_t max)
{
    engine::Image* image = fillImage.Get();
    if (!ownerPlayer || !(player == ownerPlayer) || image == nullptr) return;
    // Divided as doubles: 25 of 100 gives 0.25 where integers would give 0. A maximum of 0 or less
    // empties the bar.
    const double share = max <= 0 ? 0.0 : static_cast<double>(current) / static_cast<double>(max);
    image->SetFillAmount(static_cast<float>(std::clamp(share, 0.0, 1.0)));
}

} // namespace game
