/*
 * Sorts the catalogue into squad, owned and locked characters and keeps one reusable card for each
 * id. A press on a card goes to the roster; the resulting change event leads back to Refresh,
 * which sorts everything again and moves cards between containers. Initialize must have supplied a
 * roster before anything is drawn.
 */
#include "game/screens/PlayerSelectionUIManager.h"

#include "engine/assets/Assets.h"
#include "engine/core/World.h"
#include "game/screens/PlayerCardUI.h"
#include "game/squad/PlayerSquadManager.h"
#include "game/squad/SquadSelectionManager.h"

namespace game {

void PlayerSelectionUIManager::OnDestroy() { _subscriptions.Clear(); }

void PlayerSelectionUIManager::Initialize(PlayerSquadManager* squadManager)
{
    // Dropping the old subscriptions first keeps a second call from leaving listeners on the
    // previous roster or doubling them on the same one.
    _subscriptions.Clear();
    _squadManager = squadManager;
    _unlockManager = squadManager != nullptr ? squadManager->UnlockManager() : nullptr;
    _selectionManager = squadManager != nullptr ? squadManager->SelectionManager() : nullptr;
    if (SquadSelectionManager* selection = _selectionManager.Get())
        _subscriptions.Add<&PlayerSelectionUIManager::HandleSelectionChanged>(selection->OnSelectionChanged, this,
                                                                              selection);
    if (PlayerUnlockManager* unlocks = _unlockManager.Get())
        _subscriptions.Add<&PlayerSelectionUIManager::HandleUnlocksChanged>(unlocks->OnUnlockedPlayersChanged, this,
                                                                            unlocks);
    Refresh();
}

void PlayerSelectionUIManager::Show()
{
    gameObject().SetActive(true);
    Refresh();
}

void PlayerSelectionUIManager::Hide() { gameObject().SetActive(false); }

PlayerCardUI* PlayerSelectionUIManager::CardFor(const std::string& id) const
{
    const auto found = _cardLookup.find(id);
    return found != _cardLookup.end() ? found->second.Get() : nullptr;
}

void PlayerSelectionUIManager::HandleSelectionChanged() { Refresh(); }

void PlayerSelectionUIManager::HandleUnlocksChanged(const PlayerList& /*unlocked*/) { Refresh(); }

void PlayerSelectionUIManager::Refresh()
{
    const PlayerSquadManager* roster = _squadManager.Get();
    // Without a roster, a card template or a catalogue, the cards made so far stay as they are.
    if (roster == nullptr || !cardPrefab || roster->playerConfigs == nullptr) return;

    // These lists hold pointers to the roster's records, which must therefore stay in place until
    // the last loop over them below.
    PlayerList squad, unlocked, locked;
    for (const PlayerData& player : roster->GetAllPlayers()) {
        // The id is the key of the card lookup, so a record without one cannot have a card. Two
        // records sharing an id share one card, which shows the later record.
        if (player.id.empty()) continue;
        // The lock is tested first, so a locked character is listed as locked even if the squad
        // still names it.
        if (!roster->IsUnlocked(player.id)) locked.push_back(&player);
        else if (roster->IsInCurrentSquad(player.id)) squad.push_back(&player);
        else unlocked.push_back(&player);
    }
    BuildSection(Section::Squad, squad);
    BuildSection(Section::Unlocked, unlocked);
    BuildSection(Section::Locked, locked);

    _activeIds.clear();
    for (const PlayerList* list : {&squad, &unlocked, &locked})
        for (const PlayerData* player : *list) _activeIds.insert(player->id);
    // A character gone from the catalogue keeps its card, hidden, in case it comes back.
    for (const auto& [id, card] : _cardLookup)
        if (PlayerCardUI* c = card.Get()) c->gameObject().SetActive(_activeIds.contains(id));
}

void PlayerSelectionUIManager::BuildSection(Section section, const PlayerList& players)
{
    const engine::Ref<engine::RectTransform>& containerRef =
        section == Section::Squad ? squadContainer : section == Section::Unlocked ? unlockedContainer : lockedContainer;
    engine::RectTransform* container = containerRef.Get();
    if (container == nullptr) return;

    const SquadSelectionManager* selection = _selectionManager.Get();
    // With two selected ids each squad card can be removed; with one, or without a selection
    // manager, none can. The true given to the other sections has no effect, because the card
    // shows its remove button only when selected.
    const bool allowRemove = section != Section::Squad || (selection != nullptr && selection->SelectedIds().size() > 1);
    const bool unlocked = section != Section::Locked;
    const bool selected = section == Section::Squad;

    for (std::size_t k = 0; k < players.size(); ++k) {
        const PlayerData& player = *players[k];
        PlayerCardUI* card = CardFor(player.id);
        // Cards are found by id whatever their section, so a character that was just bought keeps
        // its card. A destroyed card comes back as nullptr and is replaced under the same id.
        if (card != nullptr) {
            card->gameObject().SetActive(true);
        } else {
            engine::GameObject* instance = world().System<engine::Assets>().Instantiate(cardPrefab, &container->transform());
            card = instance != nullptr ? instance->GetComponent<PlayerCardUI>() : nullptr;
            if (card == nullptr) {
                // A template without a PlayerCardUI on its root gives no usable card, so the copy
                // is removed at once instead of piling up with each Refresh.
                if (instance != nullptr) world().Destroy(*instance);
                continue;
            }
            _cardLookup[player.id] = card;
        }
        // Done for reused cards too, since the character may have changed section. Placing them at
        // 0, 1, 2 and so on gives catalogue order and pushes leftover hidden cards behind them.
        card->transform().SetParent(&container->transform(), false);
        card->transform().SetSiblingIndex(k);
        // A locked character priced at 0 is not for sale, so its card offers no buy button.
        const bool canBuy = section == Section::Locked && player.currencyCost > 0;
        card->Configure(
            player, unlocked, selected, allowRemove, canBuy, [this](const std::string& id) { HandleAddRequested(id); },
            [this](const std::string& id) { HandleRemoveRequested(id); },
            [this](const std::string& id) { HandlePurchaseRequested(id); });
    }
}

void PlayerSelectionUIManager::HandleAddRequested(const std::string& id)
{
    // No redraw here: the panel waits for the selection's change event, so a refused add leaves
    // the cards untouched.
    if (PlayerSquadManager* roster = _squadManager.Get()) roster->TryAddToSquad(id);
}

void PlayerSelectionUIManager::HandleRemoveRequested(const std::string& id)
{
    if (PlayerSquadManager* roster = _squadManager.Get()) roster->RemoveFromSquad(id);
}

void PlayerSelectionUIManager::HandlePurchaseRequested(const std::string& id)
{
    PlayerSquadManager* roster = _squadManager.Get();
    // A successful purchase redraws directly, without relying on an event; a refused one changes
    // nothing on the panel.
    if (roster != nullptr && roster->TryPurchaseCharacter(id)) Refresh();
}

} // namespace game
