/*
 * Draws one character's card from the state the caller passes in and reports presses through the
 * caller's actions. Configure stores the id and the actions first, then sets texts, picture and
 * visibility; it can be called again to rebind the same card to new data. Unwired parts are
 * skipped one by one, so a template may leave some out.
 */
#include "game/screens/PlayerCardUI.h"

#include <string>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "game/core/EventManager.h"

namespace game {

namespace {

void Show(engine::GameObject* object, bool shown)
{
    if (object != nullptr) object->SetActive(shown);
}

// Switches the component's whole object, not just the component. Refs to a GameObject go through
// the pointer overload with Get().
template <class T>
void Show(const engine::Ref<T>& component, bool shown)
{
    if (T* c = component.Get()) c->gameObject().SetActive(shown);
}

} // namespace

void PlayerCardUI::Awake()
{
    // The buttons are bound once; each press reads the action stored at that moment, so Configure
    // can replace the actions without binding again.
    _addBinding.Bind(addButton.Get(), [this] { Pressed(_onAdd); });
    _removeBinding.Bind(removeButton.Get(), [this] { Pressed(_onRemove); });
    _buyBinding.Bind(buyButton.Get(), [this] { Pressed(_onBuy); });
}

// The click sounds before the roster decides, so a refused press still answers the finger.
void PlayerCardUI::Pressed(const Action& action) const
{
    EventManager::TriggerUiButtonClicked();
    if (action) action(_playerId);
}

void PlayerCardUI::Configure(const PlayerData& player, bool unlocked, bool selected, bool allowRemove, bool canBuy,
                             Action onAdd, Action onRemove, Action onBuy)
{
    _playerId = player.id;
    _onAdd = std::move(onAdd);
    _onRemove = std::move(onRemove);
    _onBuy = std::move(onBuy);

    if (engine::Text* name = nameText.Get()) name->text = player.displayName;
    if (engine::Image* image = playerImage.Get()) image->SetEnabled(player.icon.IsValid());
    ShowIcon(player.icon);
    if (engine::Text* price = currencyText.Get()) {
        // A price of 0 gives an empty text and stays hidden; a price of 300 shows "300" while the
        // character is locked.
        price->text = player.currencyCost > 0 ? std::to_string(player.currencyCost) : std::string();
        Show(currencyText, player.currencyCost > 0 && !unlocked);
    }
    // Levels below 2 give no hint, while a locked character with unlockLevel 5 reads "Unlock at Lv
    // 5".
    const bool laterLevel = player.unlockLevel >= 2;
    if (engine::Text* level = unlockLevelText.Get()) {
        level->text = laterLevel ? "Unlock at Lv " + std::to_string(player.unlockLevel) : std::string();
        Show(unlockLevelText, !unlocked && laterLevel);
    }
    Show(lockImage.Get(), !unlocked);
    Show(addButton, unlocked && !selected);
    // A selected card that may not be removed shows neither the add nor the remove button.
    Show(removeButton, unlocked && selected && allowRemove);
    if (engine::Button* buy = buyButton.Get()) {
        const bool offered = !unlocked && canBuy;
        buy->gameObject().SetActive(offered);
        buy->interactable = offered;
    }
    Show(inSquadRoot.Get(), unlocked && selected);
    Show(unlockedRoot.Get(), unlocked && !selected);
    Show(lockedRoot.Get(), !unlocked && canBuy);
}

// Icons are small templates of their own; the card keeps one copy and swaps it when rebound.
void PlayerCardUI::ShowIcon(const engine::AssetKey& icon)
{
    engine::Image* frame = playerImage.Get();
    // The copy is tested along with the key, so an icon whose template or copy was missing last
    // time is tried again on the next Configure.
    if (frame == nullptr || (icon == _iconKey && _icon)) return;
    if (engine::GameObject* old = _icon.Get()) world().Destroy(*old);
    _icon.Reset();
    // Stored before the lookup, when the old copy is already gone: a key without a template leaves
    // the frame empty, not showing the previous character.
    _iconKey = icon;
    const engine::Template art = engine::TemplateLibrary::Find(icon);
    if (!art) return;
    if (engine::GameObject* copy = world().System<engine::Assets>().Instantiate(art, &frame->transform())) {
        if (auto* rect = copy->GetComponent<engine::RectTransform>()) rect->Stretch();
        copy->transform().SetAsFirstSibling(); // under the frame's lock mark
        _icon = copy;
    }
}

} // namespace game
