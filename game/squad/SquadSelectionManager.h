#pragma once
// The ordered squad selection: at most MaxSquadSize unlocked character ids, no empty id, no
// duplicate; the first is the leader. The player can never remove the last one. It stores
// nothing itself: PlayerSquadManager stores it. One of the three components of the roster object.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Notice.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscriptions.h"
#include "game/squad/PlayerUnlockManager.h"

namespace game {

class SquadSelectionManager : public engine::Component {
public:
    int32_t maxSquadSize = 3;                     // MaxSquadSize reads it as at least 1
    std::vector<std::string> initialSelectionIds; // tried once, in order, at the first enabling

    // Raised after every change made by TryAdd, Remove, ClearSelection and an unlock change that dropped ids.
    engine::Notice<> OnSelectionChanged;

    const std::vector<std::string>& SelectedIds() const { return _selectedIds; }
    int32_t MaxSquadSize() const { return maxSquadSize < 1 ? 1 : maxSquadSize; }

    // Takes the unlock component (following its changes from now on) and the catalogue, and drops
    // ids that no longer qualify, silently. The same pair again: nothing.
    void Configure(PlayerUnlockManager* unlock, const PlayerConfigs* configs);
    // Appends a selectable id that is not selected yet while there is room; true when added.
    bool TryAdd(std::string_view id);
    // Removes a selected id unless it is the only one; true when removed.
    bool Remove(std::string_view id);
    // Empties a non-empty selection, raising OnSelectionChanged unless suppressEvent.
    void ClearSelection(bool suppressEvent);
    void ClearSelection() { ClearSelection(false); }
    // The catalogue entry of each selected id, in selection order; ids without an entry are skipped.
    PlayerList GetSelectedPlayers() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleUnlockedPlayersChanged(const PlayerList& unlocked);

    // An unlocked character with a template (with an unlock component), else any catalogue character.
    bool IsSelectable(std::string_view id) const;
    bool IsSelected(std::string_view id) const;
    // Drops, from the last to the first, every id that is not selectable; true when any was dropped.
    bool RemoveUnqualified();
    void Subscribe(PlayerUnlockManager* unlock);
    void Unsubscribe();

    engine::Ref<PlayerUnlockManager> unlockManager; // set by Configure
    const PlayerConfigs* playerConfigs = nullptr;   // set by Configure
    std::vector<std::string> _selectedIds;
    bool _initialized = false;
    engine::Subscriptions _subscriptions; // OnUnlockedPlayersChanged of the unlock component held
};

} // namespace game
