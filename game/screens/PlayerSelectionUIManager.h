#pragma once
// The main menu's squad panel: one card per character of the catalogue, in three sections (the
// squad, the other owned characters, the locked ones). From a card the player adds a character to
// the squad, removes one (never the last) or buys a locked one with coins. The roster decides
// every rule; the panel asks it and redraws when the selection or the unlocks change, also while
// hidden. The panel is shown and hidden by activating its own object.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "engine/ui/RectTransform.h"
#include "game/squad/PlayerUnlockManager.h"

namespace game {

class PlayerCardUI;
class PlayerSquadManager;
class SquadSelectionManager;

class PlayerSelectionUIManager : public engine::Component {
public:
    // ---- scene wiring ----
    engine::Ref<engine::RectTransform> squadContainer;    // cards of the characters in the squad
    engine::Ref<engine::RectTransform> unlockedContainer; // cards of the other owned characters
    engine::Ref<engine::RectTransform> lockedContainer;   // cards of the locked characters
    engine::Template cardPrefab;                          // one card; its root carries a PlayerCardUI

    // Follows `squadManager` (nullptr: none) in place of the roster it had, and redraws.
    void Initialize(PlayerSquadManager* squadManager);
    void Show();    // activates the panel, then redraws
    void Hide();    // deactivates the panel
    void Refresh(); // redraws every card from the roster

    // The card made for a character id, or nullptr (none yet, or destroyed).
    PlayerCardUI* CardFor(const std::string& id) const;

protected:
    void OnDestroy() override;

private:
    enum class Section { Squad, Unlocked, Locked };

    void HandleSelectionChanged();
    void HandleUnlocksChanged(const PlayerList& unlocked);
    void HandleAddRequested(const std::string& id);
    void HandleRemoveRequested(const std::string& id);
    void HandlePurchaseRequested(const std::string& id);
    void BuildSection(Section section, const PlayerList& players);

    engine::Ref<PlayerSquadManager> _squadManager;
    engine::Ref<PlayerUnlockManager> _unlockManager;
    engine::Ref<SquadSelectionManager> _selectionManager;
    std::map<std::string, engine::Ref<PlayerCardUI>> _cardLookup;
    std::set<std::string> _activeIds;
    engine::Subscriptions _subscriptions; // the roster components' own change events
};

} // namespace game
