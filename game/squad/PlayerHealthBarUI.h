#pragma once
// A member's world-space health bar: fills its image with the owner's share of health.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"

namespace engine {
class Image;
}

namespace game {

class Player;

class PlayerHealthBarUI : public engine::Component {
public:
    engine::Ref<engine::Image> fillImage; // filled 0..1
    engine::Ref<Player> ownerPlayer;      // only this member's health events move the bar

    void SetOwner(Player* player);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandlePlayerHealthChanged(engine::Ref<Player> player, int32_t current, int32_t max);
    engine::Subscriptions _subscriptions;
};

} // namespace game
