/*
 * Keeps the ordered list of chosen character ids and raises a notice when it changes. TryAdd asks
 * IsSelectable, which goes by the unlocked list while an unlock component is held and by the
 * catalogue otherwise. RemoveUnqualified puts the ids already held to the same test on enabling,
 * on reconfiguring and on an unlock change, and leaves the notice to its caller.
 */
#include "game/squad/SquadSelectionManager.h"

#include <algorithm>

namespace game {

void SquadSelectionManager::OnEnable()
{
    RemoveUnqualified();
    // The initial ids are tried at the first enabling only, so a later one does not bring back ids
    // removed since.
    if (_initialized) return;
    _initialized = true;
    for (const std::string& id : initialSelectionIds) TryAdd(id);
}

void SquadSelectionManager::OnDisable() { Unsubscribe(); }

void SquadSelectionManager::Configure(PlayerUnlockManager* unlock, const PlayerConfigs* configs)
{
    if (unlockManager.Get() == unlock && playerConfigs == configs) return;
    // The old subscription goes before the new one is made, so one unlock component is followed at
    // a time. Both fields are set before RemoveUnqualified because IsSelectable reads them.
    Unsubscribe();
    Subscribe(unlock);
    unlockManager = unlock;
    playerConfigs = configs;
    RemoveUnqualified();
}

bool SquadSelectionManager::TryAdd(std::string_view id)
{
    if (id.empty() || IsSelected(id)) return false;
    if (static_cast<int64_t>(_selectedIds.size()) >= MaxSquadSize() || !IsSelectable(id)) return false;
    _selectedIds.emplace_back(id);
    OnSelectionChanged.Raise();
    return true;
}

bool SquadSelectionManager::Remove(std::string_view id)
{
    // Refusing at size one keeps a leader in place. ClearSelection and RemoveUnqualified have no
    // such floor and can empty the list.
    if (id.empty() || _selectedIds.size() <= 1) return false;
    const auto it = std::find(_selectedIds.begin(), _selectedIds.end(), id);
    if (it == _selectedIds.end()) return false;
    _selectedIds.erase(it);
    OnSelectionChanged.Raise();
    return true;
}

void SquadSelectionManager::ClearSelection(bool suppressEvent)
{
    if (_selectedIds.empty()) return;
    _selectedIds.clear();
    if (!suppressEvent) OnSelectionChanged.Raise();
}

PlayerList SquadSelectionManager::GetSelectedPlayers() const
{
    PlayerList players;
    for (const std::string& id : _selectedIds)
        if (const PlayerData* entry = FindPlayerData(playerConfigs, id)) players.push_back(entry);
    return players;
}

void SquadSelectionManager::HandleUnlockedPlayersChanged(const PlayerList& /*unlocked*/)
{
    if (RemoveUnqualified()) OnSelectionChanged.Raise();
}

bool SquadSelectionManager::IsSelectable(std::string_view id) const
{
    if (const PlayerUnlockManager* unlock = unlockManager.Get()) {
        const PlayerList& unlocked = unlock->UnlockedPlayers();
        return std::any_of(unlocked.begin(), unlocked.end(), [id](const PlayerData* p) { return p->id == id; });
    }
    return FindPlayerData(playerConfigs, id) != nullptr;
}

bool SquadSelectionManager::IsSelected(std::string_view id) const
{
    return std::find(_selectedIds.begin(), _selectedIds.end(), id) != _selectedIds.end();
}

bool SquadSelectionManager::RemoveUnqualified()
{
    bool removed = false;
    // Going backwards keeps the indices still to visit valid after an erase, and the ids that stay
    // keep their order.
    for (std::size_t i = _selectedIds.size(); i-- > 0;) {
        if (IsSelectable(_selectedIds[i])) continue;
        _selectedIds.erase(_selectedIds.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
    }
    return removed;
}

void SquadSelectionManager::Subscribe(PlayerUnlockManager* unlock)
{
    if (unlock == nullptr) return;
    _subscriptions.Add<&SquadSelectionManager::HandleUnlockedPlayersChanged>(unlock->OnUnlockedPlayersChanged, this, unlock);
}

void SquadSelectionManager::Unsubscribe() { _subscriptions.Clear(); }

} // namespace game
