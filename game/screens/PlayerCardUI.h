#pragma once
// One character's card on the squad panel: picture, name, and what the player can do with the
// character now (add it to the squad, remove it, or buy it). The panel decides the state; the card
// only draws it and hands its button presses back with the character's id.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/assets/AssetKey.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/Records.h"
#include "game/screens/UIManager.h"

namespace game {

class PlayerCardUI : public engine::Component {
public:
    using Action = std::function<void(const std::string& playerId)>;

    // ---- template wiring ----
    engine::Ref<engine::Image> playerImage;       // frames the character's icon (a copy of its template); enabled only with one
    engine::Ref<engine::Text> nameText;           // displayName
    engine::Ref<engine::Text> currencyText;       // the price in coins
    engine::Ref<engine::Text> unlockLevelText;    // the level that unlocks the character
    engine::Ref<engine::GameObject> lockImage;    // the lock mark
    engine::Ref<engine::Button> addButton;
    engine::Ref<engine::Button> removeButton;
    engine::Ref<engine::Button> buyButton;
    engine::Ref<engine::GameObject> inSquadRoot;  // decoration while in the squad
    engine::Ref<engine::GameObject> unlockedRoot; // decoration while owned and not in the squad
    engine::Ref<engine::GameObject> lockedRoot;   // decoration while locked and for sale

    // Draws the card for `player`. unlocked and selected give the state; allowRemove shows the
    // remove button of a selected card; canBuy the buy button of a locked one.
    void Configure(const PlayerData& player, bool unlocked, bool selected, bool allowRemove, bool canBuy,
                   Action onAdd, Action onRemove, Action onBuy);

    const std::string& PlayerId() const { return _playerId; } // empty before Configure

protected:
    void Awake() override;

private:
    void Pressed(const Action& action) const;
    void ShowIcon(const engine::AssetKey& icon);

    std::string _playerId;
    engine::AssetKey _iconKey;               // the icon shown now
    engine::Ref<engine::GameObject> _icon;   // its copy under playerImage
    Action _onAdd, _onRemove, _onBuy;
    ButtonBinding _addBinding, _removeBinding, _buyBinding;
};

} // namespace game
